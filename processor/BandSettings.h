#pragma once

#include <array>
#include <cmath>

namespace velqor
{
// One band of the equaliser as a plain value record. A std::array of twelve is a band snapshot,
// the unit exchanged by the processor, the engine, the presets and the editor.

inline constexpr int kNumBands = 12;

enum class FilterShape : int { Bell, LowShelf, HighShelf, LowCut, HighCut, Notch, BandPass, TiltShelf };
enum class StereoPlacement : int { Stereo, Mid, Side, Left, Right };
// What a dynamic band's detector listens to: the input around the band, the whole input, or the
// side-chain input (which falls back to the band's own range while no side-chain is connected).
enum class DynamicSource : int { OwnRange, WholeInput, SideChain };

inline constexpr int kNumShapes = 8;
inline constexpr int kNumPlacements = 5;
inline constexpr int kNumDynamicSources = 3;
inline constexpr std::array<int, 6> kSlopeChoicesDbPerOct { 6, 12, 18, 24, 36, 48 };

// The ranges of a band's values, as the host parameters declare them; gains run from -kMaxGainDb
// to +kMaxGainDb. The graph's frequency axis spans the same range.
inline constexpr double kMinFrequencyHz = 20.0, kMaxFrequencyHz = 20000.0;
inline constexpr double kMaxGainDb = 24.0;
inline constexpr double kMinQ = 0.1, kMaxQ = 40.0;

// The ranges of the dynamic part, as the host parameters declare them.
inline constexpr double kMinThresholdDb = -80.0, kMaxThresholdDb = 0.0;
inline constexpr double kMaxDynamicRangeDb = 24.0;
inline constexpr double kMinAttackMs = 0.5, kMaxAttackMs = 500.0;
inline constexpr double kMinReleaseMs = 5.0, kMaxReleaseMs = 5000.0;

// A band's dynamic part: while the detected level is above the threshold, the band's gain moves
// from its set gain towards set gain + range. Off by default; only shapes with a gain use it.
struct DynamicSettings
{
    bool on = false;
    double thresholdDb = -30.0;
    double rangeDb = -6.0;
    double attackMs = 10.0;
    double releaseMs = 150.0;
    DynamicSource source = DynamicSource::OwnRange;

    bool operator== (const DynamicSettings& o) const noexcept
    {
        return on == o.on && thresholdDb == o.thresholdDb && rangeDb == o.rangeDb && attackMs == o.attackMs
            && releaseMs == o.releaseMs && source == o.source;
    }
    bool operator!= (const DynamicSettings& o) const noexcept { return ! operator== (o); }
};

struct BandSettings
{
    double freq = 1000.0;
    double gain = 0.0;
    double q = 0.707;
    bool on = true;
    bool used = true;
    FilterShape type = FilterShape::Bell;
    int slopeDbPerOct = 12;
    StereoPlacement place = StereoPlacement::Stereo;
    DynamicSettings dynamic {};
};

using BandSnapshot = std::array<BandSettings, kNumBands>;

// A band in use and on.
inline BandSettings makeBand (FilterShape shape, double freq, double gain, double q, int slopeDbPerOct = 12,
                              StereoPlacement place = StereoPlacement::Stereo) noexcept
{
    return { freq, gain, q, true, true, shape, slopeDbPerOct, place };
}

// Whether two bands are the same settings: every field equal, a NaN equal to a NaN (an exact
// compare would see a host's NaN as a change on every look).
inline bool sameBand (const BandSettings& a, const BandSettings& b) noexcept
{
    const auto sameValue = [] (double x, double y) { return x == y || (std::isnan (x) && std::isnan (y)); };
    return a.used == b.used && a.on == b.on && a.type == b.type && a.slopeDbPerOct == b.slopeDbPerOct
        && a.place == b.place && sameValue (a.freq, b.freq) && sameValue (a.gain, b.gain) && sameValue (a.q, b.q)
        && a.dynamic.on == b.dynamic.on && a.dynamic.source == b.dynamic.source && sameValue (a.dynamic.thresholdDb, b.dynamic.thresholdDb)
        && sameValue (a.dynamic.rangeDb, b.dynamic.rangeDb) && sameValue (a.dynamic.attackMs, b.dynamic.attackMs)
        && sameValue (a.dynamic.releaseMs, b.dynamic.releaseMs);
}

inline bool sameBands (const BandSnapshot& a, const BandSnapshot& b) noexcept
{
    for (size_t i = 0; i < a.size(); ++i)
        if (! sameBand (a[i], b[i]))
            return false;
    return true;
}

inline bool shapeUsesGain (FilterShape shape) noexcept
{
    return shape == FilterShape::Bell || shape == FilterShape::LowShelf || shape == FilterShape::HighShelf || shape == FilterShape::TiltShelf;
}

inline bool shapeUsesSlope (FilterShape shape) noexcept
{
    return shape == FilterShape::LowCut || shape == FilterShape::HighCut;
}

// Whether the band's gain follows its detector: in use, on, dynamic, and of a shape with a gain.
// On other shapes the dynamic settings are kept but do nothing.
inline bool isDynamicActive (const BandSettings& band) noexcept
{
    return band.used && band.on && band.dynamic.on && shapeUsesGain (band.type);
}

// Position of a slope in kSlopeChoicesDbPerOct; an unknown slope maps to the default choice (12 dB/oct).
inline int slopeChoiceIndex (int slopeDbPerOct) noexcept
{
    for (int i = 0; i < static_cast<int> (kSlopeChoicesDbPerOct.size()); ++i)
        if (kSlopeChoicesDbPerOct[static_cast<size_t> (i)] == slopeDbPerOct)
            return i;
    return 1;
}

// The centre frequency of band i in the Flat table: twelve equal logarithmic steps from 30 Hz to 18 kHz.
inline double flatBandFrequency (int band) noexcept
{
    return 30.0 * std::pow (600.0, (band + 0.5) / 12.0);
}

// The Flat band table: every band out of use, on, a 0 dB Bell at its default frequency.
inline BandSnapshot makeFlatBands() noexcept
{
    BandSnapshot bands {};
    for (int i = 0; i < kNumBands; ++i)
    {
        auto& b = bands[static_cast<size_t> (i)];
        b.freq = flatBandFrequency (i);
        b.used = false;
    }
    return bands;
}
} // namespace velqor
