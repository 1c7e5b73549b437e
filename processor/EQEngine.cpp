#include "processor/EQEngine.h"

#include <algorithm>
#include <iterator>

namespace
{
constexpr double kSilentMix = 0.000001;   // at or below, a band's filters do not run
constexpr double kRemovedMix = 0.0001;    // below, a removed band leaves use and a new band may take its slot
constexpr double kRestructureMix = 0.001; // below, a pending change of shape, slope or placement is installed
constexpr double kSettledTolerance = 1e-12;

double gainFromDb (double db) noexcept
{
    return std::pow (10.0, std::clamp (db, -kMaxGainDb, kMaxGainDb) / 20.0);
}

bool hasSettled (double value, double target) noexcept
{
    return std::abs (target - value) <= kSettledTolerance * std::max (1.0, std::abs (target));
}

// One step of a one-pole smoother. A value that has come within the tolerance of its target rests
// on it, so the engine can tell a finished fade from a running one.
double rampTowards (double value, double target, double coefficient) noexcept
{
    const double next = value + (target - value) * coefficient;
    return hasSettled (next, target) ? target : next;
}

bool isStructuralChange (const BandSettings& a, const BandSettings& b) noexcept
{
    return a.type != b.type || a.slopeDbPerOct != b.slopeDbPerOct || a.place != b.place;
}

// Whether designBand gives the same cascade for both settings (on and placement do not enter the design).
bool designsAlike (const BandSettings& a, const BandSettings& b) noexcept
{
    if (! a.used && ! b.used)
        return true;
    return a.used == b.used && a.type == b.type && a.slopeDbPerOct == b.slopeDbPerOct
        && a.freq == b.freq && a.gain == b.gain && a.q == b.q;
}

// A non-finite frequency, gain or Q from a misbehaving host would poison the glide for ever; such a
// value keeps the previous one instead.
BandSettings withFiniteValues (BandSettings band, const BandSettings& previous) noexcept
{
    if (! std::isfinite (band.freq))
        band.freq = previous.freq;
    if (! std::isfinite (band.gain))
        band.gain = previous.gain;
    if (! std::isfinite (band.q))
        band.q = previous.q;
    return band;
}

double runChain (EQEngine::Chain& chain, int count, double x) noexcept
{
    for (int s = 0; s < count; ++s)
        x = chain[static_cast<size_t> (s)].process (x);
    return x;
}

// Runs one band on its part of the stereo image. `filter (channel, x)` runs the band's sections of
// that channel (0: left or mid, 1: right or side); `blend (dry, wet)` mixes the result in at the
// band's level. A mono buffer hears every band on its one channel.
template <typename Filter, typename Blend>
void placeBand (StereoPlacement place, bool stereo, double& left, double& right, Filter&& filter, Blend&& blend) noexcept
{
    if (! stereo)
    {
        left = blend (left, filter (0, left));
        return;
    }

    switch (place)
    {
        case StereoPlacement::Stereo:
            left = blend (left, filter (0, left));
            right = blend (right, filter (1, right));
            break;
        case StereoPlacement::Mid:
        case StereoPlacement::Side:
        {
            double mid = (left + right) * 0.5;
            double side = (left - right) * 0.5;
            if (place == StereoPlacement::Mid)
                mid = blend (mid, filter (0, mid));
            else
                side = blend (side, filter (1, side));
            left = mid + side;
            right = mid - side;
            break;
        }
        case StereoPlacement::Left:
            left = blend (left, filter (0, left));
            break;
        case StereoPlacement::Right:
            right = blend (right, filter (1, right));
            break;
        default:
            break;
    }
}

double glideCoefficientFor (double sampleRate) noexcept
{
    return 1.0 - std::exp (-EQEngine::kSmoothingInterval / (0.025 * sampleRate));
}
} // namespace

EQEngine::EQEngine() noexcept
    : glideCoefficient (glideCoefficientFor (sampleRate))
{
}

void EQEngine::prepare (double newSampleRate, const BandSnapshot& bands, double outputDb, bool bypassed) noexcept
{
    if (std::isfinite (newSampleRate) && newSampleRate > 0.0)
        sampleRate = newSampleRate;

    for (size_t j = 0; j < bands.size(); ++j)
        targetBands[j] = withFiniteValues (bands[j], targetBands[j]);
    currentBands = targetBands;

    if (std::isfinite (outputDb))
        outputGainTarget = gainFromDb (outputDb);
    outputGain = outputGainTarget;
    wetMix = wetMixTarget = bypassed ? 0.0 : 1.0;

    for (auto& band : bandChains)
        band.fill (Chain {});
    auditionFilter.fill (BiquadSection {});

    smoothingCounter = 0;
    auditionMix = 0.0;
    structurePending.fill (false);
    rampCoefficient = 1.0 - std::exp (-1.0 / (0.01 * sampleRate));
    glideCoefficient = glideCoefficientFor (sampleRate);
    radiansPerHz = radiansPerHzAt (sampleRate);

    for (size_t j = 0; j < bandMix.size(); ++j)
        bandMix[j] = isAudible (static_cast<int> (j)) ? 1.0 : 0.0;

    designValid.fill (false);
    auditionDesignValid = false;
    ranThisBlock = 0;
    updateCoefficients();
    redesignDue = needsRedesign();
}

void EQEngine::setTargets (const BandSnapshot& snapshot, double outputDb, bool bypassed, int soloBand) noexcept
{
    auditionBand = soloBand >= 0 && soloBand < kNumBands ? soloBand : -1;

    for (size_t j = 0; j < snapshot.size(); ++j)
    {
        const auto s = withFiniteValues (snapshot[j], targetBands[j]);
        auto& c = currentBands[j];

        if (s.used && ! c.used && bandMix[j] < kRemovedMix)
        {
            // A new band in a silent slot: its settings apply at once, without a glide.
            c = s;
            clearBandState (static_cast<int> (j));
            structurePending[j] = false;
        }
        else if (s.used && isStructuralChange (s, c))
        {
            structurePending[j] = true;
        }
        else
        {
            structurePending[j] = false;
            c.used = s.used || bandMix[j] > kRemovedMix; // a removed band stays in use while it fades out
        }
        targetBands[j] = s;
    }

    if (std::isfinite (outputDb))
        outputGainTarget = gainFromDb (outputDb);
    wetMixTarget = bypassed ? 0.0 : 1.0;
    redesignDue = redesignDue || needsRedesign();
}

EQEngine::AuditionDesign EQEngine::auditionDesignFor (const BandSettings& band) const noexcept
{
    const auto shape = static_cast<FilterShape> (band.type);
    const bool followsBandQ = shape == FilterShape::Bell || shape == FilterShape::Notch || shape == FilterShape::BandPass;
    return { band.freq, followsBandQ ? std::clamp (band.q, 0.3, 50.0) : 0.9 };
}

void EQEngine::updateCoefficients() noexcept
{
    // While bands glide this runs every 16 samples; the one-section bands take their sines, cosines
    // and exponentials together, in lanes.
    int batched = 0;
    for (size_t j = 0; j < currentBands.size(); ++j)
    {
        if (designValid[j] && designsAlike (designedFrom[j], currentBands[j]))
            continue;

        const auto b = static_cast<size_t> (batched);
        auto& design = batchDesigns[b];
        if (! prepareSectionDesign (currentBands[j], sampleRate, radiansPerHz, design))
        {
            designBandNow (static_cast<int> (j));
            continue;
        }
        batchBands[b] = static_cast<int> (j);
        batchOmega[b] = design.omega;
        batchExponent[b] = design.exponent;
        ++batched;
    }

    if (batched > 0)
    {
        sectionLanes::sinesAndCosines (lanesPerStage, batchOmega.data(), batchSine.data(), batchCosine.data(), batched);
        sectionLanes::exponentials (lanesPerStage, batchExponent.data(), batchAmplitude.data(), batched);
        for (size_t b = 0; b < static_cast<size_t> (batched); ++b)
        {
            finishSectionDesign (batchDesigns[b], batchSine[b], batchCosine[b], batchAmplitude[b], designScratch);
            installDesign (batchBands[b]);
        }
    }

    if (auditionBand < 0)
        return;

    const auto design = auditionDesignFor (currentBands[static_cast<size_t> (auditionBand)]);
    if (auditionDesignValid && design == auditionDesign)
        return;

    const auto coefficients = designBandPass (design.freq, design.q, sampleRate);
    for (auto& section : auditionFilter)
        section.setCoefficients (coefficients);
    auditionDesign = design;
    auditionDesignValid = true;
    redesignedBands |= 1u << kAuditionBit;
}

float EQEngine::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    float peak = 0.0f;
    // A block without channels carries no audio; it only ends like a block of zero samples.
    if (numChannels > 0)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            // Within a block nothing moves a crossfade that rests, so the rest of the block is one stretch.
            if (crossfadesSettled())
            {
                peak = std::max (peak, processSettledRun (channels, numChannels, i, numSamples - i));
                break;
            }
            if (smoothingCounter == 0 && redesignDue)
                glideTowardsTargets();
            peak = std::max (peak, processSample (channels, numChannels, i));
        }
    }
    finishBlock();
    return peak;
}

bool EQEngine::isAudible (int band) const noexcept
{
    const auto& t = targetBands[static_cast<size_t> (band)];
    return t.used && t.on;
}

double EQEngine::bandMixTarget (int band) const noexcept
{
    return isAudible (band) && ! structurePending[static_cast<size_t> (band)] ? 1.0 : 0.0;
}

bool EQEngine::crossfadesSettled() const noexcept
{
    for (int j = 0; j < kNumBands; ++j)
        if (structurePending[static_cast<size_t> (j)] || bandMix[static_cast<size_t> (j)] != bandMixTarget (j))
            return false;

    return auditionMix == (auditionBand >= 0 ? 1.0 : 0.0) && outputGain == outputGainTarget && wetMix == wetMixTarget;
}

// Whether a glide step or a redesign at the next 16-sample boundary would change anything.
bool EQEngine::needsRedesign() const noexcept
{
    for (size_t j = 0; j < currentBands.size(); ++j)
    {
        const auto& c = currentBands[j];
        const auto& t = targetBands[j];
        if (c.freq != t.freq || c.gain != t.gain || c.q != t.q || ! designValid[j] || ! designsAlike (designedFrom[j], c))
            return true;
    }
    return auditionBand >= 0
        && ! (auditionDesignValid && auditionDesignFor (currentBands[static_cast<size_t> (auditionBand)]) == auditionDesign);
}

void EQEngine::glideTowardsTargets() noexcept
{
    constexpr size_t qs = kNumBands; // where the Qs start in the glide's arrays
    for (size_t j = 0; j < currentBands.size(); ++j)
    {
        const auto& c = currentBands[j];
        const auto& t = targetBands[j];
        glideLogs[j] = c.freq != t.freq ? nextLog (c.freq, t.freq, freqLog[j], targetFreqLog[j], glideCoefficient) : 0.0;
        glideLogs[qs + j] = c.q != t.q ? nextLog (c.q, t.q, qLog[j], targetQLog[j], glideCoefficient) : 0.0;
    }
    sectionLanes::exponentials (lanesPerStage, glideLogs.data(), glideValues.data(), static_cast<int> (glideLogs.size()));

    bool moving = false;
    for (size_t j = 0; j < currentBands.size(); ++j)
    {
        auto& c = currentBands[j];
        const auto& t = targetBands[j];
        if (c.freq != t.freq)
            c.freq = settleLog (glideValues[j], glideLogs[j], t.freq, freqLog[j]);
        if (c.gain != t.gain)
            c.gain = rampTowards (c.gain, t.gain, glideCoefficient);
        if (c.q != t.q)
            c.q = settleLog (glideValues[qs + j], glideLogs[qs + j], t.q, qLog[j]);

        moving = moving || c.freq != t.freq || c.gain != t.gain || c.q != t.q;
    }
    updateCoefficients();
    redesignDue = moving;
}

double EQEngine::nextLog (double value, double target, CachedLog& valueLog, CachedLog& targetLog, double coefficient) noexcept
{
    const double logValue = valueLog.of (value);
    return logValue + (targetLog.of (target) - logValue) * coefficient;
}

double EQEngine::settleLog (double next, double logNext, double target, CachedLog& valueLog) noexcept
{
    if (std::abs (target - next) <= kSettledTolerance * target)
        return target;

    // The next step starts from here; its logarithm is already known.
    valueLog.value = next;
    valueLog.logarithm = logNext;
    return next;
}

void EQEngine::designBandNow (int band) noexcept
{
    designBandInto (currentBands[static_cast<size_t> (band)], sampleRate, designScratch);
    installDesign (band);
}

// Puts the design in designScratch into both channels of the band.
void EQEngine::installDesign (int band) noexcept
{
    const auto j = static_cast<size_t> (band);
    const auto& cascade = designScratch;
    // Sections past the count never run, so only the designed ones are written, section by section
    // into both channels: this runs for every gliding band at every redesign.
    auto& chains = bandChains[j];
    for (size_t s = 0; s < static_cast<size_t> (cascade.numSections); ++s)
    {
        chains[0][s].setCoefficients (cascade.sections[s]);
        chains[1][s].setCoefficients (cascade.sections[s]);
    }

    sectionCount[j] = cascade.numSections;
    designedFrom[j] = currentBands[j];
    designValid[j] = true;
    redesignedBands |= 1u << band;
}

void EQEngine::clearBandState (int band) noexcept
{
    for (auto& chain : bandChains[static_cast<size_t> (band)])
        for (auto& section : chain)
            section.z1 = section.z2 = 0.0;
}

void EQEngine::installPendingStructure (int band) noexcept
{
    const auto j = static_cast<size_t> (band);
    auto& c = currentBands[j];
    const auto& t = targetBands[j];
    c.type = t.type;
    c.slopeDbPerOct = t.slopeDbPerOct;
    c.place = t.place;
    c.used = true;
    clearBandState (band);
    structurePending[j] = false;
    designBandNow (band);
    // The audition's Q follows the shape, so a soloed band retunes it at the next redesign.
    redesignDue = true;
}

float EQEngine::processSample (float* const* channels, int numChannels, int index) noexcept
{
    const bool stereo = numChannels >= 2;
    const double dryLeft = channels[0][index];
    const double dryRight = stereo ? static_cast<double> (channels[1][index]) : dryLeft;
    double left = dryLeft, right = dryRight;

    for (size_t j = 0; j < bandChains.size(); ++j)
    {
        const double mix = bandMix[j];
        const int count = sectionCount[j];
        if (mix <= kSilentMix || count == 0)
            continue;

        ranThisBlock |= 1u << j;
        auto& chains = bandChains[j];
        placeBand (static_cast<StereoPlacement> (currentBands[j].place), stereo, left, right,
                   [&chains, count] (int channel, double x) { return runChain (chains[static_cast<size_t> (channel)], count, x); },
                   [mix] (double dry, double wet) { return dry + (wet - dry) * mix; });
    }

    if (auditionMix > kSilentMix)
    {
        // The audition listens to the dry input through the band-pass, not to the equalised signal.
        ranThisBlock |= 1u << kAuditionBit;
        const double auditionLeft = auditionFilter[0].process (dryLeft);
        const double auditionRight = stereo ? auditionFilter[1].process (dryRight) : auditionLeft;
        left += (auditionLeft - left) * auditionMix;
        right += (auditionRight - right) * auditionMix;
    }

    const double processed[2] = { left, right };
    float* const outputs[2] = { channels[0] + index, stereo ? channels[1] + index : nullptr };
    const double peak = sectionLanes::writeOutput (processed, 1, outputs, stereo ? 2 : 1, 1, outputGain, wetMix);

    smoothingCounter = (smoothingCounter + 1) % kSmoothingInterval;
    advanceCrossfades();
    return static_cast<float> (peak);
}

namespace
{
// The coefficients of every lane, the state left alone.
void copyCoefficients (SectionLanes& stage, const SectionLanes& from) noexcept
{
    std::copy (std::begin (from.b0), std::end (from.b0), stage.b0);
    std::copy (std::begin (from.b1), std::end (from.b1), stage.b1);
    std::copy (std::begin (from.b2), std::end (from.b2), stage.b2);
    std::copy (std::begin (from.a1), std::end (from.a1), stage.a1);
    std::copy (std::begin (from.a2), std::end (from.a2), stage.a2);
}

void loadLane (SectionLanes& lanes, int lane, const BiquadSection& section, bool withState) noexcept
{
    lanes.b0[lane] = section.b0;
    lanes.b1[lane] = section.b1;
    lanes.b2[lane] = section.b2;
    lanes.a1[lane] = section.a1;
    lanes.a2[lane] = section.a2;
    if (withState)
    {
        lanes.z1[lane] = section.z1;
        lanes.z2[lane] = section.z2;
    }
}
} // namespace

// Copies the sounding sections out of bandChains into stages. Consecutive stereo bands share one
// segment whose stages run their sections on both channels; consecutive bands that filter one
// signal (mid, side, left, right, or any band of a mono buffer) share one whose stages hold
// consecutive sections. Within a stage the later sections take the lower lanes.
void EQEngine::gatherSettledRun (bool stereo) noexcept
{
    numStages = numSegments = 0;
    int filled = 0; // sections already placed in the last stage

    for (size_t j = 0; j < bandChains.size(); ++j)
    {
        if (bandMix[j] <= kSilentMix || sectionCount[j] == 0)
            continue;
        const auto place = stereo ? static_cast<StereoPlacement> (currentBands[j].place) : StereoPlacement::Left;
        if (place < StereoPlacement::Stereo || place > StereoPlacement::Right)
            continue;

        ranThisBlock |= 1u << j;
        const bool bothChannels = place == StereoPlacement::Stereo;
        const int channels = bothChannels ? 2 : 1;
        const int perStage = lanesPerStage / channels;
        if (numSegments == 0 || segments[static_cast<size_t> (numSegments - 1)].place != place)
        {
            segments[static_cast<size_t> (numSegments++)] = { place, bothChannels, numStages, 0 };
            filled = 0;
        }

        const int signalChannel = place == StereoPlacement::Side || place == StereoPlacement::Right ? 1 : 0;
        for (int s = 0; s < sectionCount[j]; ++s)
        {
            if (filled == 0)
            {
                stages[static_cast<size_t> (numStages)] = SectionLanes {};
                stageSources[static_cast<size_t> (numStages)] = {};
                ++numStages;
                ++segments[static_cast<size_t> (numSegments - 1)].numStages;
            }
            const auto k = static_cast<size_t> (numStages - 1);
            const int group = perStage - 1 - filled;
            for (int c = 0; c < channels; ++c)
            {
                const int channel = bothChannels ? c : signalChannel;
                const int lane = group * channels + c;
                auto& section = bandChains[j][static_cast<size_t> (channel)][static_cast<size_t> (s)];
                stageSources[k][static_cast<size_t> (lane)] = { static_cast<int> (j), &section };
                loadLane (stages[k], lane, section, true);
            }
            filled = (filled + 1) % perStage;
        }
    }

    for (int lane = 0; lane < 2; ++lane)
        loadLane (auditionStage, lane, auditionFilter[static_cast<size_t> (lane)], true);
    redesignedBands = 0;
}

// After a redesign: the new coefficients of the bands that were redesigned, into the stages (or a
// copy of them) and the audition stage. A band's section count cannot change while it sounds at
// rest (only a structure change does that, and it fades), so the stages keep their places.
void EQEngine::refreshSettledRun (SectionLanes* target, SectionLanes& auditionTarget) noexcept
{
    if (redesignedBands == 0)
        return;

    for (int k = 0; k < numStages; ++k)
    {
        for (int lane = 0; lane < kMaxLanes; ++lane)
        {
            const auto& source = stageSources[static_cast<size_t> (k)][static_cast<size_t> (lane)];
            if (source.band >= 0 && (redesignedBands & (1u << source.band)) != 0)
                loadLane (target[k], lane, *source.section, false);
        }
    }

    if ((redesignedBands & (1u << kAuditionBit)) != 0)
        for (int lane = 0; lane < 2; ++lane)
            loadLane (auditionTarget, lane, auditionFilter[static_cast<size_t> (lane)], false);
    redesignedBands = 0;
}

// Glides and redesigns at each 16-sample boundary of the next numFrames frames, the first at frame
// `first`, until the glides end or the sets run out. Each set starts as a copy of the one before.
CoefficientSwitches EQEngine::designSwitches (int first, int numFrames) noexcept
{
    const int stride = numStages + 1; // the audition stage last
    int count = 0;
    for (int frame = first; frame < numFrames && redesignDue && count < kMaxSwitches; frame += kSmoothingInterval)
    {
        auto* const set = switchSets.data() + count * stride;
        if (count == 0)
        {
            std::copy (stages.begin(), stages.begin() + numStages, set);
            set[numStages] = auditionStage;
        }
        else
        {
            std::copy (set - stride, set, set);
        }
        glideTowardsTargets();
        refreshSettledRun (set, set[numStages]);
        ++count;
    }
    return { switchSets.data(), stride, first, count };
}

// After a pass with switches: the stages take the last set's coefficients and keep their state.
void EQEngine::adoptLastSwitch (const CoefficientSwitches& switches) noexcept
{
    if (switches.count == 0)
        return;

    const auto* last = switches.sets + (switches.count - 1) * switches.stride;
    for (int k = 0; k < numStages; ++k)
        copyCoefficients (stages[static_cast<size_t> (k)], last[k]);
    copyCoefficients (auditionStage, last[numStages]);
}

void EQEngine::scatterSettledRun() noexcept
{
    const auto storeLane = [] (const SectionLanes& lanes, int lane, BiquadSection& section)
    {
        section.z1 = lanes.z1[lane];
        section.z2 = lanes.z2[lane];
    };

    for (int k = 0; k < numStages; ++k)
    {
        for (int lane = 0; lane < kMaxLanes; ++lane)
        {
            const auto& source = stageSources[static_cast<size_t> (k)][static_cast<size_t> (lane)];
            if (source.band >= 0)
                storeLane (stages[static_cast<size_t> (k)], lane, *source.section);
        }
    }
    for (int lane = 0; lane < 2; ++lane)
        storeLane (auditionStage, lane, auditionFilter[static_cast<size_t> (lane)]);
}

float EQEngine::processSettledRun (float* const* channels, int numChannels, int start, int count) noexcept
{
    // Every crossfade rests on its target: bands are either fully in or out, and the audition either
    // replaces the bands' output or is absent.
    if (smoothingCounter == 0 && redesignDue)
        glideTowardsTargets();
    gatherSettledRun (numChannels >= 2);

    float peak = 0.0f;
    const int end = start + count;
    for (int i = start; i < end;)
    {
        int numToRun = std::min (end - i, kChunk);
        CoefficientSwitches switches;
        if (redesignDue)
        {
            // The redesigns of this pass are made ahead and switched inside the running cascades,
            // so their pipelines do not fill and drain at every one.
            const int first = kSmoothingInterval - smoothingCounter;
            numToRun = std::min (numToRun, first + kMaxSwitches * kSmoothingInterval);
            switches = designSwitches (first, numToRun);
        }
        peak = std::max (peak, processSettledChunk (channels, numChannels, i, numToRun, switches));
        adoptLastSwitch (switches);
        i += numToRun;
        smoothingCounter = (smoothingCounter + numToRun) % kSmoothingInterval;
        if (i < end && smoothingCounter == 0 && redesignDue)
        {
            glideTowardsTargets();
            refreshSettledRun (stages.data(), auditionStage);
        }
    }
    scatterSettledRun();
    return peak;
}

float EQEngine::processSettledChunk (float* const* channels, int numChannels, int start, int count, const CoefficientSwitches& switches) noexcept
{
    const bool stereo = numChannels >= 2;
    const int outputChannels = stereo ? 2 : 1;
    const bool auditioning = auditionMix > kSilentMix;
    float* const outputs[2] = { channels[0] + start, stereo ? channels[1] + start : nullptr };

    // Nothing sounds but the dry input at unity, or the dry input alone: the buffer already holds the output.
    if (numStages == 0 && ! auditioning && (wetMix == 0.0 || (wetMix == 1.0 && outputGain == 1.0)))
    {
        float peak = 0.0f;
        for (int ch = 0; ch < outputChannels; ++ch)
            peak = std::max (peak, sectionLanes::peakOf (outputs[ch], count));
        return peak;
    }

    // The work buffer holds interleaved stereo frames, or the one signal of a mono buffer.
    const auto loadDry = [&]
    {
        for (int ch = 0; ch < outputChannels; ++ch)
            for (int i = 0; i < count; ++i)
                frames[static_cast<size_t> (outputChannels * i + ch)] = outputs[ch][i];
    };
    loadDry();

    for (int g = 0; g < numSegments; ++g)
    {
        const auto& segment = segments[static_cast<size_t> (g)];
        auto* const first = stages.data() + segment.firstStage;
        if (segment.stereo || ! stereo)
        {
            sectionLanes::run (lanesPerStage, segment.stereo, first, segment.numStages, frames.data(), count, switches.from (segment.firstStage));
            continue;
        }

        // One signal out of the stereo image, filtered, and put back.
        const auto place = segment.place;
        for (int i = 0; i < count; ++i)
        {
            const double left = frames[static_cast<size_t> (2 * i)], right = frames[static_cast<size_t> (2 * i + 1)];
            signal[static_cast<size_t> (i)] = place == StereoPlacement::Mid    ? (left + right) * 0.5
                                            : place == StereoPlacement::Side   ? (left - right) * 0.5
                                            : place == StereoPlacement::Right  ? right
                                                                               : left;
        }
        sectionLanes::run (lanesPerStage, false, first, segment.numStages, signal.data(), count, switches.from (segment.firstStage));
        for (int i = 0; i < count; ++i)
        {
            auto& left = frames[static_cast<size_t> (2 * i)];
            auto& right = frames[static_cast<size_t> (2 * i + 1)];
            const double filtered = signal[static_cast<size_t> (i)];
            if (place == StereoPlacement::Mid || place == StereoPlacement::Side)
            {
                const double other = place == StereoPlacement::Mid ? (left - right) * 0.5 : (left + right) * 0.5;
                const double mid = place == StereoPlacement::Mid ? filtered : other;
                const double side = place == StereoPlacement::Mid ? other : filtered;
                left = mid + side;
                right = mid - side;
            }
            else if (place == StereoPlacement::Right)
                right = filtered;
            else
                left = filtered;
        }
    }

    if (auditioning)
    {
        // The audition listens to the dry input through the band-pass and replaces the bands' output.
        ranThisBlock |= 1u << kAuditionBit;
        loadDry();
        const auto auditionSwitches = switches.from (numStages);
        if (stereo)
        {
            sectionLanes::run (2, true, &auditionStage, 1, frames.data(), count, auditionSwitches);
        }
        else
        {
            for (int i = 0; i < count; ++i)
            {
                const int sinceFirst = i - auditionSwitches.first;
                if (sinceFirst >= 0 && sinceFirst % kSmoothingInterval == 0 && sinceFirst / kSmoothingInterval < auditionSwitches.count)
                    copyCoefficients (auditionStage, auditionSwitches.sets[sinceFirst / kSmoothingInterval * auditionSwitches.stride]);
                frames[static_cast<size_t> (i)] = sectionLanes::stepLane (auditionStage, 0, frames[static_cast<size_t> (i)]);
            }
        }
    }

    return static_cast<float> (sectionLanes::writeOutput (frames.data(), outputChannels, outputs, outputChannels, count, outputGain, wetMix));
}

void EQEngine::advanceCrossfades() noexcept
{
    for (int j = 0; j < kNumBands; ++j)
    {
        const auto k = static_cast<size_t> (j);
        if (structurePending[k] && bandMix[k] < kRestructureMix)
            installPendingStructure (j);
        bandMix[k] = rampTowards (bandMix[k], bandMixTarget (j), rampCoefficient);
    }

    auditionMix = rampTowards (auditionMix, auditionBand >= 0 ? 1.0 : 0.0, rampCoefficient);
    outputGain = rampTowards (outputGain, outputGainTarget, rampCoefficient);
    wetMix = rampTowards (wetMix, wetMixTarget, rampCoefficient);
}

void EQEngine::finishBlock() noexcept
{
    for (size_t j = 0; j < bandMix.size(); ++j)
    {
        if (! targetBands[j].used && bandMix[j] < kRemovedMix)
        {
            bandMix[j] = 0.0;
            if (currentBands[j].used)
                redesignDue = true; // the band's sections go at the next redesign
            currentBands[j].used = false;
        }
    }

    // One non-finite input sample would otherwise ring in the recursive state for ever. Checking a
    // sum per filter keeps the cost to one test per filter that ran in this block; tiny state is
    // flushed alongside. Filters that did not run kept the state they had at their last check.
    const auto mend = [] (auto& sections)
    {
        double sum = 0.0;
        for (auto& section : sections)
            sum += section.z1 + section.z2;

        for (auto& section : sections)
        {
            if (! std::isfinite (sum))
                section.z1 = section.z2 = 0.0;
            section.flushTinyState();
        }
    };

    for (size_t j = 0; j < bandChains.size(); ++j)
        if ((ranThisBlock & (1u << j)) != 0)
            for (auto& chain : bandChains[j])
                mend (chain);
    if ((ranThisBlock & (1u << kAuditionBit)) != 0)
        mend (auditionFilter);
    ranThisBlock = 0;
}
