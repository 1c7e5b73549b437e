#include "processor/EQEngine.h"

#include <algorithm>
#include <limits>

namespace
{
constexpr double kSilentMix = 0.000001;   // at or below, a band's filters do not run
constexpr double kRemovedMix = 0.0001;    // below, a removed band leaves use and a new band may take its slot
constexpr double kRestructureMix = 0.001; // below, a pending change of shape, slope or placement is installed
constexpr double kSettledTolerance = 1e-12;

double gainFromDb (double db) noexcept
{
    return std::pow (10.0, std::clamp (db, -24.0, 24.0) / 20.0);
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

// The processed signal with the output gain, crossfaded against the dry input by the wet level.
// Kept inside the float range so that finite input can never leave as infinity.
float outputSample (double processed, double dry, double gain, double wet) noexcept
{
    constexpr double limit = static_cast<double> (std::numeric_limits<float>::max());
    return static_cast<float> (std::clamp ((processed * gain - dry) * wet + dry, -limit, limit));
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

// One sounding section of a settled stretch: the coefficients, shared by both channels, and the
// state of both channels side by side. Left uninitialised until filled, as the loop fills it anew
// for every stretch.
struct RunSection
{
    double b0, b1, b2, a1, a2;
    std::array<double, 2> z1, z2;
    int band, index, bandSections;

    double process (size_t channel, double x) noexcept
    {
        const double y = b0 * x + z1[channel];
        z1[channel] = b1 * x - a1 * y + z2[channel];
        z2[channel] = b2 * x - a2 * y;
        return y;
    }
};

struct RunStage
{
    StereoPlacement place;
    int begin, end; // range in SettledRun::sections
};

struct SettledRun
{
    std::array<RunSection, kNumBands * EQEngine::kMaxSections> sections;
    std::array<RunStage, kNumBands> stages;
    int numSections = 0, numStages = 0;
};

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

    for (size_t j = 0; j < bandMix.size(); ++j)
        bandMix[j] = isAudible (static_cast<int> (j)) ? 1.0 : 0.0;

    designValid.fill (false);
    auditionDesignValid = false;
    glideActive = true;
    updateCoefficients();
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
    glideActive = true;
}

void EQEngine::updateCoefficients() noexcept
{
    for (size_t j = 0; j < currentBands.size(); ++j)
        if (! designValid[j] || ! designsAlike (designedFrom[j], currentBands[j]))
            designBandNow (static_cast<int> (j));

    if (auditionBand < 0)
        return;

    const auto& band = currentBands[static_cast<size_t> (auditionBand)];
    const auto shape = static_cast<FilterShape> (band.type);
    const bool followsBandQ = shape == FilterShape::Bell || shape == FilterShape::Notch || shape == FilterShape::BandPass;
    const double q = followsBandQ ? std::clamp (band.q, 0.3, 50.0) : 0.9;

    if (auditionDesignValid && band.freq == auditionDesignFreq && q == auditionDesignQ)
        return;

    const auto coefficients = designBandPass (band.freq, q, sampleRate);
    for (auto& section : auditionFilter)
        section.setCoefficients (coefficients);
    auditionDesignFreq = band.freq;
    auditionDesignQ = q;
    auditionDesignValid = true;
}

void EQEngine::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    // A block without channels carries no audio; it only ends like a block of zero samples.
    if (numChannels > 0)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            // Within a block nothing moves a crossfade that rests, so the rest of the block is one stretch.
            if (crossfadesSettled())
            {
                processSettledRun (channels, numChannels, i, numSamples - i);
                break;
            }
            if (smoothingCounter == 0 && glideActive)
                glideTowardsTargets();
            processSample (channels, numChannels, i);
        }
    }
    finishBlock();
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

void EQEngine::glideTowardsTargets() noexcept
{
    bool moving = false;
    for (size_t j = 0; j < currentBands.size(); ++j)
    {
        auto& c = currentBands[j];
        const auto& t = targetBands[j];
        if (c.freq != t.freq)
            c.freq = glideLogTowards (c.freq, t.freq, freqLog[j], targetFreqLog[j], glideCoefficient);
        if (c.gain != t.gain)
            c.gain = rampTowards (c.gain, t.gain, glideCoefficient);
        if (c.q != t.q)
            c.q = glideLogTowards (c.q, t.q, qLog[j], targetQLog[j], glideCoefficient);

        moving = moving || c.freq != t.freq || c.gain != t.gain || c.q != t.q;
    }
    updateCoefficients();
    glideActive = moving;
}

double EQEngine::glideLogTowards (double value, double target, CachedLog& valueLog, CachedLog& targetLog, double coefficient) noexcept
{
    const double logValue = valueLog.of (value);
    const double logNext = logValue + (targetLog.of (target) - logValue) * coefficient;
    const double next = std::exp (logNext);
    if (std::abs (target - next) <= kSettledTolerance * target)
        return target;

    // The next step starts from here; its logarithm is already known.
    valueLog.value = next;
    valueLog.logarithm = logNext;
    return next;
}

void EQEngine::designBandNow (int band) noexcept
{
    const auto j = static_cast<size_t> (band);
    const auto cascade = designBand (currentBands[j], sampleRate);
    // Sections past the count never run, so only the designed ones are written.
    for (auto& chain : bandChains[j])
        for (size_t s = 0; s < static_cast<size_t> (cascade.numSections); ++s)
            chain[s].setCoefficients (cascade.sections[s]);

    sectionCount[j] = cascade.numSections;
    designedFrom[j] = currentBands[j];
    designValid[j] = true;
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
}

void EQEngine::processSample (float* const* channels, int numChannels, int index) noexcept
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

        auto& chains = bandChains[j];
        placeBand (static_cast<StereoPlacement> (currentBands[j].place), stereo, left, right,
                   [&chains, count] (int channel, double x) { return runChain (chains[static_cast<size_t> (channel)], count, x); },
                   [mix] (double dry, double wet) { return dry + (wet - dry) * mix; });
    }

    if (auditionMix > kSilentMix)
    {
        // The audition listens to the dry input through the band-pass, not to the equalised signal.
        const double auditionLeft = auditionFilter[0].process (dryLeft);
        const double auditionRight = stereo ? auditionFilter[1].process (dryRight) : auditionLeft;
        left += (auditionLeft - left) * auditionMix;
        right += (auditionRight - right) * auditionMix;
    }

    channels[0][index] = outputSample (left, dryLeft, outputGain, wetMix);
    if (stereo)
        channels[1][index] = outputSample (right, dryRight, outputGain, wetMix);

    smoothingCounter = (smoothingCounter + 1) % kSmoothingInterval;
    advanceCrossfades();
}

void EQEngine::processSettledRun (float* const* channels, int numChannels, int start, int count) noexcept
{
    // Every crossfade rests on its target: bands are either fully in or out, and the audition either
    // replaces the bands' output or is absent. The sounding sections are copied side by side, with
    // neighbouring stereo bands in one stage, so the per-sample loop walks one array; a redesign
    // only refreshes their coefficients.
    const bool stereo = numChannels >= 2;
    SettledRun run;

    const auto gather = [this, &run, stereo]
    {
        run.numSections = run.numStages = 0;
        for (size_t j = 0; j < bandChains.size(); ++j)
        {
            if (bandMix[j] <= kSilentMix || sectionCount[j] == 0)
                continue;

            // A mono buffer hears every band on its one channel, whatever the band's placement.
            const auto place = stereo ? static_cast<StereoPlacement> (currentBands[j].place) : StereoPlacement::Stereo;
            if (run.numStages == 0 || place != StereoPlacement::Stereo || run.stages[static_cast<size_t> (run.numStages - 1)].place != place)
                run.stages[static_cast<size_t> (run.numStages++)] = { place, run.numSections, run.numSections };

            for (size_t s = 0; s < static_cast<size_t> (sectionCount[j]); ++s)
            {
                const auto& left = bandChains[j][0][s];
                const auto& right = bandChains[j][1][s];
                run.sections[static_cast<size_t> (run.numSections++)] = { left.b0, left.b1, left.b2, left.a1, left.a2, { left.z1, right.z1 },
                                                                        { left.z2, right.z2 }, static_cast<int> (j), static_cast<int> (s),
                                                                        sectionCount[j] };
            }
            run.stages[static_cast<size_t> (run.numStages - 1)].end = run.numSections;
        }
    };

    const auto scatter = [this, &run]
    {
        for (int k = 0; k < run.numSections; ++k)
        {
            const auto& section = run.sections[static_cast<size_t> (k)];
            auto& band = bandChains[static_cast<size_t> (section.band)];
            for (size_t ch = 0; ch < band.size(); ++ch)
            {
                auto& target = band[ch][static_cast<size_t> (section.index)];
                target.z1 = section.z1[ch];
                target.z2 = section.z2[ch];
            }
        }
    };

    // After a redesign: new coefficients in place, or a fresh gathering if a band's section count moved.
    const auto refresh = [this, &run, &gather, &scatter]
    {
        for (int k = 0; k < run.numSections; ++k)
        {
            auto& section = run.sections[static_cast<size_t> (k)];
            if (sectionCount[static_cast<size_t> (section.band)] != section.bandSections)
            {
                scatter();
                gather();
                return;
            }
            const auto& designed = bandChains[static_cast<size_t> (section.band)][0][static_cast<size_t> (section.index)];
            section.b0 = designed.b0;
            section.b1 = designed.b1;
            section.b2 = designed.b2;
            section.a1 = designed.a1;
            section.a2 = designed.a2;
        }
    };

    if (smoothingCounter == 0 && glideActive)
        glideTowardsTargets();
    gather();

    const bool auditioning = auditionMix > kSilentMix;
    float* const leftChannel = channels[0];
    float* const rightChannel = stereo ? channels[1] : channels[0];

    const auto runSamples = [&] (int first, int numToRun)
    {
        // Nothing sounds but the dry input at unity, or the dry input alone: the buffer already holds the output.
        if (run.numStages == 0 && ! auditioning && (wetMix == 0.0 || (wetMix == 1.0 && outputGain == 1.0)))
            return;

        for (int i = first; i < first + numToRun; ++i)
        {
            const double dryLeft = leftChannel[i];
            const double dryRight = rightChannel[i];
            double left = dryLeft, right = dryRight;

            for (int st = 0; st < run.numStages; ++st)
            {
                const auto& stage = run.stages[static_cast<size_t> (st)];
                auto* const firstSection = run.sections.data() + stage.begin;
                auto* const lastSection = run.sections.data() + stage.end;
                if (stage.place == StereoPlacement::Stereo)
                {
                    for (auto* section = firstSection; section != lastSection; ++section)
                    {
                        left = section->process (0, left);
                        right = section->process (1, right);
                    }
                    continue;
                }
                placeBand (stage.place, stereo, left, right,
                           [firstSection, lastSection] (int channel, double x)
                           {
                               for (auto* section = firstSection; section != lastSection; ++section)
                                   x = section->process (static_cast<size_t> (channel), x);
                               return x;
                           },
                           [] (double, double wet) { return wet; });
            }

            if (auditioning)
            {
                left = auditionFilter[0].process (dryLeft);
                right = stereo ? auditionFilter[1].process (dryRight) : left;
            }

            leftChannel[i] = outputSample (left, dryLeft, outputGain, wetMix);
            if (stereo)
                rightChannel[i] = outputSample (right, dryRight, outputGain, wetMix);
        }
    };

    const int end = start + count;
    for (int i = start; i < end;)
    {
        const int numToRun = glideActive ? std::min (end - i, kSmoothingInterval - smoothingCounter) : end - i;
        runSamples (i, numToRun);
        i += numToRun;
        smoothingCounter = (smoothingCounter + numToRun) % kSmoothingInterval;
        if (i < end && smoothingCounter == 0 && glideActive)
        {
            glideTowardsTargets();
            refresh();
        }
    }
    scatter();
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
                glideActive = true; // the band's sections go at the next redesign
            currentBands[j].used = false;
        }
    }

    // One non-finite input sample would otherwise ring in the recursive state for ever. Checking a
    // sum per filter keeps the cost to one test per band and block; tiny state is flushed alongside.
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

    for (auto& band : bandChains)
        for (auto& chain : band)
            mend (chain);
    mend (auditionFilter);
}
