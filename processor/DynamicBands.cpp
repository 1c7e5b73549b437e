#include "processor/DynamicBands.h"

#include "processor/DynamicGain.h"
#include "processor/EQEngineInternals.h"

#include <algorithm>
#include <cmath>

namespace velqor
{
using namespace engine;

namespace
{
// Below this change the gain section keeps its design: a step of a ten-thousandth of a dB is far
// below hearing, and a band resting at its set gain or at its full range is not redesigned at all.
constexpr double kRedesignDb = 1.0e-4;

// Two detector lanes at a time: every x86-64 processor runs them as one instruction.
using dynamics::Pair;

Pair loadPair (const double* p) noexcept { return *reinterpret_cast<const Pair*> (p); }
void storePair (double* p, Pair v) noexcept { *reinterpret_cast<Pair*> (p) = v; }

bool sameDesign (const BandSettings& a, const BandSettings& b) noexcept
{
    return a.type == b.type && a.place == b.place && a.freq == b.freq && a.q == b.q && a.used == b.used;
}

void addStep (BiquadCoefficients& c, const BiquadCoefficients& step) noexcept
{
    c.b0 += step.b0;
    c.b1 += step.b1;
    c.b2 += step.b2;
    c.a1 += step.a1;
    c.a2 += step.a2;
}
} // namespace

void DynamicBands::prepare (double rate) noexcept
{
    sampleRate = rate;
    // Threshold and range glide over about 20 ms, so automating them does not click.
    smoothing = dynamics::followerCoefficient (20.0, sampleRate);
    for (int j = 0; j < kNumBands; ++j)
    {
        // Everything starts again: the next targets turn the dynamic bands on afresh.
        auto& band = bands[static_cast<size_t> (j)];
        band.active = band.designed = band.ramping = false;
        clearState (j);
        band.levelDb = dynamics::kSilenceDb;
        band.offsetDb = band.designedOffsetDb = 0.0;
    }
    for (int k = 0; k < kDetectorLanes; ++k)
    {
        detectors.b0[k] = 1.0;
        detectors.b1[k] = detectors.b2[k] = detectors.a1[k] = detectors.a2[k] = 0.0;
        detectors.x[k] = detectors.peak[k] = 0.0;
    }
    running = 0;
    controlCounter = 0;
    updateMasks();
}

void DynamicBands::setTargets (const BandSnapshot& targets) noexcept
{
    // With no band dynamic, now or still coming back, a block costs one look at each band.
    bool anyActive = false;
    for (const auto& band : targets)
        anyActive = anyActive || isDynamicActive (band);
    if (! anyActive && running == 0)
        return;

    for (size_t j = 0; j < bands.size(); ++j)
    {
        auto& band = bands[j];
        const bool active = isDynamicActive (targets[j]);
        if (! active)
        {
            band.active = false;
            continue;
        }

        const auto settings = dynamics::bounded (targets[j].dynamic);
        if (! band.active)
        {
            // A band turned dynamic starts from its settings and a detector that has heard nothing.
            band.thresholdDb = settings.thresholdDb;
            band.rangeDb = settings.rangeDb;
            detectors.z1[2 * j] = detectors.z2[2 * j] = detectors.z1[2 * j + 1] = detectors.z2[2 * j + 1] = 0.0;
        }
        if (settings.source != band.settings.source)
            band.designed = false; // the detector's filter follows what it listens to
        if (settings.attackMs != band.settings.attackMs || ! band.active)
            band.attack = dynamics::followerCoefficient (settings.attackMs, sampleRate);
        if (settings.releaseMs != band.settings.releaseMs || ! band.active)
            band.release = dynamics::followerCoefficient (settings.releaseMs, sampleRate);
        band.settings = settings;
        band.active = true;
        running |= 1u << j;
    }
    updateMasks();
}

void DynamicBands::updateMasks() noexcept
{
    detectorLanes = 0;
    gathered = sounding = 0;
    const bool sideChain = sideChannels > 0;
    for (int j = 0; j < kNumBands; ++j)
    {
        const auto& band = bands[static_cast<size_t> (j)];
        const auto bit = 1u << j;
        detectors.fromPair[2 * j] = detectors.fromPair[2 * j + 1] = 0;
        if ((running & bit) == 0)
        {
            detectors.x[2 * j] = detectors.x[2 * j + 1] = 0.0;
            continue;
        }

        detectorLanes = 2 * (j + 1);
        if (band.numGainSections > 0 && ! band.sectionIdle)
            sounding |= bit;
        if (! band.active)
        {
            detectors.x[2 * j] = detectors.x[2 * j + 1] = 0.0;
            continue;
        }
        const bool hearsSideChain = sideChain && band.settings.source == DynamicSource::SideChain;
        const bool dry = ! hearsSideChain && stereoBlock && band.designedFor.place == StereoPlacement::Stereo;
        detectors.fromPair[2 * j] = detectors.fromPair[2 * j + 1] = dry ? -1 : 0;
        if (! dry)
            gathered |= bit;
    }
}

void DynamicBands::follow (const BandSnapshot& current) noexcept
{
    if (running == 0)
        return;
    bool changed = false;
    for (size_t j = 0; j < bands.size(); ++j)
        if ((running & (1u << j)) != 0 && ! (bands[j].designed && sameDesign (bands[j].designedFor, current[j])))
        {
            design (static_cast<int> (j), current[j]);
            changed = true;
        }
    if (changed)
        updateMasks();
}

void DynamicBands::design (int j, const BandSettings& current) noexcept
{
    auto& band = bands[static_cast<size_t> (j)];
    const bool newShape = ! band.designed || band.designedFor.type != current.type || band.designedFor.place != current.place || ! current.used;
    if (newShape)
    {
        // Another shape or placement starts afresh: the engine has faded the band out for it.
        clearState (j);
        band.offsetDb = band.designedOffsetDb = 0.0;
    }

    const bool filtered = band.settings.source != DynamicSource::WholeInput;
    const auto detector = designBand (dynamics::detectorBand (current), sampleRate);
    const auto c = filtered && detector.numSections > 0 ? detector.sections[0] : BiquadCoefficients {};
    for (int k = 2 * j; k < 2 * j + 2; ++k)
    {
        detectors.b0[k] = c.b0;
        detectors.b1[k] = c.b1;
        detectors.b2[k] = c.b2;
        detectors.a1[k] = c.a1;
        detectors.a2[k] = c.a2;
    }

    band.designedFor = current;
    band.designed = true;
    band.numGainSections = 0;
    band.ramping = false;
    if (! prepareGainDesign (current, sampleRate, band.gainDesign))
        return;

    finishGainDesign (band.gainDesign, band.offsetDb, scratch);
    band.numGainSections = scratch.numSections;
    for (size_t s = 0; s < static_cast<size_t> (scratch.numSections); ++s)
    {
        band.designedGain[s] = scratch.sections[s];
        band.gainSections[s].c = scratch.sections[s];
    }
    band.designedOffsetDb = band.offsetDb;
}

void DynamicBands::clearState (int j) noexcept
{
    auto& band = bands[static_cast<size_t> (j)];
    for (int k = 2 * j; k < 2 * j + 2; ++k)
        detectors.z1[k] = detectors.z2[k] = 0.0;
    for (auto& section : band.gainSections)
        section.z1[0] = section.z1[1] = section.z2[0] = section.z2[1] = 0.0;
    band.sectionIdle = true;
}

void DynamicBands::beginBlock (const float* const* sideChain, int sideChainChannels, bool stereo) noexcept
{
    side = sideChainChannels > 0 ? sideChain : nullptr;
    sideChannels = side != nullptr ? sideChainChannels : 0;
    stereoBlock = stereo;
    if (running != 0)
        updateMasks();
}

void DynamicBands::controlStep() noexcept
{
    // Each band's loudest power since the last step, on the dB scale, two bands at a time.
    alignas (16) std::array<double, kNumBands> loudest {};
    for (int k = 0; k < detectorLanes; k += 2)
    {
        const Pair peak = loadPair (detectors.peak + k);
        loudest[static_cast<size_t> (k / 2)] = std::max (peak[0], peak[1]);
        storePair (detectors.peak + k, Pair {});
    }
    for (int j = 0; 2 * j < detectorLanes; j += 2)
        storePair (loudest.data() + j, dynamics::powerDb (loadPair (loudest.data() + j)));

    for (size_t j = 0; j < bands.size(); ++j)
    {
        if ((running & (1u << j)) == 0)
            continue;
        auto& band = bands[j];

        // A band that stopped being dynamic hears silence, so its gain returns at the release's pace.
        const double inputDb = band.active ? loudest[j] : dynamics::kSilenceDb;
        band.levelDb = dynamics::followLevel (band.levelDb, inputDb, band.attack, band.release);
        if (band.thresholdDb != band.settings.thresholdDb)
            band.thresholdDb = rampTowards (band.thresholdDb, band.settings.thresholdDb, smoothing);
        if (band.rangeDb != band.settings.rangeDb)
            band.rangeDb = rampTowards (band.rangeDb, band.settings.rangeDb, smoothing);
        band.offsetDb = dynamics::gainOffsetDb (band.levelDb, band.thresholdDb, band.rangeDb);

        if (band.designed && band.numGainSections > 0)
            rampGain (band);
        if (band.numGainSections > 0 && ! band.sectionIdle)
            sounding |= 1u << j;
    }
}

void DynamicBands::rampGain (Band& band) noexcept
{
    const auto numSections = static_cast<size_t> (band.numGainSections);
    if (band.ramping)
    {
        // The last ramp has ended: the sections take its design exactly, free of rounding.
        for (size_t s = 0; s < numSections; ++s)
            band.gainSections[s].c = band.designedGain[s];
        band.ramping = false;
    }

    const double change = std::abs (band.offsetDb - band.designedOffsetDb);
    if (! (change > kRedesignDb || (band.offsetDb == 0.0 && band.designedOffsetDb != 0.0)))
        return;

    finishGainDesign (band.gainDesign, band.offsetDb, scratch);
    if (scratch.numSections != band.numGainSections)
        return; // a design that is not finite keeps the last one
    constexpr double perSample = 1.0 / dynamics::kControlInterval;
    for (size_t s = 0; s < numSections; ++s)
    {
        const auto& from = band.gainSections[s].c;
        const auto& to = scratch.sections[s];
        band.designedGain[s] = to;
        band.gainStep[s] = { (to.b0 - from.b0) * perSample, (to.b1 - from.b1) * perSample, (to.b2 - from.b2) * perSample,
                             (to.a1 - from.a1) * perSample, (to.a2 - from.a2) * perSample };
    }
    band.designedOffsetDb = band.offsetDb;
    band.ramping = true;
    band.sectionIdle = false;
}

void DynamicBands::gatherDetectorInputs (int index, double dryLeft, double dryRight, bool stereo) noexcept
{
    for (auto bits = gathered; bits != 0; bits &= bits - 1)
    {
        const int j = __builtin_ctz (bits);
        const auto& band = bands[static_cast<size_t> (j)];
        double* x = detectors.x + 2 * j;

        // A side-chain is heard whole, both of its channels; without one, a band set to it hears its own range.
        if (sideChannels > 0 && band.settings.source == DynamicSource::SideChain)
        {
            x[0] = side[0][index];
            x[1] = sideChannels > 1 ? static_cast<double> (side[1][index]) : x[0];
            continue;
        }
        const auto place = stereo ? band.designedFor.place : StereoPlacement::Left;
        x[0] = signalOf (place, dryLeft, dryRight);
        x[1] = 0.0;
    }
}

void DynamicBands::runDetectors (double dryLeft, double dryRight) noexcept
{
    lanes::sideBySide (lanes, detectors, (detectorLanes + 3) & ~3, dryLeft, dryRight);
}

void DynamicBands::processFrame (int index, double dryLeft, double dryRight, double& left, double& right, bool stereo,
                                 const std::array<double, kNumBands>& mix) noexcept
{
    if (controlCounter == 0)
        controlStep();
    controlCounter = (controlCounter + 1) % dynamics::kControlInterval;

    gatherDetectorInputs (index, dryLeft, dryRight, stereo);
    runDetectors (dryLeft, dryRight);

    for (auto bits = sounding; bits != 0; bits &= bits - 1)
    {
        const auto j = static_cast<size_t> (__builtin_ctz (bits));
        auto& band = bands[j];
        const int count = band.numGainSections;
        auto& sections = band.gainSections;
        if (band.ramping)
            for (size_t s = 0; s < static_cast<size_t> (count); ++s)
                addStep (sections[s].c, band.gainStep[s]);

        const double bandMix = mix[j];
        if (bandMix <= kSilentMix)
            continue;
        const auto filter = [&sections, count] (int channel, double x)
        {
            for (int s = 0; s < count; ++s)
                x = sections[static_cast<size_t> (s)].process (channel, x);
            return x;
        };
        // A band at its full level takes the filtered signal as it is: no blend on the way from band to band.
        if (bandMix == 1.0)
            placeBand (band.designedFor.place, stereo, left, right, filter, [] (double, double wet) { return wet; });
        else
            placeBand (band.designedFor.place, stereo, left, right, filter, [bandMix] (double dry, double wet) { return dry + (wet - dry) * bandMix; });
    }
}

void DynamicBands::finishBlock() noexcept
{
    if (running == 0)
        return;
    for (size_t j = 0; j < bands.size(); ++j)
    {
        if ((running & (1u << j)) == 0)
            continue;
        auto& band = bands[j];
        auto& d = detectors;

        // One non-finite sample would ring in a recursive state for ever.
        double sum = band.levelDb + d.peak[2 * j] + d.peak[2 * j + 1] + d.z1[2 * j] + d.z2[2 * j] + d.z1[2 * j + 1] + d.z2[2 * j + 1];
        for (const auto& section : band.gainSections)
            sum += section.z1[0] + section.z1[1] + section.z2[0] + section.z2[1];
        if (! std::isfinite (sum))
        {
            clearState (static_cast<int> (j));
            band.levelDb = dynamics::kSilenceDb;
            d.peak[2 * j] = d.peak[2 * j + 1] = 0.0;
        }

        bool ringing = false;
        for (auto& section : band.gainSections)
            for (double* z : { section.z1, section.z1 + 1, section.z2, section.z2 + 1 })
            {
                if (std::abs (*z) < 1e-25)
                    *z = 0.0;
                ringing = ringing || *z != 0.0;
            }
        for (size_t k = 2 * j; k < 2 * j + 2; ++k)
        {
            if (std::abs (d.z1[k]) < 1e-25)
                d.z1[k] = 0.0;
            if (std::abs (d.z2[k]) < 1e-25)
                d.z2[k] = 0.0;
        }

        const bool atSetGain = band.offsetDb == 0.0 && band.designedOffsetDb == 0.0 && ! band.ramping;
        band.sectionIdle = band.sectionIdle || (atSetGain && ! ringing);

        // A band that is no longer dynamic stops once its gain is back and its section has gone quiet.
        if (! band.active && atSetGain && ! ringing)
        {
            running &= ~(1u << j);
            band.levelDb = dynamics::kSilenceDb;
        }
    }

    updateMasks();
}

DynamicReading DynamicBands::reading (int band) const noexcept
{
    if (band < 0 || band >= kNumBands)
        return {};
    const auto& b = bands[static_cast<size_t> (band)];
    return { b.active, static_cast<float> (b.levelDb), static_cast<float> (b.offsetDb) };
}
} // namespace velqor
