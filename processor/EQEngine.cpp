/*
 * Runs the equaliser's band cascade sample by sample, with crossfades for bands that appear,
 * vanish or change structure, ramps of output gain and bypass, the dynamic bands after the
 * cascade, and a solo audition of the dry input. prepare resets every state and puts the current
 * settings straight at their targets; setTargets takes new settings at the start of a block;
 * process runs a block and ends with finishBlock. bandMix, structurePending, smoothingCounter and
 * ranThisBlock carry state from sample to sample and from block to block, and the dynamic bands
 * follow currentBands and bandMix.
 */
#include "processor/EQEngine.h"
#include "processor/EQEngineInternals.h"

#include <algorithm>
#include <iterator>

namespace velqor
{
using namespace engine;

// The dynamic bands get the same lane count as the cascade's stages.
EQEngine::EQEngine (int lanes) noexcept
    : dynamics (lanes), lanesPerStage (lanes), glideCoefficient (glideCoefficientFor (sampleRate))
{
}

EngineProbe EQEngine::probe() const noexcept
{
    return { currentBands, targetBands, bandMix, sectionCount, structurePending, outputGain, outputGainTarget, wetMix, auditionMix, rampCoefficient };
}

void EQEngine::prepare (double newSampleRate, const BandSnapshot& bands, double outputDb, bool bypassed) noexcept
{
    // A sample rate that is not finite or not positive leaves the previous rate in place.
    if (std::isfinite (newSampleRate) && newSampleRate > 0.0)
        sampleRate = newSampleRate;

    // A non-finite field takes the value of the band's previous target.
    for (size_t j = 0; j < bands.size(); ++j)
        targetBands[j] = withFiniteValues (bands[j], targetBands[j]);
    // With current equal to target there is nothing to glide at the start.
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
    // A one-pole ramp with a 10 ms time constant: at 48000 Hz it is 1 - exp(-1/480), about 0.00208
    // a sample.
    rampCoefficient = 1.0 - std::exp (-1.0 / (0.01 * sampleRate));
    glideCoefficient = glideCoefficientFor (sampleRate);
    radiansPerHz = radiansPerHzAt (sampleRate);

    // Every mix starts at its end value, so nothing fades in after prepare.
    for (size_t j = 0; j < bandMix.size(); ++j)
        bandMix[j] = isAudible (static_cast<int> (j)) ? 1.0 : 0.0;

    designValid.fill (false);
    auditionDesignValid = false;
    ranThisBlock = 0;
    dynamics.prepare (sampleRate);
    dynamics.setTargets (targetBands);
    updateCoefficients();
    redesignDue = needsRedesign();
}

void EQEngine::setTargets (const BandSnapshot& snapshot, double outputDb, bool bypassed, int soloBand) noexcept
{
    // A solo band outside 0 to kNumBands - 1 means no audition.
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
    dynamics.setTargets (targetBands);
}

float EQEngine::process (float* const* channels, int numChannels, int numSamples, const float* const* sideChain, int sideChainChannels) noexcept
{
    float peak = 0.0f;
    // The dynamic bands learn the side-chain and follow the bands as they are now, before any
    // sample of the block.
    dynamics.beginBlock (sideChain, sideChainChannels, numChannels >= 2);
    dynamics.follow (currentBands);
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
            // A glide step is taken only at the start of each smoothing interval, and only while a
            // redesign is due.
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
    // A pending structure holds the target at 0, so the band fades out before it changes.
    return isAudible (band) && ! structurePending[static_cast<size_t> (band)] ? 1.0 : 0.0;
}

bool EQEngine::crossfadesSettled() const noexcept
{
    // Settled means no structure is pending and every mix, the audition, the output gain and the
    // wet mix sit exactly on their targets.
    for (int j = 0; j < kNumBands; ++j)
        if (structurePending[static_cast<size_t> (j)] || bandMix[static_cast<size_t> (j)] != bandMixTarget (j))
            return false;

    return auditionMix == (auditionBand >= 0 ? 1.0 : 0.0) && outputGain == outputGainTarget && wetMix == wetMixTarget;
}

float EQEngine::processSample (float* const* channels, int numChannels, int index) noexcept
{
    const bool stereo = numChannels >= 2;
    const double dryLeft = channels[0][index];
    // A mono block runs its one channel through both sides.
    const double dryRight = stereo ? static_cast<double> (channels[1][index]) : dryLeft;
    double left = dryLeft, right = dryRight;

    for (size_t j = 0; j < bandChains.size(); ++j)
    {
        const double mix = bandMix[j];
        const int count = sectionCount[j];
        // Bands skipped here stay out of ranThisBlock, so finishBlock does not check their state.
        if (mix <= kSilentMix || count == 0)
            continue;

        ranThisBlock |= 1u << j;
        auto& chains = bandChains[j];
        placeBand (currentBands[j].place, stereo, left, right,
                   [&chains, count] (int channel, double x) { return runChain (chains[static_cast<size_t> (channel)], count, x); },
                   [mix] (double dry, double wet) { return dry + (wet - dry) * mix; });
    }

    if (dynamics.isRunning())
    {
        double frame[2] = { left, right };
        // The dynamic bands work on the one frame after the cascade, blending in by each band's
        // mix; a mono block reads back frame[0] only.
        dynamics.process (channels, index, frame, 1, stereo, bandMix);
        left = frame[0];
        right = stereo ? frame[1] : frame[0];
    }

    if (auditionMix > kSilentMix)
    {
        // The audition listens to the dry input through the band-pass, not to the equalised signal.
        ranThisBlock |= 1u << kAuditionBit;
        const double auditionLeft = auditionFilter[0].process (dryLeft);
        const double auditionRight = stereo ? auditionFilter[1].process (dryRight) : auditionLeft;
        // The audition crossfades over the equalised signal, so at full audition mix only the
        // band-passed dry input is heard.
        left += (auditionLeft - left) * auditionMix;
        right += (auditionRight - right) * auditionMix;
    }

    const double processed[2] = { left, right };
    float* const outputs[2] = { channels[0] + index, stereo ? channels[1] + index : nullptr };
    // The output gain and the wet mix are applied here; the value returned is the frame's peak.
    const double peak = lanes::writeOutput (processed, 1, outputs, stereo ? 2 : 1, 1, outputGain, wetMix);

    // The counter wraps every kSmoothingInterval samples, which sets when process may take the
    // next glide step.
    smoothingCounter = (smoothingCounter + 1) % kSmoothingInterval;
    advanceCrossfades();
    return static_cast<float> (peak);
}

void EQEngine::advanceCrossfades() noexcept
{
    for (int j = 0; j < kNumBands; ++j)
    {
        const auto k = static_cast<size_t> (j);
        // The new structure goes in only while the band is below kRestructureMix, so the switch is
        // not heard.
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
    dynamics.finishBlock();
    for (size_t j = 0; j < bandMix.size(); ++j)
    {
        // A removed band that has faded below kRemovedMix snaps to silence and leaves the current
        // bands.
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
            // A single non-finite value anywhere in a filter clears the state of every section of
            // that filter.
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
    // Cleared so the next block marks afresh only the filters that run in it.
    ranThisBlock = 0;
}
} // namespace velqor
