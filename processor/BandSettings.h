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

inline constexpr int kNumShapes = 8;
inline constexpr int kNumPlacements = 5;
inline constexpr std::array<int, 6> kSlopeChoicesDbPerOct { 6, 12, 18, 24, 36, 48 };

// The ranges of a band's values, as the host parameters declare them; gains run from -kMaxGainDb
// to +kMaxGainDb. The graph's frequency axis spans the same range.
inline constexpr double kMinFrequencyHz = 20.0, kMaxFrequencyHz = 20000.0;
inline constexpr double kMaxGainDb = 24.0;
inline constexpr double kMinQ = 0.1, kMaxQ = 40.0;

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
        && a.place == b.place && sameValue (a.freq, b.freq) && sameValue (a.gain, b.gain) && sameValue (a.q, b.q);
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
