#pragma once

#include "processor/BandSettings.h"

#include <algorithm>
#include <cmath>

// What an instance shows the others of its spectrum: a magnitude spectrum reduced to a few hundred
// levels on the graph's logarithmic axis, held with rise-at-once, fall-at-a-rate ballistics.
namespace velqor::tracks
{
inline constexpr int kSummaryBins = 256;
// The level a silent or unreadable point reads; far below anything the graph shows.
inline constexpr float kSilenceDb = -140.0f;

// Centre of summary point `index` of `numPoints`, spread evenly in log frequency with the first
// at the axis's lowest frequency and the last at its highest.
inline double summaryFrequencyHz (int index, int numPoints) noexcept
{
    const auto position = numPoints > 1 ? static_cast<double> (index) / (numPoints - 1) : 0.0;
    return kMinFrequencyHz * std::pow (kMaxFrequencyHz / kMinFrequencyHz, position);
}

inline float magnitudeToDb (float magnitude) noexcept
{
    if (! std::isfinite (magnitude) || magnitude <= 0.0f)
        return kSilenceDb;
    return std::max (kSilenceDb, 20.0f * std::log10 (magnitude));
}

// Reduces `numFftBins` linear magnitudes (bin k at k * binWidthHz) to `numPoints` dB levels.
// A point whose band, half a point to either side in log frequency, holds FFT bins takes the
// loudest of them, so that a narrow peak in a wide high band is not averaged away; a point
// narrower than a bin, low down, reads the magnitude interpolated at its centre. A non-finite
// magnitude counts as silence; frequencies past the last bin read silence.
inline void summariseSpectrum (const float* magnitudes, int numFftBins, double binWidthHz,
                               float* outDb, int numPoints) noexcept
{
    if (numPoints <= 0)
        return;
    if (magnitudes == nullptr || numFftBins <= 0 || ! (binWidthHz > 0.0) || ! std::isfinite (binWidthHz))
    {
        std::fill (outDb, outDb + numPoints, kSilenceDb);
        return;
    }

    const auto magnitudeAt = [&] (int bin) {
        const auto value = magnitudes[bin];
        return std::isfinite (value) ? std::abs (value) : 0.0f;
    };
    const auto halfStep = numPoints > 1
                              ? 0.5 * std::log (kMaxFrequencyHz / kMinFrequencyHz) / (numPoints - 1)
                              : 0.0;
    const auto ratio = std::exp (halfStep);

    for (int point = 0; point < numPoints; ++point)
    {
        const auto centre = summaryFrequencyHz (point, numPoints);
        const auto firstBin = static_cast<int> (std::ceil (centre / ratio / binWidthHz));
        const auto lastBin = std::min (numFftBins - 1, static_cast<int> (std::floor (centre * ratio / binWidthHz)));

        float magnitude = 0.0f;
        if (firstBin <= lastBin)
        {
            for (int bin = std::max (0, firstBin); bin <= lastBin; ++bin)
                magnitude = std::max (magnitude, magnitudeAt (bin));
        }
        else
        {
            const auto position = centre / binWidthHz;
            const auto below = static_cast<int> (position);
            if (below + 1 < numFftBins)
            {
                const auto fraction = static_cast<float> (position - below);
                magnitude = magnitudeAt (below) + fraction * (magnitudeAt (below + 1) - magnitudeAt (below));
            }
            else if (below < numFftBins)
            {
                magnitude = magnitudeAt (below);
            }
        }
        outDb[point] = magnitudeToDb (magnitude);
    }
}

// Each held value jumps up to its incoming value at once and otherwise falls by fallPerSecond
// times the seconds since the last call, never below the incoming value. A non-finite incoming
// value counts as `floor`, and so does a non-finite held one. Serves the published levels (dB) and
// the masking view's strengths alike.
inline void riseAtOnceFallSlowly (float* held, const float* incoming, int count, float fallPerSecond,
                                  float seconds, float floor) noexcept
{
    const auto fall = std::isfinite (fallPerSecond * seconds) ? std::max (0.0f, fallPerSecond * seconds) : 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const auto target = std::isfinite (incoming[i]) ? incoming[i] : floor;
        const auto previous = std::isfinite (held[i]) ? held[i] : floor;
        held[i] = std::max (target, previous - fall);
    }
}
} // namespace velqor::tracks
