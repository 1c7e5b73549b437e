/*
 * Processes audio sample by sample through twelve filter bands, an audition band-pass, an output
 * gain and a dry/wet crossfade, in double precision. Call prepare once; then, for each block, call
 * beginBlock with the new snapshot and then process. currentBands holds the settings the filters
 * are designed from, and targetBands holds what was last asked for. Every 16 samples, frequency,
 * gain and Q glide toward the targets and every band is redesigned. Band mixes, audition, output
 * gain and wet mix follow one-pole ramps each sample, and shape changes wait until their band has
 * faded out.
 */
#pragma once

#include "processor/BandSettings.h"
#include "processor/FilterDesign.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace velqor
{
// The processing chain done the plain way: every band glides and is redesigned every 16 samples,
// every crossfade moves every sample, every section flushes its state every sample. Slow, and
// obviously in step with the description of the chain; the product engine must sound the same.
class ReferenceEngine
{
public:
    // A transposed direct form II biquad that keeps its own state. The default coefficients pass
    // the input through unchanged.
    struct Section
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0, z1 = 0.0, z2 = 0.0;

        void set (const BiquadCoefficients& c)
        {
            b0 = c.b0;
            b1 = c.b1;
            b2 = c.b2;
            a1 = c.a1;
            a2 = c.a2;
        }

        double process (double x)
        {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            // Values that have decayed below 1e-25 are set to exactly zero, so a silent tail
            // settles at zero instead of shrinking forever.
            if (std::abs (z1) < 1e-25)
                z1 = 0.0;
            if (std::abs (z2) < 1e-25)
                z2 = 0.0;
            return y;
        }
    };

    void prepare (double rate, const BandSnapshot& bands, double outputDb, bool bypassed)
    {
        sampleRate = rate;
        targetBands = currentBands = bands;
        // The output level is clamped to ±24 dB; for example, 6 dB gives about 1.995. Setting both
        // current and target means no ramp at the start.
        outputGain = outputGainTarget = std::pow (10.0, std::clamp (outputDb, -24.0, 24.0) / 20.0);
        wetMix = wetMixTarget = bypassed ? 0.0 : 1.0;
        for (auto& band : bandChains)
            for (auto& chain : band)
                for (auto& section : chain)
                    section = {};
        auditionFilter[0] = auditionFilter[1] = {};
        smoothingCounter = 0;
        auditionMix = 0.0;
        structurePending.fill (false);
        // A one-pole step with a 10 ms time constant: at 48000 Hz it is 1 - exp(-1/480), about
        // 0.00208 per sample.
        rampCoefficient = 1.0 - std::exp (-1.0 / (0.01 * sampleRate));
        // Only bands that are both used and on start fully mixed in, so nothing fades in after
        // prepare.
        for (size_t j = 0; j < 12; ++j)
            bandMix[j] = bands[j].used && bands[j].on ? 1.0 : 0.0;
        updateCoefficients();
    }

    // Steps 3 and 5 to 7 of the per-block work.
    void beginBlock (const BandSnapshot& s, double outputDb, bool bypassed, int solo)
    {
        // A solo outside 0 to 11 means no audition.
        auditionBand = solo >= 0 && solo <= 11 ? solo : -1;
        for (size_t j = 0; j < 12; ++j)
        {
            auto& c = currentBands[j];
            const bool structural = s[j].type != c.type || s[j].slopeDbPerOct != c.slopeDbPerOct || s[j].place != c.place;
            // A band that becomes used while silent takes its new settings at once, with cleared
            // state, so no stale tail or glide is heard.
            if (s[j].used && ! c.used && bandMix[j] < 0.0001)
            {
                c = s[j];
                for (auto& chain : bandChains[j])
                    for (auto& section : chain)
                        section.z1 = section.z2 = 0.0;
                structurePending[j] = false;
                c.used = true;
            }
            else if (structural && s[j].used)
            {
                // A shape, slope or placement change of a used band is held back. While it is
                // pending, the band's mix target is 0, and process swaps the settings in once the
                // mix is below 0.001.
                structurePending[j] = true;
            }
            else
            {
                structurePending[j] = false;
                // A band that has been removed stays marked as used while its mix is still above
                // 0.0001, so it keeps running during its fade-out.
                c.used = s[j].used || bandMix[j] > 0.0001;
            }
        }
        targetBands = s;
        outputGainTarget = std::pow (10.0, std::clamp (outputDb, -24.0, 24.0) / 20.0);
        wetMixTarget = bypassed ? 0.0 : 1.0;
    }

    void updateCoefficients()
    {
        for (size_t j = 0; j < 12; ++j)
            designInto (j);
        if (auditionBand < 0)
            return;
        const auto& s = currentBands[static_cast<size_t> (auditionBand)];
        const bool followsQ = s.type == FilterShape::Bell || s.type == FilterShape::Notch || s.type == FilterShape::BandPass;
        // Q follows the band only for Bell, Notch and BandPass, clamped to 0.3 to 50; every other
        // shape auditions at a fixed Q of 0.9.
        const auto c = designBandPass (s.freq, followsQ ? std::clamp (s.q, 0.3, 50.0) : 0.9, sampleRate);
        auditionFilter[0].set (c);
        auditionFilter[1].set (c);
    }

    // Processes in place; `exact` (if given) receives each output value before the float conversion,
    // channel after channel per sample.
    void process (float* const* channels, int numChannels, int numSamples, std::vector<double>* exact = nullptr)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            if (smoothingCounter == 0)
            {
                // A 25 ms time constant applied once every 16 samples: at 48000 Hz, 1 -
                // exp(-16/1200), about 0.0132 per step.
                const double c = 1.0 - std::exp (-16.0 / (0.025 * sampleRate));
                for (size_t j = 0; j < 12; ++j)
                {
                    // A band fading out, removed or waiting to change its shape, keeps its values.
                    if (structurePending[j] || ! targetBands[j].used)
                        continue;
                    auto& cb = currentBands[j];
                    const auto& tb = targetBands[j];
                    // Frequency and Q glide on a log scale and gain glides in dB. A move from 100
                    // Hz to 1000 Hz passes 316 Hz at its halfway point.
                    cb.freq = std::exp (std::log (cb.freq) + (std::log (tb.freq) - std::log (cb.freq)) * c);
                    cb.gain = cb.gain + (tb.gain - cb.gain) * c;
                    cb.q = std::exp (std::log (cb.q) + (std::log (tb.q) - std::log (cb.q)) * c);
                }
                updateCoefficients();
            }

            double left = channels[0][i];
            // With mono input, right copies left.
            double right = numChannels >= 2 ? static_cast<double> (channels[1][i]) : static_cast<double> (channels[0][i]);
            const double dryLeft = left, dryRight = right;

            for (size_t j = 0; j < 12; ++j)
            {
                const double m = bandMix[j];
                const int k = sectionCount[j];
                // Bands that have faded out or have no sections are skipped.
                if (m <= 0.000001 || k == 0)
                    continue;
                const auto run = [&] (int channel, double x)
                {
                    for (int s = 0; s < k; ++s)
                        x = bandChains[j][static_cast<size_t> (channel)][static_cast<size_t> (s)].process (x);
                    return x;
                };
                const int place = static_cast<int> (currentBands[j].place);
                // Placement 0, or a mono input, filters each channel separately. Placement 1
                // filters the mid, 2 the side, 3 left only and 4 right only.
                if (numChannels < 2 || place == 0)
                {
                    double y = run (0, left);
                    // A linear crossfade from the input to the filtered value by the band's mix.
                    left = left + (y - left) * m;
                    if (numChannels >= 2)
                    {
                        y = run (1, right);
                        right = right + (y - right) * m;
                    }
                }
                else if (place == 1 || place == 2)
                {
                    // The 0.5 factor makes mid + side and mid - side give back left and right
                    // exactly.
                    double mid = (left + right) * 0.5, side = (left - right) * 0.5;
                    if (place == 1)
                        mid = mid + (run (0, mid) - mid) * m;
                    else
                        side = side + (run (1, side) - side) * m;
                    left = mid + side;
                    right = mid - side;
                }
                else if (place == 3)
                {
                    left = left + (run (0, left) - left) * m;
                }
                else if (place == 4)
                {
                    right = right + (run (1, right) - right) * m;
                }
            }

            if (auditionMix > 0.000001)
            {
                const double yl = auditionFilter[0].process (dryLeft);
                // In mono, the right channel reuses the left result, and that value is never
                // written out.
                const double yr = numChannels >= 2 ? auditionFilter[1].process (dryRight) : yl;
                left = left + (yl - left) * auditionMix;
                right = right + (yr - right) * auditionMix;
            }

            // Output gain applies only to the wet path, so a wet mix of 0 returns the dry input
            // exactly.
            const double outLeft = (left * outputGain - dryLeft) * wetMix + dryLeft;
            channels[0][i] = static_cast<float> (outLeft);
            if (exact != nullptr)
                exact->push_back (outLeft);
            if (numChannels >= 2)
            {
                const double outRight = (right * outputGain - dryRight) * wetMix + dryRight;
                channels[1][i] = static_cast<float> (outRight);
                if (exact != nullptr)
                    exact->push_back (outRight);
            }

            // The counter carries across process calls, so redesigns fall on every sixteenth
            // sample of the stream, not of each block.
            smoothingCounter = (smoothingCounter + 1) % 16;

            const double r = rampCoefficient;
            for (size_t j = 0; j < 12; ++j)
            {
                // Once a held-back band is nearly silent, it takes its new shape with cleared
                // state and fresh coefficients. Its mix target then becomes 1 again, so it fades
                // back in.
                if (structurePending[j] && bandMix[j] < 0.001)
                {
                    auto& cb = currentBands[j];
                    cb = targetBands[j];
                    cb.used = true;
                    for (auto& chain : bandChains[j])
                        for (auto& section : chain)
                            section.z1 = section.z2 = 0.0;
                    structurePending[j] = false;
                    designInto (j);
                }
                const double t = targetBands[j].used && targetBands[j].on && ! structurePending[j] ? 1.0 : 0.0;
                bandMix[j] = bandMix[j] + (t - bandMix[j]) * r;
            }
            auditionMix = auditionMix + ((auditionBand >= 0 ? 1.0 : 0.0) - auditionMix) * r;
            outputGain = outputGain + (outputGainTarget - outputGain) * r;
            wetMix = wetMix + (wetMixTarget - wetMix) * r;
        }

        // A removed band that has faded below 0.0001 is snapped to silence and marked unused.
        // beginBlock will then treat its next use as a fresh start.
        for (size_t j = 0; j < 12; ++j)
        {
            if (! targetBands[j].used && bandMix[j] < 0.0001)
            {
                bandMix[j] = 0.0;
                currentBands[j].used = false;
            }
        }
    }

    // Per band, two chains of up to four sections. Chain 0 carries left or mid, and chain 1
    // carries right or side.
    std::array<std::array<std::array<Section, 4>, 2>, 12> bandChains {};
    std::array<int, 12> sectionCount {};
    std::array<Section, 2> auditionFilter {};
    BandSnapshot currentBands = makeFlatBands();
    BandSnapshot targetBands = makeFlatBands();
    double sampleRate = 48000.0;
    double outputGain = 1.0, outputGainTarget = 1.0;
    double wetMix = 1.0, wetMixTarget = 1.0;
    double rampCoefficient = 0.002;
    double auditionMix = 0.0;
    int smoothingCounter = 0;
    int auditionBand = -1;
    std::array<bool, 12> structurePending {};
    std::array<double, 12> bandMix {};

private:
    // Both chains get the same coefficients. All four sections are set, but process runs only the
    // first sectionCount.
    void designInto (size_t j)
    {
        const auto cascade = designBand (currentBands[j], sampleRate);
        for (auto& chain : bandChains[j])
            for (size_t s = 0; s < 4; ++s)
                chain[s].set (cascade.sections[s]);
        sectionCount[j] = cascade.numSections;
    }
};
} // namespace velqor
