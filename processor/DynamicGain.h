#pragma once

#include "processor/BandSettings.h"

#include <algorithm>
#include <cmath>

namespace velqor
{
// The arithmetic of a dynamic band: what its detector hears, how the detected level follows the
// input, and how far the level moves the band's gain. Pure functions, shared by the engine, the
// window and the tests' reference model.
namespace dynamics
{
// The band starts to move at the threshold and reaches its full range this far above it. A fixed
// knee keeps the band to five controls; 12 dB is wide enough that the range acts like a gentle
// ratio (half the range 6 dB over the threshold) instead of a switch.
inline constexpr double kKneeDb = 12.0;
// The level of silence; the detector never reads lower.
inline constexpr double kSilenceDb = -120.0;

// How far into the knee a level is: 0 at or below the threshold, 1 at kKneeDb above it and beyond,
// in between along a curve with no corner at either end.
inline double kneePosition (double levelDb, double thresholdDb) noexcept
{
    const double x = (levelDb - thresholdDb) / kKneeDb;
    if (! (x > 0.0))
        return 0.0;
    if (x >= 1.0)
        return 1.0;
    return x * x * (3.0 - 2.0 * x);
}

// How far from its set gain the band is at a detected level.
inline double gainOffsetDb (double levelDb, double thresholdDb, double rangeDb) noexcept
{
    return rangeDb * kneePosition (levelDb, thresholdDb);
}

// The per-sample coefficient of a one-pole follower whose time constant is timeMs.
inline double followerCoefficient (double timeMs, double sampleRate) noexcept
{
    return 1.0 - std::exp (-1000.0 / (std::max (timeMs, 0.01) * sampleRate));
}

// A sample's power on the dB scale, never below silence.
inline double powerDb (double power) noexcept
{
    return power > 1.0e-12 ? 10.0 * std::log10 (power) : kSilenceDb;
}

// One step of the level follower on the dB scale: rising with the attack's coefficient, falling
// with the release's.
inline double followLevel (double levelDb, double inputDb, double attack, double release) noexcept
{
    return levelDb + (inputDb - levelDb) * (inputDb > levelDb ? attack : release);
}

// The filter through which a band's detector hears its own range: a band-pass around a Bell, the
// shelf's side of its corner for a shelf, the raised (high) side for a Tilt Shelf. Designed as a
// band of its own, one section.
inline BandSettings detectorBand (const BandSettings& band) noexcept
{
    switch (band.type)
    {
        case FilterShape::Bell: return makeBand (FilterShape::BandPass, band.freq, 0.0, band.q);
        case FilterShape::LowShelf: return makeBand (FilterShape::HighCut, band.freq, 0.0, 0.707, 12);
        default: return makeBand (FilterShape::LowCut, band.freq, 0.0, 0.707, 12);
    }
}

// The dynamic settings limited to their ranges; a NaN takes the default.
inline DynamicSettings bounded (DynamicSettings s) noexcept
{
    const DynamicSettings defaults;
    const auto limit = [] (double v, double lo, double hi, double fallback) { return std::isnan (v) ? fallback : std::clamp (v, lo, hi); };
    s.thresholdDb = limit (s.thresholdDb, kMinThresholdDb, kMaxThresholdDb, defaults.thresholdDb);
    s.rangeDb = limit (s.rangeDb, -kMaxDynamicRangeDb, kMaxDynamicRangeDb, defaults.rangeDb);
    s.attackMs = limit (s.attackMs, kMinAttackMs, kMaxAttackMs, defaults.attackMs);
    s.releaseMs = limit (s.releaseMs, kMinReleaseMs, kMaxReleaseMs, defaults.releaseMs);
    if (static_cast<int> (s.source) < 0 || static_cast<int> (s.source) >= kNumDynamicSources)
        s.source = defaults.source;
    return s;
}
} // namespace dynamics
} // namespace velqor
