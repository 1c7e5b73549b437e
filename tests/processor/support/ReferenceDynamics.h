#pragma once

#include "processor/BandSettings.h"
#include "processor/DynamicGain.h"
#include "processor/FilterDesign.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace velqor
{
// Dynamic bands done the plain way, after the static chain: each sample the detector filter runs
// on the dry input (or the side-chain); every eighth sample the level follows the loudest sample
// since on the dB scale and the band's gain change is designed from scratch at the gain reached;
// the coefficients move from the last design to it linearly over the next eight samples, and run
// on the band's placement. Slow, and obviously in step with the description; the engine must
// sound the same.
class ReferenceDynamics
{
public:
    ReferenceDynamics (double rate, const BandSnapshot& settings) : sampleRate (rate), bands (settings)
    {
        for (size_t j = 0; j < bands.size(); ++j)
            detectors[j] = designBand (dynamics::detectorBand (bands[j]), sampleRate).sections[0];
    }

    // One frame: the dry input (and the side-chain's two channels, or nullptr) and the static
    // chain's output in left and right, changed in place.
    void process (double dryLeft, double dryRight, const double* side, double& left, double& right, bool stereo)
    {
        const bool controlStep = sample % dynamics::kControlInterval == 0;
        const int intoStep = static_cast<int> (sample % dynamics::kControlInterval) + 1; // samples since the last control step, 1 to 8
        ++sample;

        for (size_t j = 0; j < bands.size(); ++j)
        {
            const auto& band = bands[j];
            if (! isDynamicActive (band))
                continue;
            const auto& d = band.dynamic;

            if (controlStep)
            {
                // The level follows the loudest sample since the last step; the gain is designed for
                // where the level has brought it, and the coefficients move there sample by sample.
                const double inputDb = 20.0 * std::log10 (std::max (std::sqrt (loudest[j]), 1.0e-6));
                loudest[j] = 0.0;
                const double timeMs = inputDb > level[j] ? d.attackMs : d.releaseMs;
                level[j] += (inputDb - level[j]) * (1.0 - std::exp (-dynamics::kControlInterval / (timeMs / 1000.0 * sampleRate)));

                const double x = std::clamp ((level[j] - d.thresholdDb) / 12.0, 0.0, 1.0);
                offset[j] = d.rangeDb * x * x * (3.0 - 2.0 * x);

                auto change = band;
                change.gain = offset[j];
                rampFrom[j] = rampTo[j];
                rampTo[j] = designBand (change, sampleRate);
                if (rampFrom[j].numSections == 0)
                    rampFrom[j] = rampTo[j];
            }

            const bool whole = d.source == DynamicSource::WholeInput;
            const auto hear = [&] (int channel, double x) { return whole ? x : run (detectors[j], detectorState[j][static_cast<size_t> (channel)], x); };
            double peak = 0.0;
            if (d.source == DynamicSource::SideChain && side != nullptr)
                peak = std::max (std::abs (hear (0, side[0])), std::abs (hear (1, side[1])));
            else if (! stereo)
                peak = std::abs (hear (0, dryLeft));
            else if (band.place == StereoPlacement::Stereo)
                peak = std::max (std::abs (hear (0, dryLeft)), std::abs (hear (1, dryRight)));
            else
                peak = std::abs (hear (0, placed (band.place, dryLeft, dryRight)));
            loudest[j] = std::max (loudest[j], peak * peak);

            const double t = static_cast<double> (intoStep) / dynamics::kControlInterval;
            const auto between = [t] (const BiquadCoefficients& a, const BiquadCoefficients& b)
            {
                return BiquadCoefficients { a.b0 + (b.b0 - a.b0) * t, a.b1 + (b.b1 - a.b1) * t, a.b2 + (b.b2 - a.b2) * t,
                                            a.a1 + (b.a1 - a.a1) * t, a.a2 + (b.a2 - a.a2) * t };
            };
            const auto filter = [&] (int channel, double v)
            {
                for (int s = 0; s < rampTo[j].numSections; ++s)
                {
                    const auto k = static_cast<size_t> (s);
                    v = run (between (rampFrom[j].sections[k], rampTo[j].sections[k]), gainState[j][k][static_cast<size_t> (channel)], v);
                }
                return v;
            };

            if (! stereo || band.place == StereoPlacement::Left)
                left = filter (0, left);
            else if (band.place == StereoPlacement::Right)
                right = filter (1, right);
            else if (band.place == StereoPlacement::Stereo)
            {
                left = filter (0, left);
                right = filter (1, right);
            }
            else
            {
                double mid = (left + right) / 2.0, sideSignal = (left - right) / 2.0;
                if (band.place == StereoPlacement::Mid)
                    mid = filter (0, mid);
                else
                    sideSignal = filter (1, sideSignal);
                left = mid + sideSignal;
                right = mid - sideSignal;
            }
        }
    }

    double offsetDb (int band) const { return offset[static_cast<size_t> (band)]; }

private:
    struct State
    {
        double z1 = 0.0, z2 = 0.0;
    };

    static double run (const BiquadCoefficients& c, State& s, double x)
    {
        const double y = c.b0 * x + s.z1;
        s.z1 = c.b1 * x - c.a1 * y + s.z2;
        s.z2 = c.b2 * x - c.a2 * y;
        return y;
    }

    static double placed (StereoPlacement place, double l, double r)
    {
        switch (place)
        {
            case StereoPlacement::Mid: return (l + r) / 2.0;
            case StereoPlacement::Side: return (l - r) / 2.0;
            case StereoPlacement::Right: return r;
            default: return l;
        }
    }

    double sampleRate;
    BandSnapshot bands;
    std::array<BiquadCoefficients, kNumBands> detectors {};
    std::array<std::array<State, 2>, kNumBands> detectorState {};
    std::array<std::array<std::array<State, 2>, 2>, kNumBands> gainState {};
    std::array<double, kNumBands> level = filled (-120.0), offset {}, loudest {};
    std::array<BandCascade, kNumBands> rampFrom {}, rampTo {};
    long sample = 0;

    static std::array<double, kNumBands> filled (double v)
    {
        std::array<double, kNumBands> a {};
        a.fill (v);
        return a;
    }
};
} // namespace velqor
