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
using dynamics::PairBits;

Pair loadPair (const double* p) noexcept { return *reinterpret_cast<const Pair*> (p); }
void storePair (double* p, Pair v) noexcept { *reinterpret_cast<Pair*> (p) = v; }

bool sameDesign (const BandSettings& a, const BandSettings& b) noexcept
{
    return a.type == b.type && a.place == b.place && a.freq == b.freq && a.q == b.q && a.used == b.used;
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
        followers.level[j] = dynamics::kSilenceDb;
        followers.offset[j] = followers.designedOffset[j] = 0.0;
        followers.hearing[j] = 0.0;
    }
    for (int k = 0; k < kDetectorLanes; ++k)
    {
        detectors.b0[k] = 1.0;
        detectors.b1[k] = detectors.b2[k] = detectors.a1[k] = detectors.a2[k] = 0.0;
        detectors.peak[k] = 0.0;
    }
    running = gliding = 0;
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
            followers.hearing[j] = 0.0;
            continue;
        }

        const auto settings = dynamics::bounded (targets[j].dynamic);
        if (! band.active)
        {
            // A band turned dynamic starts from its settings and a detector that has heard nothing.
            followers.threshold[j] = settings.thresholdDb;
            followers.range[j] = settings.rangeDb;
            detectors.z1[2 * j] = detectors.z2[2 * j] = detectors.z1[2 * j + 1] = detectors.z2[2 * j + 1] = 0.0;
        }
        if (settings.source != band.settings.source)
            band.designed = false; // the detector's filter follows what it listens to
        if (settings.attackMs != band.settings.attackMs || ! band.active)
            followers.attack[j] = dynamics::followerCoefficient (settings.attackMs, sampleRate);
        if (settings.releaseMs != band.settings.releaseMs || ! band.active)
            followers.release[j] = dynamics::followerCoefficient (settings.releaseMs, sampleRate);
        followers.thresholdTarget[j] = settings.thresholdDb;
        followers.rangeTarget[j] = settings.rangeDb;
        if (followers.threshold[j] != settings.thresholdDb || followers.range[j] != settings.rangeDb)
            gliding |= 1u << j;
        followers.hearing[j] = 1.0;
        band.settings = settings;
        band.active = true;
        running |= 1u << j;
    }
    updateMasks();
}

void DynamicBands::updateMasks() noexcept
{
    detectorLanes = 0;
    gathered = sounding = shaped = bells = 0;
    const bool sideChain = sideChannels > 0;
    for (int j = 0; j < kNumBands; ++j)
    {
        const auto& band = bands[static_cast<size_t> (j)];
        const auto bit = 1u << j;
        detectors.fromPair[2 * j] = detectors.fromPair[2 * j + 1] = 0;
        if ((running & bit) == 0)
            continue;

        detectorLanes = 2 * (j + 1);
        if (band.designed && band.numGainSections > 0)
            shaped |= bit;
        if (band.designed && band.numGainSections == 1 && band.gainDesign.shape == FilterShape::Bell)
            bells |= bit;
        if (band.numGainSections > 0 && ! band.sectionIdle)
            sounding |= bit;
        if (! band.active)
        {
            gathered |= bit; // hearing silence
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
        followers.offset[j] = followers.designedOffset[j] = 0.0;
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

    finishGainDesign (band.gainDesign, followers.offset[j], scratch);
    band.numGainSections = scratch.numSections;
    for (size_t s = 0; s < static_cast<size_t> (scratch.numSections); ++s)
    {
        band.designedGain[s] = band.runningTo[s] = scratch.sections[s];
        band.gainSections[s].c.set (scratch.sections[s]);
    }
    followers.designedOffset[j] = followers.offset[j];
}

void DynamicBands::clearState (int j) noexcept
{
    auto& band = bands[static_cast<size_t> (j)];
    for (int k = 2 * j; k < 2 * j + 2; ++k)
        detectors.z1[k] = detectors.z2[k] = 0.0;
    for (auto& section : band.gainSections)
        section.z1 = section.z2 = Pair {};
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

void DynamicBands::process (const float* const* dry, int start, double* frames, int count, bool stereo,
                            const std::array<double, kNumBands>& mix) noexcept
{
    const int channels = stereo ? 2 : 1;
    for (int done = 0; done < count; done += kRunFrames)
        processRun (dry, start + done, frames + channels * done, std::min (kRunFrames, count - done), stereo, mix);
}

void DynamicBands::processRun (const float* const* dry, int start, double* frames, int count, bool stereo,
                               const std::array<double, kNumBands>& mix) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        pairs[static_cast<size_t> (2 * i)] = dry[0][start + i];
        pairs[static_cast<size_t> (2 * i + 1)] = stereo ? dry[1][start + i] : dry[0][start + i];
    }
    gatherDetectorInputs (dry, start, count, stereo);

    // Control steps fall on every kControlInterval-th frame of the stream.
    const int firstStep = (dynamics::kControlInterval - controlCounter) % dynamics::kControlInterval;
    const int numSteps = firstStep < count ? (count - 1 - firstStep) / dynamics::kControlInterval + 1 : 0;
    controlCounter = (controlCounter + count) % dynamics::kControlInterval;

    lanes::sideBySide (lanes, detectors, (detectorLanes + 3) & ~3,
                       { pairs.data(), inputs.data(), count, firstStep, dynamics::kControlInterval, stepPeaks.data() });

    // A gain section that starts to move within the run runs over all of it: resting, it passes its input.
    auto soundingInRun = sounding;
    for (int r = 0; r < numSteps; ++r)
    {
        controlStep (stepPeaks.data() + r * kMaxParallelLanes, r);
        soundingInRun |= sounding;
    }

    if (soundingInRun != 0)
        runGainSections (soundingInRun, frames, count, stereo, mix, firstStep, numSteps);
}

void DynamicBands::gatherDetectorInputs (const float* const* dry, int start, int count, bool stereo) noexcept
{
    for (auto bits = gathered; bits != 0; bits &= bits - 1)
    {
        const int j = __builtin_ctz (bits);
        const auto& band = bands[static_cast<size_t> (j)];
        double* x = inputs.data() + 2 * j;
        const auto next = [&x] (double first, double second)
        {
            x[0] = first;
            x[1] = second;
            x += kMaxParallelLanes;
        };

        if (! band.active)
        {
            for (int i = 0; i < count; ++i)
                next (0.0, 0.0);
        }
        // A side-chain is heard whole, both of its channels; without one, a band set to it hears its own range.
        else if (sideChannels > 0 && band.settings.source == DynamicSource::SideChain)
        {
            const float* second = side[sideChannels > 1 ? 1 : 0];
            for (int i = start; i < start + count; ++i)
                next (side[0][i], second[i]);
        }
        else
        {
            const auto place = stereo ? band.designedFor.place : StereoPlacement::Left;
            const float* right = dry[stereo ? 1 : 0];
            for (int i = start; i < start + count; ++i)
                next (signalOf (place, dry[0][i], right[i]), 0.0);
        }
    }
}

void DynamicBands::controlStep (const double* peaks, int step) noexcept
{
    // Each band's loudest power since the last step, on the dB scale, two bands at a time.
    alignas (16) std::array<double, kNumBands> loudest {};
    for (size_t j = 0; j < loudest.size(); ++j)
        loudest[j] = std::max (peaks[2 * j], peaks[2 * j + 1]);
    for (size_t j = 0; j < loudest.size(); j += 2)
        storePair (loudest.data() + j, dynamics::powerDb (loadPair (loudest.data() + j)));

    auto& f = followers;
    for (auto bits = gliding; bits != 0; bits &= bits - 1)
    {
        const int j = __builtin_ctz (bits);
        f.threshold[j] = rampTowards (f.threshold[j], f.thresholdTarget[j], smoothing);
        f.range[j] = rampTowards (f.range[j], f.rangeTarget[j], smoothing);
        if (f.threshold[j] == f.thresholdTarget[j] && f.range[j] == f.rangeTarget[j])
            gliding &= ~(1u << j);
    }

    // Every band at once, two at a time, running or not: a band that is not running starts afresh
    // when it runs. Below this change the gain section keeps its design.
    std::uint32_t redesign = 0;
    for (int j = 0; j < kNumBands; j += 2)
    {
        // A band that stopped being dynamic hears silence, so its gain returns at the release's pace.
        const Pair inputDb = loadPair (f.hearing + j) != 0.0 ? loadPair (loudest.data() + j) : Pair {} + dynamics::kSilenceDb;
        const Pair level = dynamics::followLevel (loadPair (f.level + j), inputDb, loadPair (f.attack + j), loadPair (f.release + j));
        const Pair offset = dynamics::gainOffsetDb (level, loadPair (f.threshold + j), loadPair (f.range + j));
        storePair (f.level + j, level);
        storePair (f.offset + j, offset);

        const Pair designed = loadPair (f.designedOffset + j);
        const Pair change = offset - designed;
        const PairBits due = (change > kRedesignDb) | (change < -kRedesignDb) | ((offset == 0.0) & (designed != 0.0));
        redesign |= static_cast<std::uint32_t> ((due[0] & 1) | (due[1] & 2)) << j;
    }

    rampingAt[static_cast<size_t> (step)] = 0;
    const auto due = redesign & running & shaped;
    for (auto bits = due & ~bells; bits != 0; bits &= bits - 1)
        planRamp (__builtin_ctz (bits), step);
    if ((due & bells) != 0)
        planBellRamps (due & bells, step);
}

void DynamicBands::planRamp (int j, int step) noexcept
{
    auto& band = bands[static_cast<size_t> (j)];
    finishGainDesign (band.gainDesign, followers.offset[j], scratch);
    if (scratch.numSections == band.numGainSections)
        startRamp (j, step, scratch.sections.data());
}

void DynamicBands::planBellRamps (std::uint32_t which, int step) noexcept
{
    alignas (16) std::array<double, kNumBands> sine {}, cosine {}, q {}, exponent {}, amplitude {};
    std::array<int, kNumBands> band {};
    int count = 0;
    for (auto bits = which; bits != 0; bits &= bits - 1)
    {
        const int j = __builtin_ctz (bits);
        const auto& design = bands[static_cast<size_t> (j)].gainDesign;
        const auto n = static_cast<size_t> (count++);
        band[n] = j;
        sine[n] = design.sine;
        cosine[n] = design.cosine;
        q[n] = design.q;
        exponent[n] = amplitudeExponent (followers.offset[j]);
    }
    lanes::exponentials (lanes, exponent.data(), amplitude.data(), count);

    for (int k = 0; k < count; k += 2)
    {
        const auto c = bellSection (loadPair (sine.data() + k), loadPair (cosine.data() + k), loadPair (amplitude.data() + k), loadPair (q.data() + k));
        for (int lane = 0; lane < 2 && k + lane < count; ++lane)
        {
            const BiquadCoefficients to { c.b0[lane], c.b1[lane], c.b2[lane], c.a1[lane], c.a2[lane] };
            if (std::isfinite (to.b0 + to.b1 + to.b2 + to.a1 + to.a2)) // else the last design stays
                startRamp (band[static_cast<size_t> (k + lane)], step, &to);
        }
    }
}

void DynamicBands::startRamp (int j, int step, const BiquadCoefficients* to) noexcept
{
    auto& band = bands[static_cast<size_t> (j)];
    auto& ramp = ramps[static_cast<size_t> (step)][static_cast<size_t> (j)];
    constexpr double perSample = 1.0 / dynamics::kControlInterval;
    for (size_t s = 0; s < static_cast<size_t> (band.numGainSections); ++s)
    {
        const auto& from = band.designedGain[s];
        ramp.step[s] = { (to[s].b0 - from.b0) * perSample, (to[s].b1 - from.b1) * perSample, (to[s].b2 - from.b2) * perSample,
                         (to[s].a1 - from.a1) * perSample, (to[s].a2 - from.a2) * perSample };
        band.designedGain[s] = ramp.to[s] = to[s];
    }
    followers.designedOffset[j] = followers.offset[j];
    rampingAt[static_cast<size_t> (step)] |= 1u << j;
    band.sectionIdle = false;
    sounding |= 1u << j;
}

void DynamicBands::runGainSections (std::uint32_t which, double* frames, int count, bool stereo, const std::array<double, kNumBands>& mix,
                                    int firstStep, int numSteps) noexcept
{
    // Each band waits on the band before it, so within a frame nothing overlaps but the bands' own
    // feedback: the common bands go through in groups, frame by frame, with their state in registers.
    std::array<int, 4> group {};
    int size = 0;
    const auto runGroup = [&]
    {
        switch (size)
        {
            case 0: break;
            case 1: runStereoBands<1> (group.data(), frames, count, firstStep, numSteps); break;
            case 2: runStereoBands<2> (group.data(), frames, count, firstStep, numSteps); break;
            case 3: runStereoBands<3> (group.data(), frames, count, firstStep, numSteps); break;
            default: runStereoBands<4> (group.data(), frames, count, firstStep, numSteps); break;
        }
        size = 0;
    };

    for (auto bits = which; bits != 0; bits &= bits - 1)
    {
        const int j = __builtin_ctz (bits);
        const auto& band = bands[static_cast<size_t> (j)];
        const double bandMix = mix[static_cast<size_t> (j)];
        if (stereo && band.designedFor.place == StereoPlacement::Stereo && band.numGainSections == 1 && bandMix == 1.0)
        {
            group[static_cast<size_t> (size++)] = j;
            if (size == static_cast<int> (group.size()))
                runGroup();
            continue;
        }
        runGroup();
        runBand (j, frames, count, stereo, bandMix, firstStep, numSteps);
    }
    runGroup();
}

void DynamicBands::beginRamp (int j, int step, GainSection* sections, PairCoefficients* stepPerSample) noexcept
{
    // Each step starts from the design the last one moved to exactly, free of the ramp's rounding.
    auto& band = bands[static_cast<size_t> (j)];
    const auto& ramp = ramps[static_cast<size_t> (step)][static_cast<size_t> (j)];
    const bool ramping = (rampingAt[static_cast<size_t> (step)] & (1u << j)) != 0;
    for (size_t s = 0; s < static_cast<size_t> (band.numGainSections); ++s)
    {
        sections[s].c.set (band.runningTo[s]);
        if (ramping)
        {
            stepPerSample[s].set (ramp.step[s]);
            band.runningTo[s] = ramp.to[s];
        }
        else
        {
            stepPerSample[s] = PairCoefficients::none();
        }
    }
    band.ramping = ramping;
}

template <int Size>
void DynamicBands::runStereoBands (const int* group, double* frames, int count, int firstStep, int numSteps) noexcept
{
    GainSection sections[Size];
    PairCoefficients step[Size];
    for (int g = 0; g < Size; ++g)
    {
        const auto& band = bands[static_cast<size_t> (group[g])];
        sections[g] = band.gainSections[0];
        step[g] = band.ramping ? band.gainStep[0] : PairCoefficients::none();
    }

    int r = 0;
    for (int i = 0; i < count; ++i)
    {
        if (r < numSteps && i == firstStep + r * dynamics::kControlInterval)
        {
            for (int g = 0; g < Size; ++g)
                beginRamp (group[g], r, sections + g, step + g);
            ++r;
        }

        // Resting, a band steps by nothing: no branch in the loop.
        Pair x = loadPair (frames + 2 * i);
        for (int g = 0; g < Size; ++g)
        {
            sections[g].c.add (step[g]);
            x = sections[g].process (x);
        }
        storePair (frames + 2 * i, x);
    }

    for (int g = 0; g < Size; ++g)
    {
        auto& band = bands[static_cast<size_t> (group[g])];
        band.gainSections[0] = sections[g];
        band.gainStep[0] = step[g];
    }
}

void DynamicBands::runBand (int j, double* frames, int count, bool stereo, double mix, int firstStep, int numSteps) noexcept
{
    auto& band = bands[static_cast<size_t> (j)];
    const int numSections = band.numGainSections;
    auto& sections = band.gainSections;
    const auto filter = [&sections, numSections] (int channel, double x)
    {
        for (size_t s = 0; s < static_cast<size_t> (numSections); ++s)
            x = sections[s].process (channel, x);
        return x;
    };
    const int channels = stereo ? 2 : 1;

    int r = 0;
    for (int i = 0; i < count; ++i)
    {
        if (r < numSteps && i == firstStep + r * dynamics::kControlInterval)
            beginRamp (j, r++, sections.data(), band.gainStep.data());
        if (band.ramping)
            for (size_t s = 0; s < static_cast<size_t> (numSections); ++s)
                sections[s].c.add (band.gainStep[s]);
        if (mix <= kSilentMix)
            continue;

        double& left = frames[channels * i];
        double& right = frames[channels * i + channels - 1];
        // A band at its full level takes the filtered signal as it is: no blend on the way from band to band.
        if (mix == 1.0)
            placeBand (band.designedFor.place, stereo, left, right, filter, [] (double, double wet) { return wet; });
        else
            placeBand (band.designedFor.place, stereo, left, right, filter, [mix] (double dry, double wet) { return dry + (wet - dry) * mix; });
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
        double sum = followers.level[j] + d.peak[2 * j] + d.peak[2 * j + 1] + d.z1[2 * j] + d.z2[2 * j] + d.z1[2 * j + 1] + d.z2[2 * j + 1];
        for (const auto& section : band.gainSections)
        {
            const Pair z = section.z1 + section.z2;
            sum += z[0] + z[1];
        }
        if (! std::isfinite (sum))
        {
            clearState (static_cast<int> (j));
            followers.level[j] = dynamics::kSilenceDb;
            d.peak[2 * j] = d.peak[2 * j + 1] = 0.0;
        }

        bool ringing = false;
        for (auto& section : band.gainSections)
            for (Pair* z : { &section.z1, &section.z2 })
                for (int channel = 0; channel < 2; ++channel)
                {
                    if (std::abs ((*z)[channel]) < 1e-25)
                        (*z)[channel] = 0.0;
                    ringing = ringing || (*z)[channel] != 0.0;
                }
        for (size_t k = 2 * j; k < 2 * j + 2; ++k)
        {
            if (std::abs (d.z1[k]) < 1e-25)
                d.z1[k] = 0.0;
            if (std::abs (d.z2[k]) < 1e-25)
                d.z2[k] = 0.0;
        }

        const bool atSetGain = followers.offset[j] == 0.0 && followers.designedOffset[j] == 0.0 && ! band.ramping;
        band.sectionIdle = band.sectionIdle || (atSetGain && ! ringing);

        // A band that is no longer dynamic stops once its gain is back and its section has gone quiet.
        if (! band.active && atSetGain && ! ringing)
        {
            running &= ~(1u << j);
            followers.level[j] = dynamics::kSilenceDb;
        }
    }

    updateMasks();
}

DynamicReading DynamicBands::reading (int band) const noexcept
{
    if (band < 0 || band >= kNumBands)
        return {};
    const auto& b = bands[static_cast<size_t> (band)];
    return { b.active, static_cast<float> (followers.level[band]), static_cast<float> (followers.offset[band]) };
}
} // namespace velqor
