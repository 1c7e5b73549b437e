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
// in between along a curve with no corner at either end. For a double or a vector of them alike,
// free of branches, so that a control step runs over bands side by side; NaN counts as below.
template <typename Value>
inline Value kneePosition (Value levelDb, Value thresholdDb) noexcept
{
    const Value zero {}, one = zero + 1.0;
    Value x = (levelDb - thresholdDb) * (1.0 / kKneeDb);
    x = x > zero ? x : zero;
    x = x < one ? x : one;
    return x * x * (3.0 - 2.0 * x);
}

// How far from its set gain the band is at a detected level.
template <typename Value>
inline Value gainOffsetDb (Value levelDb, Value thresholdDb, Value rangeDb) noexcept
{
    return rangeDb * kneePosition (levelDb, thresholdDb);
}

// The level follows, and the band's gain is designed, once every this many samples; in between
// the gain section's coefficients move in equal steps from one design to the next, so the gain
// still changes on every sample. A control step every 1/6 ms is far quicker than the fastest attack.
inline constexpr int kControlInterval = 8;

// The coefficient of a one-pole follower whose time constant is timeMs, for steps of `samples`.
inline double followerCoefficient (double timeMs, double sampleRate, int samples = kControlInterval) noexcept
{
    return 1.0 - std::exp (-1000.0 * samples / (std::max (timeMs, 0.01) * sampleRate));
}

// Two values side by side, as one SSE2 register holds them.
typedef double Pair __attribute__ ((vector_size (16)));
typedef long long PairBits __attribute__ ((vector_size (16)));

// Powers on the dB scale, never below silence nor above +200 dB; within 1e-5 dB of
// 10 log10 (power). Worked out from the binary exponent and a short series for the mantissa, two
// at a time, since the detectors need it for every band many thousand times a second.
inline Pair powerDb (Pair power) noexcept
{
    const PairBits quiet = ! (power > 1.0e-12); // NaN too
    power = quiet ? Pair { 1.0, 1.0 } : power;
    power = power > 1.0e20 ? Pair { 1.0e20, 1.0e20 } : power;

    const auto bits = reinterpret_cast<PairBits> (power);
    const PairBits biased = (bits >> 52) & 0x7ff;
    // The biased exponent as a double: its bits under those of 2^52, less 2^52 (and the bias).
    Pair exponent = reinterpret_cast<Pair> (biased | 0x4330000000000000LL) - (4503599627370496.0 + 1023.0);
    Pair mantissa = reinterpret_cast<Pair> ((bits & 0x000fffffffffffffLL) | 0x3ff0000000000000LL);
    const PairBits high = mantissa > 1.4142135623730951; // centred on 1, where the series converges fastest
    mantissa = high ? mantissa * 0.5 : mantissa;
    exponent = high ? exponent + 1.0 : exponent;

    // ln m = 2 (t + t^3/3 + t^5/5 + ...), t = (m - 1) / (m + 1), |t| < 0.172
    const Pair t = (mantissa - 1.0) / (mantissa + 1.0);
    const Pair t2 = t * t;
    const Pair lnMantissa = 2.0 * t * (1.0 + t2 * (1.0 / 3.0 + t2 * (1.0 / 5.0 + t2 * (1.0 / 7.0 + t2 * (1.0 / 9.0)))));
    constexpr double dbPerLn = 4.342944819032518;      // 10 / ln 10
    constexpr double dbPerOctave = 3.0102999566398120; // 10 log10 2
    const Pair db = exponent * dbPerOctave + lnMantissa * dbPerLn;
    return quiet ? Pair { kSilenceDb, kSilenceDb } : db;
}

inline double powerDb (double power) noexcept
{
    return powerDb (Pair { power, power })[0];
}

// One control step of the level follower on the dB scale: rising with the attack's coefficient, falling
// with the release's. For a double or a vector of them alike.
template <typename Value>
inline Value followLevel (Value levelDb, Value inputDb, Value attack, Value release) noexcept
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
