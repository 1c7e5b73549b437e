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
// on the dry input (or the side-chain), the level follows on the dB scale, and the band's gain
// change is designed from scratch at the gain it has reached and run on the band's placement.
// Slow, and obviously in step with the description; the engine must sound the same.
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
        for (size_t j = 0; j < bands.size(); ++j)
        {
            const auto& band = bands[j];
            if (! isDynamicActive (band))
                continue;
            const auto& d = band.dynamic;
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

            const double inputDb = 20.0 * std::log10 (std::max (peak, 1.0e-6));
            const double timeMs = inputDb > level[j] ? d.attackMs : d.releaseMs;
            level[j] += (inputDb - level[j]) * (1.0 - std::exp (-1.0 / (timeMs / 1000.0 * sampleRate)));

            const double x = std::clamp ((level[j] - d.thresholdDb) / 12.0, 0.0, 1.0);
            offset[j] = d.rangeDb * x * x * (3.0 - 2.0 * x);

            auto change = band;
            change.gain = offset[j];
            const auto cascade = designBand (change, sampleRate);
            const auto filter = [&] (int channel, double v)
            {
                for (int s = 0; s < cascade.numSections; ++s)
                    v = run (cascade.sections[static_cast<size_t> (s)], gainState[j][static_cast<size_t> (s)][static_cast<size_t> (channel)], v);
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
    std::array<double, kNumBands> level = filled (-120.0), offset {};

    static std::array<double, kNumBands> filled (double v)
    {
        std::array<double, kNumBands> a {};
        a.fill (v);
        return a;
    }
};
} // namespace velqor
