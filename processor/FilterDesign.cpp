#include "processor/FilterDesign.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velqor
{
namespace
{
constexpr double pi = 3.141592653589793;
constexpr double twoPi = 6.283185307179586;

// Keeps the design away from DC and from the Nyquist frequency, where the bilinear transform
// cramps every shape into nothing.
double boundFrequency (double freq, double sampleRate) noexcept
{
    const double highest = 0.45 * sampleRate;
    if (freq > highest)
        return highest;
    if (freq < 10.0)
        return 10.0;
    return freq;
}

// One test for all five: a NaN or infinity in any of them leaves the sum not finite. (A sum that
// overflows from finite values would need coefficients near 1e308, which no sound design has.)
bool isFinite (const BiquadCoefficients& c) noexcept
{
    return std::isfinite (c.b0 + c.b1 + c.b2 + c.a1 + c.a2);
}

// A section that would turn audio into NaN (NaN arguments or a sample rate that is not positive)
// is replaced by the identity, so a bad value can never poison the running filter state.
BiquadCoefficients finiteOrIdentity (const BiquadCoefficients& c) noexcept
{
    return isFinite (c) ? c : BiquadCoefficients {};
}

BiquadCoefficients normalised (double b0, double b1, double b2, double a0, double a1, double a2) noexcept
{
    // One division instead of five: the engine redesigns every band many times a second while gliding.
    const double scale = 1.0 / a0;
    return { b0 * scale, b1 * scale, b2 * scale, a1 * scale, a2 * scale };
}

constexpr double ln10Over40 = 2.302585092994046 / 40.0; // 10^(gainDb / 40) = e^(gainDb * ln10Over40)

// The one-section shapes from sin omega, cos omega and the amplitude a = 10^(gainDb / 40).

BiquadCoefficients bellFrom (double sine, double cosine, double a, double q) noexcept
{
    // The peaking filter normalised by a0 = 1 + alpha / A with alpha = sin omega / 2Q, every term
    // multiplied by 2QA so that one division serves all coefficients.
    const double twoQ = 2.0 * q;
    const double twoQA = twoQ * a;
    const double inverse = 1.0 / (twoQA + sine);
    const double a1 = -2.0 * cosine * twoQA * inverse;
    return { (twoQ + sine * a) * a * inverse, a1, (twoQ - sine * a) * a * inverse, a1, (twoQA - sine) * inverse };
}

BiquadCoefficients notchFrom (double sine, double cosine, double q) noexcept
{
    const double alpha = sine / (2.0 * q);
    return normalised (1.0, -2.0 * cosine, 1.0, 1.0 + alpha, -2.0 * cosine, 1.0 - alpha);
}

BiquadCoefficients bandPassFrom (double sine, double cosine, double q) noexcept
{
    const double alpha = sine / (2.0 * q);
    return finiteOrIdentity (normalised (alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * cosine, 1.0 - alpha));
}

BiquadCoefficients shelfFrom (bool isLowShelf, double sine, double c, double a, double q) noexcept
{
    const double beta = 2.0 * std::sqrt (a) * sine / (2.0 * q);

    // The high shelf is the low shelf mirrored in frequency: the sign of every cosine term flips.
    const double s = isLowShelf ? 1.0 : -1.0;
    return finiteOrIdentity (normalised (a * ((a + 1.0) - s * (a - 1.0) * c + beta),
                                         s * 2.0 * a * ((a - 1.0) - s * (a + 1.0) * c),
                                         a * ((a + 1.0) - s * (a - 1.0) * c - beta),
                                         (a + 1.0) + s * (a - 1.0) * c + beta,
                                         -s * 2.0 * ((a - 1.0) + s * (a + 1.0) * c),
                                         (a + 1.0) + s * (a - 1.0) * c - beta));
}

// A band not in use, of an unknown shape, or with a NaN setting (NaN slips through every bound) is
// left flat rather than half designed.
bool designsNothing (const BandSettings& band) noexcept
{
    return ! band.used || static_cast<int> (band.type) < 0 || static_cast<int> (band.type) >= kNumShapes
        || std::isnan (band.freq) || std::isnan (band.gain) || std::isnan (band.q);
}

bool usesAmplitude (FilterShape shape) noexcept
{
    return shape == FilterShape::Bell || shape == FilterShape::LowShelf || shape == FilterShape::HighShelf;
}

// Butterworth high-pass (low cut) or low-pass (high cut) of order slope/6, with the band's Q
// scaling the resonance of the last, sharpest section.
void designCut (bool isLowCut, int slopeDbPerOct, double freq, double q, double sampleRate, BandCascade& cascade) noexcept
{
    const int order = std::clamp (slopeDbPerOct / 6, 1, 8);
    const bool odd = (order % 2) != 0;
    const int pairs = order / 2;

    if (odd)
    {
        const double warped = std::tan (pi * freq / sampleRate);
        auto& first = cascade.sections[0];
        first.b0 = isLowCut ? 1.0 / (warped + 1.0) : warped / (warped + 1.0);
        first.b1 = isLowCut ? -1.0 / (warped + 1.0) : warped / (warped + 1.0);
        first.b2 = 0.0;
        first.a1 = (warped - 1.0) / (warped + 1.0);
        first.a2 = 0.0;
    }

    const double omega = twoPi * freq / sampleRate;
    const double cosine = std::cos (omega);
    const double sine = std::sin (omega);
    const int firstPair = odd ? 1 : 0;

    for (int k = 0; k < pairs; ++k)
    {
        const double theta = odd ? pi * (k + 1) / order : pi * (2 * k + 1) / (2.0 * order);
        double sectionQ = 1.0 / (2.0 * std::cos (theta));
        if (k == pairs - 1)
            sectionQ = std::min (10.0, sectionQ * q / std::sqrt (0.5));

        const double alpha = sine / (2.0 * sectionQ);
        const double b0 = isLowCut ? (1.0 + cosine) / 2.0 : (1.0 - cosine) / 2.0;
        const double b1 = isLowCut ? -(1.0 + cosine) : (1.0 - cosine);
        cascade.sections[static_cast<size_t> (firstPair + k)] =
            normalised (b0, b1, b0, 1.0 + alpha, -2.0 * cosine, 1.0 - alpha);
    }

    cascade.numSections = firstPair + pairs;
}
} // namespace

std::complex<double> BiquadCoefficients::response (double frequencyHz, double sampleRate) const noexcept
{
    const double phi = -twoPi * frequencyHz / sampleRate;
    const std::complex<double> z1 { std::cos (phi), std::sin (phi) };
    const std::complex<double> z2 = z1 * z1;
    return (b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2);
}

bool prepareSectionDesign (const BandSettings& band, double sampleRate, double radiansPerHz, SectionDesign& design) noexcept
{
    if (designsNothing (band))
        return false;

    const auto shape = band.type;
    if (shape == FilterShape::LowCut || shape == FilterShape::HighCut || shape == FilterShape::TiltShelf)
        return false;

    design.shape = shape;
    design.omega = boundFrequency (band.freq, sampleRate) * radiansPerHz;
    design.exponent = usesAmplitude (shape) ? std::clamp (band.gain, -30.0, 30.0) * ln10Over40 : 0.0;
    design.q = std::clamp (band.q, 0.05, 50.0);
    return true;
}

void finishSectionDesign (const SectionDesign& design, double sine, double cosine, double amplitude, BandCascade& cascade) noexcept
{
    auto& section = cascade.sections[0];
    switch (design.shape)
    {
        case FilterShape::Bell:      section = bellFrom (sine, cosine, amplitude, design.q); break;
        case FilterShape::LowShelf:  section = shelfFrom (true, sine, cosine, amplitude, design.q); break;
        case FilterShape::HighShelf: section = shelfFrom (false, sine, cosine, amplitude, design.q); break;
        case FilterShape::Notch:     section = notchFrom (sine, cosine, design.q); break;
        case FilterShape::BandPass:  section = bandPassFrom (sine, cosine, design.q); break;
        case FilterShape::LowCut:
        case FilterShape::HighCut:
        case FilterShape::TiltShelf: section = {}; break;
    }
    cascade.numSections = isFinite (section) ? 1 : 0;
}

void designBandInto (const BandSettings& band, double sampleRate, BandCascade& cascade) noexcept
{
    SectionDesign design;
    if (prepareSectionDesign (band, sampleRate, radiansPerHzAt (sampleRate), design))
    {
        const double amplitude = usesAmplitude (design.shape) ? std::exp (design.exponent) : 1.0;
        finishSectionDesign (design, std::sin (design.omega), std::cos (design.omega), amplitude, cascade);
        return;
    }

    cascade.numSections = 0;
    if (designsNothing (band))
        return;

    const double f = boundFrequency (band.freq, sampleRate);
    const double g = std::clamp (band.gain, -30.0, 30.0);
    const double q = std::clamp (band.q, 0.05, 50.0);

    switch (band.type)
    {
        case FilterShape::LowCut:  designCut (true, band.slopeDbPerOct, f, q, sampleRate, cascade); break;
        case FilterShape::HighCut: designCut (false, band.slopeDbPerOct, f, q, sampleRate, cascade); break;
        case FilterShape::TiltShelf:
            cascade.sections[0] = designShelf (true, f, -g / 2.0, q, sampleRate);
            cascade.sections[1] = designShelf (false, f, g / 2.0, q, sampleRate);
            cascade.numSections = 2;
            break;
        default: break;
    }

    for (int i = 0; i < cascade.numSections; ++i)
        if (! isFinite (cascade.sections[static_cast<size_t> (i)]))
            cascade.numSections = 0;
}

BandCascade designBand (const BandSettings& band, double sampleRate) noexcept
{
    BandCascade cascade;
    designBandInto (band, sampleRate, cascade);
    return cascade.numSections > 0 ? cascade : BandCascade {};
}

bool prepareGainDesign (const BandSettings& band, double sampleRate, GainDesign& design) noexcept
{
    if (designsNothing (band) || ! shapeUsesGain (band.type))
        return false;

    const double omega = twoPi * boundFrequency (band.freq, sampleRate) / sampleRate;
    design = { band.type, std::sin (omega), std::cos (omega), std::clamp (band.q, 0.05, 50.0) };
    return true;
}

void finishGainDesign (const GainDesign& design, double gainDb, BandCascade& cascade) noexcept
{
    const double g = std::clamp (gainDb, -30.0, 30.0);
    if (design.shape == FilterShape::TiltShelf)
    {
        // Half the gain each way: the low side's amplitude is the inverse of the high side's.
        const double a = std::exp (g / 2.0 * ln10Over40);
        cascade.sections[0] = shelfFrom (true, design.sine, design.cosine, 1.0 / a, design.q);
        cascade.sections[1] = shelfFrom (false, design.sine, design.cosine, a, design.q);
        cascade.numSections = isFinite (cascade.sections[0]) && isFinite (cascade.sections[1]) ? 2 : 0;
        return;
    }

    SectionDesign section;
    section.shape = design.shape;
    section.q = design.q;
    finishSectionDesign (section, design.sine, design.cosine, std::exp (g * ln10Over40), cascade);
}

BiquadCoefficients designShelf (bool isLowShelf, double freq, double gainDb, double q, double sampleRate) noexcept
{
    const double omega = twoPi * boundFrequency (freq, sampleRate) / sampleRate;
    return shelfFrom (isLowShelf, std::sin (omega), std::cos (omega), std::exp (gainDb * ln10Over40), q);
}

BiquadCoefficients designBandPass (double freq, double q, double sampleRate) noexcept
{
    const double omega = twoPi * boundFrequency (freq, sampleRate) / sampleRate;
    return bandPassFrom (std::sin (omega), std::cos (omega), q);
}

double bandMagnitudeDb (const BandCascade& cascade, double frequencyHz, double sampleRate) noexcept
{
    double product = 1.0;
    for (int i = 0; i < cascade.numSections; ++i)
        product *= std::abs (cascade.sections[static_cast<size_t> (i)].response (frequencyHz, sampleRate));
    return 20.0 * std::log10 (std::max (product, 1.0e-9));
}

double ringingSeconds (const BandCascade& cascade, double sampleRate) noexcept
{
    // The poles of each section are the roots of z^2 + a1 z + a2.
    double radius = 0.0;
    for (int s = 0; s < cascade.numSections; ++s)
    {
        const auto& c = cascade.sections[static_cast<size_t> (s)];
        const double discriminant = c.a1 * c.a1 - 4.0 * c.a2;
        const double sectionRadius = discriminant < 0.0
                                       ? std::sqrt (c.a2)
                                       : 0.5 * (std::abs (c.a1) + std::sqrt (discriminant));
        radius = std::max (radius, sectionRadius);
    }

    if (! (radius > 0.0))
        return 0.0;
    if (radius >= 1.0)
        return std::numeric_limits<double>::infinity();
    return std::log (1000.0) / -std::log (radius) / sampleRate;
}

double tailSeconds (const BandSnapshot& bands, double sampleRate) noexcept
{
    double tail = 0.0;
    for (const auto& band : bands)
    {
        if (! (band.used && band.on))
            continue;
        tail = std::max (tail, ringingSeconds (designBand (band, sampleRate), sampleRate));
        if (isDynamicActive (band))
        {
            // A dynamic band's gain section at the far end of its range may ring longer still.
            auto moved = band;
            moved.gain = std::isnan (band.dynamic.rangeDb) ? 0.0 : std::clamp (band.dynamic.rangeDb, -kMaxDynamicRangeDb, kMaxDynamicRangeDb);
            tail = std::max (tail, ringingSeconds (designBand (moved, sampleRate), sampleRate));
        }
    }
    return std::min (tail, kMaxTailSeconds);
}
} // namespace velqor
