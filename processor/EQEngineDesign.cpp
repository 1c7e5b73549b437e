// The engine's coefficients: glides of frequency, gain and Q towards their targets, redesigns of
// the bands that moved (the one-section shapes together, in lanes), and the installing of designs
// and of pending structure changes.

#include "processor/EQEngine.h"
#include "processor/EQEngineInternals.h"

#include <algorithm>
#include <iterator>

namespace velqor
{
using namespace engine;

EQEngine::AuditionDesign EQEngine::auditionDesignFor (const BandSettings& band) const noexcept
{
    const auto shape = band.type;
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
        lanes::sinesAndCosines (lanesPerStage, batchOmega.data(), batchSine.data(), batchCosine.data(), batched);
        lanes::exponentials (lanesPerStage, batchExponent.data(), batchAmplitude.data(), batched);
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

// Whether a glide step or a redesign at the next 16-sample boundary would change anything.
bool EQEngine::needsRedesign() const noexcept
{
    for (size_t j = 0; j < currentBands.size(); ++j)
    {
        const auto& c = currentBands[j];
        const auto& t = heldOrTarget (j);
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
        const auto& t = heldOrTarget (j);
        glideLogs[j] = c.freq != t.freq ? nextLog (c.freq, t.freq, freqLog[j], targetFreqLog[j], glideCoefficient) : 0.0;
        glideLogs[qs + j] = c.q != t.q ? nextLog (c.q, t.q, qLog[j], targetQLog[j], glideCoefficient) : 0.0;
    }
    lanes::exponentials (lanesPerStage, glideLogs.data(), glideValues.data(), static_cast<int> (glideLogs.size()));

    bool moving = false;
    for (size_t j = 0; j < currentBands.size(); ++j)
    {
        auto& c = currentBands[j];
        const auto& t = heldOrTarget (j);
        if (c.freq != t.freq)
            c.freq = settleLog (glideValues[j], glideLogs[j], t.freq, freqLog[j]);
        if (c.gain != t.gain)
            c.gain = rampTowards (c.gain, t.gain, glideCoefficient);
        if (c.q != t.q)
            c.q = settleLog (glideValues[qs + j], glideLogs[qs + j], t.q, qLog[j]);

        moving = moving || c.freq != t.freq || c.gain != t.gain || c.q != t.q;
    }
    updateCoefficients();
    dynamics.follow (currentBands);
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
    // The band is silent here, so its new shape starts where it is going, as a new band does.
    c = t;
    c.used = true;
    clearBandState (band);
    structurePending[j] = false;
    designBandNow (band);
    dynamics.follow (currentBands);
    // The audition's Q follows the shape, so a soloed band retunes it at the next redesign.
    redesignDue = true;
}
} // namespace velqor
