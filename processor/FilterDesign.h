#pragma once

#include "processor/BandSettings.h"

#include <array>
#include <complex>

namespace velqor
{
// Filter design: one band's settings become a cascade of at most four second-order sections.
// The engine runs these sections and the graph draws their response, so what is drawn is what is
// heard. Pure functions: no state, no allocation, safe on any thread.

// One second-order section, normalised to a0 = 1:
// H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
struct BiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0;
    double a1 = 0.0, a2 = 0.0;

    // Complex response on the unit circle at frequencyHz.
    std::complex<double> response (double frequencyHz, double sampleRate) const noexcept;
};

struct BandCascade
{
    std::array<BiquadCoefficients, 4> sections {};
    int numSections = 0;
};

BandCascade designBand (const BandSettings& band, double sampleRate) noexcept;

// designBand into an existing cascade: writes its first numSections sections and numSections, and
// leaves the slots past them as they were. Saves clearing a whole cascade where a caller redesigns
// many times a second and reads only the designed sections.
void designBandInto (const BandSettings& band, double sampleRate, BandCascade& cascade) noexcept;
// The one-section shapes (Bell, Low and High Shelf, Notch, Band Pass) in two steps: first the
// bounded settings with the angle whose sine and cosine and the exponent whose exponential the
// design needs, then the arithmetic on those values. A caller that redesigns many bands evaluates
// the functions for all of them together in between; designBandInto uses the standard functions.
struct SectionDesign
{
    FilterShape shape = FilterShape::Bell;
    double omega = 0.0;    // 2 pi f / sample rate, within 0..pi
    double exponent = 0.0; // e^exponent is the amplitude 10^(gain / 40); 0 where the shape has no gain
    double q = 1.0;
};

// Whether the band designs to one section of such a shape; then fills `design`. radiansPerHz is
// 2 pi / sampleRate, worked out once by a caller that redesigns often, which saves a division per band.
bool prepareSectionDesign (const BandSettings& band, double sampleRate, double radiansPerHz, SectionDesign& design) noexcept;

inline double radiansPerHzAt (double sampleRate) noexcept
{
    return 6.283185307179586 / sampleRate;
}

// The section from sin omega, cos omega and e^exponent into cascade.sections[0]; numSections is 1,
// or 0 where the result is not finite.
void finishSectionDesign (const SectionDesign& design, double sine, double cosine, double amplitude, BandCascade& cascade) noexcept;

// What a change of a band's gain alone needs, for bands whose gain moves every sample: the shape
// with the sine and cosine of its frequency and its Q. For the shapes with a gain only.
struct GainDesign
{
    FilterShape shape = FilterShape::Bell;
    double sine = 0.0, cosine = 1.0, q = 1.0;
};

// Fills `design` for a band in use of a shape with a gain; false for anything else.
bool prepareGainDesign (const BandSettings& band, double sampleRate, GainDesign& design) noexcept;

// The sections of the band at gainDb into `cascade`, as designBand would give them for the band
// with that gain: one, or two for a Tilt Shelf.
void finishGainDesign (const GainDesign& design, double gainDb, BandCascade& cascade) noexcept;

BiquadCoefficients designShelf (bool isLowShelf, double freq, double gainDb, double q, double sampleRate) noexcept;
BiquadCoefficients designBandPass (double freq, double q, double sampleRate) noexcept;

// The band's magnitude in dB at a frequency, floored at -180 dB; 0 dB for a cascade without sections.
double bandMagnitudeDb (const BandCascade& cascade, double frequencyHz, double sampleRate) noexcept;

// The longest a band's impulse response keeps ringing: seconds until its slowest section has
// decayed by 60 dB, from the radius of that section's poles. 0 for a cascade without sections;
// infinite for a section that does not decay.
double ringingSeconds (const BandCascade& cascade, double sampleRate) noexcept;

// How long the bands in use keep sounding after the input stops: the slowest band's ringing (a
// dynamic band's also at the far end of its range), bounded at kMaxTailSeconds, and 0 with no
// band in use and on.
inline constexpr double kMaxTailSeconds = 10.0;
double tailSeconds (const BandSnapshot& bands, double sampleRate) noexcept;
} // namespace velqor
