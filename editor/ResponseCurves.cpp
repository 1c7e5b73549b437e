/*
 * Evaluates the bands' filter designs at one log-spaced frequency per pixel column, giving
 * per-band dB curves and two dB sums. Levels add in dB, so a sum is the product of its bands'
 * magnitudes. The cached cosines filled here let offsetBandLevels evaluate sections without a full
 * magnitude call per column.
 */
#include "editor/ResponseCurves.h"

#include "editor/GraphGeometry.h"

#include <algorithm>
#include <cmath>

namespace velqor
{
namespace graph
{
namespace
{
// Stereo feeds both sums; Mid and Left only the solid one, Side and Right only the dashed.
bool feedsSolidSum (StereoPlacement place) noexcept
{
    return place == StereoPlacement::Stereo || place == StereoPlacement::Mid || place == StereoPlacement::Left;
}

bool feedsDashedSum (StereoPlacement place) noexcept
{
    return place == StereoPlacement::Stereo || place == StereoPlacement::Side || place == StereoPlacement::Right;
}
} // namespace

int numCurvePoints (juce::Rectangle<float> plot) noexcept
{
    // A plot 300 pixels wide gives 301 points; a zero-width plot still gets 2.
    return std::max (2, static_cast<int> (plot.getWidth()) + 1);
}

double evaluationFrequency (juce::Rectangle<float> plot, int column, double sampleRate) noexcept
{
    const double t = std::clamp (column / static_cast<double> (plot.getWidth()), 0.0, 1.0);
    // Column 0 sits at kLowestFrequency, the last at kLowestFrequency × kDecades; at 44.1 kHz the
    // cap is 0.499 × 44100 = 22005.9 Hz.
    return std::min (0.499 * sampleRate, kLowestFrequency * std::pow (kDecades, t));
}

void computeResponseCurves (const BandSnapshot& bands, juce::Rectangle<float> plot, double sampleRate, ResponseCurves& curves)
{
    const int n = numCurvePoints (plot);
    const auto size = static_cast<size_t> (n);

    curves.frequencies.resize (size);
    curves.cosines.resize (size);
    curves.doubleCosines.resize (size);
    for (size_t j = 0; j < size; ++j)
    {
        curves.frequencies[j] = evaluationFrequency (plot, static_cast<int> (j), sampleRate);
        const double w = radiansPerHzAt (sampleRate) * curves.frequencies[j];
        curves.cosines[j] = std::cos (w);
        curves.doubleCosines[j] = std::cos (2.0 * w);
    }

    curves.solidSumDb.assign (size, 0.0);
    curves.dashedSumDb.assign (size, 0.0);
    curves.hasSideOrRightBand = false;

    for (size_t b = 0; b < bands.size(); ++b)
    {
        const auto& band = bands[b];
        auto& levels = curves.bandDb[b];

        // Cleared for every band each call, so only bands dynamic this time keep a range curve.
        curves.rangeDb[b].clear();
        if (! isDrawableBand (band))
        {
            levels.clear();
            continue;
        }

        if (band.place == StereoPlacement::Side || band.place == StereoPlacement::Right)
            curves.hasSideOrRightBand = true;

        const auto cascade = designBand (band, sampleRate);
        levels.resize (size);
        for (size_t j = 0; j < size; ++j)
            levels[j] = bandMagnitudeDb (cascade, curves.frequencies[j], sampleRate);

        if (isDynamicActive (band) && std::isfinite (band.dynamic.rangeDb))
            offsetBandLevels (band, band.dynamic.rangeDb, curves, sampleRate, levels, curves.rangeDb[b]);

        // A switched-off band keeps its curves but adds nothing to either sum.
        if (! band.on)
            continue;

        if (feedsSolidSum (band.place))
            for (size_t j = 0; j < size; ++j)
                curves.solidSumDb[j] += levels[j];

        if (feedsDashedSum (band.place))
            for (size_t j = 0; j < size; ++j)
                curves.dashedSumDb[j] += levels[j];
    }
}

void offsetBandLevels (const BandSettings& band, double offsetDb, const ResponseCurves& curves, double sampleRate,
                       const std::vector<double>& setLevels, std::vector<double>& levels)
{
    auto moved = band;
    moved.gain = offsetDb;
    const auto cascade = designBand (moved, sampleRate);
    levels.assign (setLevels.begin(), setLevels.end());

    // |H|^2 of a section on the unit circle, from cos w and cos 2w.
    const size_t size = std::min ({ levels.size(), curves.cosines.size(), curves.doubleCosines.size() });
    for (int i = 0; i < cascade.numSections; ++i)
    {
        const auto& c = cascade.sections[static_cast<size_t> (i)];
        // From |b0 + b1 e^-jw + b2 e^-2jw|² = b0² + b1² + b2² + 2(b0 b1 + b1 b2) cos w + 2 b0 b2
        // cos 2w, and likewise for 1 + a1 e^-jw + a2 e^-2jw below.
        const double n0 = c.b0 * c.b0 + c.b1 * c.b1 + c.b2 * c.b2, n1 = 2.0 * (c.b0 * c.b1 + c.b1 * c.b2), n2 = 2.0 * c.b0 * c.b2;
        const double d0 = 1.0 + c.a1 * c.a1 + c.a2 * c.a2, d1 = 2.0 * (c.a1 + c.a1 * c.a2), d2 = 2.0 * c.a2;
        for (size_t j = 0; j < size; ++j)
        {
            const double numerator = n0 + n1 * curves.cosines[j] + n2 * curves.doubleCosines[j];
            const double denominator = d0 + d1 * curves.cosines[j] + d2 * curves.doubleCosines[j];
            // Squared magnitudes take 10 log10, not 20; the 1e-18 floor keeps zero or
            // rounding-negative values out of the log.
            levels[j] += 10.0 * std::log10 (std::max (numerator, 1.0e-18) / std::max (denominator, 1.0e-18));
        }
    }
}
} // namespace graph
} // namespace velqor
