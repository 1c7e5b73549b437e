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
// Below this change the gain section keeps its coefficients: a step of a ten-thousandth of a dB
// is far below hearing, and a band resting in its knee would otherwise be redesigned every sample.
constexpr double kRedesignDb = 1.0e-4;

// What a change of shape, placement, frequency or Q means for the detector and the gain section.
bool sameDesign (const BandSettings& a, const BandSettings& b) noexcept
{
    return a.type == b.type && a.place == b.place && a.freq == b.freq && a.q == b.q && a.used == b.used;
}
} // namespace

void DynamicBands::prepare (double rate) noexcept
{
    sampleRate = rate;
    smoothing = 1.0 - std::exp (-1.0 / (0.02 * sampleRate));
    for (auto& band : bands)
    {
        // Everything starts again: the next targets turn the dynamic bands on afresh.
        band.active = false;
        band.designed = false;
        clearState (band);
        band.levelDb = dynamics::kSilenceDb;
        band.offsetDb = band.designedOffsetDb = 0.0;
        band.thresholdDb = band.settings.thresholdDb;
        band.rangeDb = band.settings.rangeDb;
    }
    running = 0;
}

void DynamicBands::setTargets (const BandSnapshot& targets) noexcept
{
    for (size_t j = 0; j < bands.size(); ++j)
    {
        auto& band = bands[j];
        const auto settings = dynamics::bounded (targets[j].dynamic);
        const bool active = isDynamicActive (targets[j]);
        if (active && ! band.active)
        {
            // A band turned dynamic starts from its settings and a detector that has heard nothing.
            band.thresholdDb = settings.thresholdDb;
            band.rangeDb = settings.rangeDb;
            for (auto& detector : band.detector)
                detector.z1 = detector.z2 = 0.0;
        }
        if (settings.attackMs != band.settings.attackMs || ! band.active)
            band.attack = dynamics::followerCoefficient (settings.attackMs, sampleRate);
        if (settings.releaseMs != band.settings.releaseMs || ! band.active)
            band.release = dynamics::followerCoefficient (settings.releaseMs, sampleRate);
        band.settings = settings;
        band.active = active;
        if (active)
            running |= 1u << j;
    }
}

void DynamicBands::follow (const BandSnapshot& sounding) noexcept
{
    for (size_t j = 0; j < bands.size(); ++j)
        if ((running & (1u << j)) != 0 && ! (bands[j].designed && sameDesign (bands[j].designedFor, sounding[j])))
            design (bands[j], sounding[j]);
}

void DynamicBands::design (Band& band, const BandSettings& sounding) noexcept
{
    const bool newShape = ! band.designed || band.designedFor.type != sounding.type || band.designedFor.place != sounding.place || ! sounding.used;
    if (newShape)
    {
        // Another shape or placement starts afresh: the engine has faded the band out for it.
        clearState (band);
        band.offsetDb = band.designedOffsetDb = 0.0;
    }

    const auto detector = designBand (dynamics::detectorBand (sounding), sampleRate);
    for (auto& section : band.detector)
        section.setCoefficients (detector.numSections > 0 ? detector.sections[0] : BiquadCoefficients {});

    band.designedFor = sounding;
    band.designed = true;
    band.numGainSections = 0;
    if (prepareGainDesign (sounding, sampleRate, band.gainDesign))
        designGain (band);
}

void DynamicBands::designGain (Band& band) noexcept
{
    finishGainDesign (band.gainDesign, band.offsetDb, scratch);
    band.numGainSections = scratch.numSections;
    for (size_t s = 0; s < static_cast<size_t> (scratch.numSections); ++s)
        for (auto& section : band.gainSections[s])
            section.setCoefficients (scratch.sections[s]);
    band.designedOffsetDb = band.offsetDb;
}

void DynamicBands::clearState (Band& band) noexcept
{
    for (auto& section : band.detector)
        section.z1 = section.z2 = 0.0;
    for (auto& channels : band.gainSections)
        for (auto& section : channels)
            section.z1 = section.z2 = 0.0;
    band.sectionIdle = true;
}

void DynamicBands::setSideChain (const float* const* channels, int numChannels) noexcept
{
    side = numChannels > 0 ? channels : nullptr;
    sideChannels = side != nullptr ? numChannels : 0;
}

double DynamicBands::detectedPower (Band& band, int index, double dryLeft, double dryRight, bool stereo) noexcept
{
    const auto source = band.settings.source;
    const bool wholeInput = source == DynamicSource::WholeInput;
    const auto hear = [&band, wholeInput] (int channel, double x)
    {
        return wholeInput ? x : band.detector[static_cast<size_t> (channel)].process (x);
    };

    // A side-chain is heard whole, both of its channels; without one, a band set to it hears its own range.
    if (source == DynamicSource::SideChain && sideChannels > 0)
    {
        const double l = hear (0, side[0][index]);
        const double r = sideChannels > 1 ? hear (1, side[1][index]) : l;
        return std::max (l * l, r * r);
    }

    const auto place = stereo ? band.designedFor.place : StereoPlacement::Left;
    if (place == StereoPlacement::Stereo)
    {
        const double l = hear (0, dryLeft);
        const double r = hear (1, dryRight);
        return std::max (l * l, r * r);
    }
    const double x = hear (0, signalOf (place, dryLeft, dryRight));
    return x * x;
}

void DynamicBands::processFrame (int index, double dryLeft, double dryRight, double& left, double& right, bool stereo,
                                 const std::array<double, kNumBands>& mix) noexcept
{
    for (size_t j = 0; j < bands.size(); ++j)
    {
        if ((running & (1u << j)) == 0)
            continue;
        auto& band = bands[j];
        if (! band.designed)
            continue;

        // A band that stopped being dynamic hears silence, so its gain returns at the release's pace.
        const double inputDb = band.active ? dynamics::powerDb (detectedPower (band, index, dryLeft, dryRight, stereo)) : dynamics::kSilenceDb;
        band.levelDb = dynamics::followLevel (band.levelDb, inputDb, band.attack, band.release);
        band.thresholdDb = rampTowards (band.thresholdDb, band.settings.thresholdDb, smoothing);
        band.rangeDb = rampTowards (band.rangeDb, band.settings.rangeDb, smoothing);
        band.offsetDb = dynamics::gainOffsetDb (band.levelDb, band.thresholdDb, band.rangeDb);

        if (band.numGainSections == 0 || (band.offsetDb == 0.0 && band.sectionIdle))
            continue;
        band.sectionIdle = false;
        if (std::abs (band.offsetDb - band.designedOffsetDb) > kRedesignDb || (band.offsetDb == 0.0 && band.designedOffsetDb != 0.0))
            designGain (band);

        const double bandMix = mix[j];
        if (bandMix <= kSilentMix)
            continue;
        const int count = band.numGainSections;
        auto& sections = band.gainSections;
        placeBand (band.designedFor.place, stereo, left, right,
                   [&sections, count] (int channel, double x)
                   {
                       for (int s = 0; s < count; ++s)
                           x = sections[static_cast<size_t> (s)][static_cast<size_t> (channel)].process (x);
                       return x;
                   },
                   [bandMix] (double dry, double wet) { return dry + (wet - dry) * bandMix; });
    }
}

void DynamicBands::finishBlock() noexcept
{
    for (size_t j = 0; j < bands.size(); ++j)
    {
        if ((running & (1u << j)) == 0)
            continue;
        auto& band = bands[j];

        // One non-finite sample would ring in a recursive state for ever.
        double sum = band.levelDb;
        for (const auto& section : band.detector)
            sum += section.z1 + section.z2;
        for (const auto& channels : band.gainSections)
            for (const auto& section : channels)
                sum += section.z1 + section.z2;
        if (! std::isfinite (sum))
        {
            clearState (band);
            band.levelDb = dynamics::kSilenceDb;
        }

        bool ringing = false;
        for (auto& channels : band.gainSections)
            for (auto& section : channels)
            {
                section.flushTinyState();
                ringing = ringing || section.z1 != 0.0 || section.z2 != 0.0;
            }
        for (auto& section : band.detector)
            section.flushTinyState();

        band.sectionIdle = band.offsetDb == 0.0 && band.designedOffsetDb == 0.0 && ! ringing;

        // A band that is no longer dynamic stops once its gain is back and its section has gone quiet.
        if (! band.active && band.offsetDb == 0.0 && ! ringing)
        {
            running &= ~(1u << j);
            band.levelDb = dynamics::kSilenceDb;
        }
    }
}

DynamicReading DynamicBands::reading (int band) const noexcept
{
    if (band < 0 || band >= kNumBands)
        return {};
    const auto& b = bands[static_cast<size_t> (band)];
    return { b.active, static_cast<float> (b.levelDb), static_cast<float> (b.offsetDb) };
}
} // namespace velqor
