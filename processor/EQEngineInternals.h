#pragma once

// What EQEngine's source files share: the levels at which fades count as done, the smoothing
// steps, and the per-band arithmetic of both the per-sample path and the settled run. Only those
// files include it.

#include "processor/EQEngine.h"

#include <algorithm>
#include <cmath>

namespace velqor
{
namespace engine
{
inline constexpr double kSilentMix = 0.000001;   // at or below, a band's filters do not run
inline constexpr double kRemovedMix = 0.0001;    // below, a removed band leaves use and a new band may take its slot
inline constexpr double kRestructureMix = 0.001; // below, a pending change of shape, slope or placement is installed
inline constexpr double kSettledTolerance = 1e-12;

inline double gainFromDb (double db) noexcept
{
    return std::pow (10.0, std::clamp (db, -kMaxGainDb, kMaxGainDb) / 20.0);
}

inline bool hasSettled (double value, double target) noexcept
{
    return std::abs (target - value) <= kSettledTolerance * std::max (1.0, std::abs (target));
}

// One step of a one-pole smoother. A value that has come within the tolerance of its target rests
// on it, so the engine can tell a finished fade from a running one.
inline double rampTowards (double value, double target, double coefficient) noexcept
{
    const double next = value + (target - value) * coefficient;
    return hasSettled (next, target) ? target : next;
}

inline bool isStructuralChange (const BandSettings& a, const BandSettings& b) noexcept
{
    return a.type != b.type || a.slopeDbPerOct != b.slopeDbPerOct || a.place != b.place;
}

// Whether designBand gives the same cascade for both settings (on and placement do not enter the design).
inline bool designsAlike (const BandSettings& a, const BandSettings& b) noexcept
{
    if (! a.used && ! b.used)
        return true;
    return a.used == b.used && a.type == b.type && a.slopeDbPerOct == b.slopeDbPerOct
        && a.freq == b.freq && a.gain == b.gain && a.q == b.q;
}

// A non-finite frequency, gain or Q from a misbehaving host would poison the glide for ever; such a
// value keeps the previous one instead.
inline BandSettings withFiniteValues (BandSettings band, const BandSettings& previous) noexcept
{
    if (! std::isfinite (band.freq))
        band.freq = previous.freq;
    if (! std::isfinite (band.gain))
        band.gain = previous.gain;
    if (! std::isfinite (band.q))
        band.q = previous.q;
    return band;
}

inline double runChain (EQEngine::Chain& chain, int count, double x) noexcept
{
    for (int s = 0; s < count; ++s)
        x = chain[static_cast<size_t> (s)].process (x);
    return x;
}

// A band placed anywhere but on both channels filters one signal taken out of the stereo frame
// and put back: the left or mid signal through its first chain, the right or side through its second.
inline int chainOf (StereoPlacement place) noexcept
{
    return place == StereoPlacement::Side || place == StereoPlacement::Right ? 1 : 0;
}

inline double signalOf (StereoPlacement place, double left, double right) noexcept
{
    switch (place)
    {
        case StereoPlacement::Mid: return (left + right) * 0.5;
        case StereoPlacement::Side: return (left - right) * 0.5;
        case StereoPlacement::Right: return right;
        default: return left;
    }
}

inline void putBack (StereoPlacement place, double filtered, double& left, double& right) noexcept
{
    if (place == StereoPlacement::Mid || place == StereoPlacement::Side)
    {
        const double other = place == StereoPlacement::Mid ? (left - right) * 0.5 : (left + right) * 0.5;
        const double mid = place == StereoPlacement::Mid ? filtered : other;
        const double side = place == StereoPlacement::Mid ? other : filtered;
        left = mid + side;
        right = mid - side;
    }
    else if (place == StereoPlacement::Right)
    {
        right = filtered;
    }
    else
    {
        left = filtered;
    }
}

inline bool isValidPlacement (StereoPlacement place) noexcept
{
    return place >= StereoPlacement::Stereo && place <= StereoPlacement::Right;
}

// Runs one band on its part of the stereo image. `filter (chain, x)` runs the band's sections of
// one chain; `blend (dry, wet)` mixes the result in at the band's level. A mono buffer hears every
// band on its one channel.
template <typename Filter, typename Blend>
inline void placeBand (StereoPlacement place, bool stereo, double& left, double& right, Filter&& filter, Blend&& blend) noexcept
{
    if (! stereo)
    {
        left = blend (left, filter (0, left));
    }
    else if (place == StereoPlacement::Stereo)
    {
        left = blend (left, filter (0, left));
        right = blend (right, filter (1, right));
    }
    else if (isValidPlacement (place))
    {
        const double x = signalOf (place, left, right);
        putBack (place, blend (x, filter (chainOf (place), x)), left, right);
    }
}

inline double glideCoefficientFor (double sampleRate) noexcept
{
    return 1.0 - std::exp (-EQEngine::kSmoothingInterval / (0.025 * sampleRate));
}
} // namespace engine
} // namespace velqor
