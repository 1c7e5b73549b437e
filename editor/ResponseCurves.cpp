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
    return std::max (2, static_cast<int> (plot.getWidth()) + 1);
}

double evaluationFrequency (juce::Rectangle<float> plot, int column, double sampleRate) noexcept
{
    const double t = std::clamp (column / static_cast<double> (plot.getWidth()), 0.0, 1.0);
    return std::min (0.499 * sampleRate, kLowestFrequency * std::pow (kDecades, t));
}

void computeResponseCurves (const BandSnapshot& bands, juce::Rectangle<float> plot, double sampleRate, ResponseCurves& curves)
{
    const int n = numCurvePoints (plot);
    const auto size = static_cast<size_t> (n);

    curves.frequencies.resize (size);
    for (int j = 0; j < n; ++j)
        curves.frequencies[static_cast<size_t> (j)] = evaluationFrequency (plot, j, sampleRate);

    curves.solidSumDb.assign (size, 0.0);
    curves.dashedSumDb.assign (size, 0.0);
    curves.hasSideOrRightBand = false;

    for (size_t b = 0; b < bands.size(); ++b)
    {
        const auto& band = bands[b];
        auto& levels = curves.bandDb[b];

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
            offsetBandLevels (band, band.dynamic.rangeDb, curves.frequencies, sampleRate, levels, curves.rangeDb[b]);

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

void offsetBandLevels (const BandSettings& band, double offsetDb, const std::vector<double>& frequencies, double sampleRate,
                       const std::vector<double>& setLevels, std::vector<double>& levels)
{
    auto moved = band;
    moved.gain = offsetDb;
    const auto section = designBand (moved, sampleRate);
    levels.resize (setLevels.size());
    for (size_t j = 0; j < setLevels.size() && j < frequencies.size(); ++j)
        levels[j] = setLevels[j] + bandMagnitudeDb (section, frequencies[j], sampleRate);
}
} // namespace graph
} // namespace velqor
