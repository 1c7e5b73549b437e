// The settled run: while every crossfade rests, the sounding sections run as pipelined cascades
// of lanes, with the redesigns of gliding bands switched in at their frames.

#include "processor/EQEngine.h"
#include "processor/EQEngineInternals.h"

#include <algorithm>
#include <iterator>

namespace velqor
{
using namespace engine;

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

// The audition stage runs two lanes: the band-passes of both stereo channels side by side, or the
// band-pass of a mono signal as the first of two sections in a row, the second (lane 0) passing it
// through.
int auditionChannels (bool stereo) noexcept
{
    return stereo ? 2 : 1;
}

int auditionLane (bool stereo, int channel) noexcept
{
    return stereo ? channel : 1;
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
        const auto place = stereo ? currentBands[j].place : StereoPlacement::Left;
        if (! isValidPlacement (place))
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
                const int channel = bothChannels ? c : chainOf (place);
                const int lane = group * channels + c;
                auto& section = bandChains[j][static_cast<size_t> (channel)][static_cast<size_t> (s)];
                stageSources[k][static_cast<size_t> (lane)] = { static_cast<int> (j), &section };
                loadLane (stages[k], lane, section, true);
            }
            filled = (filled + 1) % perStage;
        }
    }

    settledStereo = stereo;
    for (int channel = 0; channel < auditionChannels (stereo); ++channel)
        loadLane (auditionStage, auditionLane (stereo, channel), auditionFilter[static_cast<size_t> (channel)], true);
    if (! stereo)
        loadLane (auditionStage, 0, BiquadSection {}, true);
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
        for (int channel = 0; channel < auditionChannels (settledStereo); ++channel)
            loadLane (auditionTarget, auditionLane (settledStereo, channel), auditionFilter[static_cast<size_t> (channel)], false);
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
    for (int channel = 0; channel < auditionChannels (settledStereo); ++channel)
        storeLane (auditionStage, auditionLane (settledStereo, channel), auditionFilter[static_cast<size_t> (channel)]);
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
    if (numStages == 0 && ! auditioning && ! dynamics.isRunning() && (wetMix == 0.0 || (wetMix == 1.0 && outputGain == 1.0)))
    {
        float peak = 0.0f;
        for (int ch = 0; ch < outputChannels; ++ch)
            peak = std::max (peak, lanes::peakOf (outputs[ch], count));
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
            lanes::run (lanesPerStage, segment.stereo, first, segment.numStages, frames.data(), count, switches.from (segment.firstStage));
            continue;
        }

        // One signal out of the stereo image, filtered, and put back.
        const auto place = segment.place;
        for (int i = 0; i < count; ++i)
            signal[static_cast<size_t> (i)] = signalOf (place, frames[static_cast<size_t> (2 * i)], frames[static_cast<size_t> (2 * i + 1)]);
        lanes::run (lanesPerStage, false, first, segment.numStages, signal.data(), count, switches.from (segment.firstStage));
        for (int i = 0; i < count; ++i)
            putBack (place, signal[static_cast<size_t> (i)], frames[static_cast<size_t> (2 * i)], frames[static_cast<size_t> (2 * i + 1)]);
    }

    // The detectors hear the dry input, which the buffer still holds.
    if (dynamics.isRunning())
        dynamics.process (channels, start, frames.data(), count, stereo, bandMix);

    if (auditioning)
    {
        // The audition listens to the dry input through the band-pass and replaces the bands' output.
        ranThisBlock |= 1u << kAuditionBit;
        loadDry();
        lanes::run (2, stereo, &auditionStage, 1, frames.data(), count, switches.from (numStages));
    }

    return static_cast<float> (lanes::writeOutput (frames.data(), outputChannels, outputs, outputChannels, count, outputGain, wetMix));
}
} // namespace velqor
