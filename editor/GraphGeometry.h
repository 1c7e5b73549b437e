#pragma once

#include "processor/BandSettings.h"
#include "processor/EditorSettings.h"
#include "processor/FilterDesign.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace velqor
{
// Geometry of the response graph as pure functions of the plot rectangle and the display range:
// frequency and level to pixels and back, node and width-handle positions, grid steps. The x axis
// spans 20 Hz to 20 kHz logarithmically; the y axis is linear in dB with 0 dB in the middle and
// the range's ends 18 px inside the top and bottom edges.
namespace graph
{
inline constexpr double kLowestFrequency = kMinFrequencyHz;
inline constexpr double kHighestFrequency = kMaxFrequencyHz;
inline constexpr double kDecades = 1000.0;      // the axis spans kHighestFrequency / kLowestFrequency
static_assert (kHighestFrequency / kLowestFrequency == kDecades);
inline constexpr float kRangeInset = 18.0f;     // ±range lies this far inside the plot's edges

// Display ranges in dB, chosen by index in the editor's range box.
inline constexpr std::array<double, 5> kDisplayRangesDb { 3.0, 6.0, 12.0, 24.0, 30.0 };
static_assert (kDisplayRangesDb.size() == kMaxDisplayRange + 1);

inline double displayRangeDb (int index) noexcept
{
    return kDisplayRangesDb[static_cast<size_t> (std::clamp (index, 0, static_cast<int> (kDisplayRangesDb.size()) - 1))];
}

// The rate curves and nodes are computed at: the processor's, or 48 kHz before a host prepared it.
inline double graphSampleRate (double processorRate) noexcept
{
    return std::isfinite (processorRate) && processorRate > 0.0 ? processorRate : 48000.0;
}

// The mappings back from pixels divide by the width and by half the height less the inset; a plot
// too small for that has no coordinates, and nothing is drawn or hit in it.
inline bool isUsablePlot (juce::Rectangle<float> plot) noexcept
{
    return std::isfinite (plot.getWidth()) && std::isfinite (plot.getHeight())
        && plot.getWidth() >= 1.0f && plot.getHeight() > 2.0f * kRangeInset;
}

// Half the plot's height less the inset: the pixels between 0 dB and ±range.
inline float levelSpan (juce::Rectangle<float> plot) noexcept
{
    return plot.getHeight() / 2.0f - kRangeInset;
}

inline float xForFrequency (juce::Rectangle<float> plot, double hz) noexcept
{
    const double clamped = std::clamp (hz, kLowestFrequency, kHighestFrequency);
    return plot.getX() + static_cast<float> (plot.getWidth() * std::log (clamped / kLowestFrequency) / std::log (kDecades));
}

// Inverse of xForFrequency inside the plot, pinned to 20 Hz or 20 kHz outside it; 20 Hz in an
// unusable plot.
inline double frequencyForX (juce::Rectangle<float> plot, float x) noexcept
{
    const double t = isUsablePlot (plot) ? std::clamp (static_cast<double> (x - plot.getX()) / plot.getWidth(), 0.0, 1.0) : 0.0;
    return kLowestFrequency * std::pow (kDecades, t);
}

// Not clamped: levels beyond the range lie outside the plot.
inline float yForDb (juce::Rectangle<float> plot, double rangeDb, double db) noexcept
{
    return plot.getCentreY() - static_cast<float> (db / rangeDb) * levelSpan (plot);
}

// Exact inverse of yForDb, also unclamped; 0 dB in an unusable plot.
inline double dbForY (juce::Rectangle<float> plot, double rangeDb, float y) noexcept
{
    if (! isUsablePlot (plot))
        return 0.0;
    return static_cast<double> (plot.getCentreY() - y) / levelSpan (plot) * rangeDb;
}

// Bandwidth in octaves of a band with this Q, and back.
// The analyser's level scale, independent of the display range: -108 dB on the bottom edge,
// -18 dB 10 px below the top, nothing drawn above -12 dB.
inline float spectrumY (juce::Rectangle<float> plot, float db) noexcept
{
    const float level = std::isfinite (db) ? juce::jlimit (-108.0f, -12.0f, db) : -108.0f;
    return plot.getBottom() + (plot.getY() + 10.0f - plot.getBottom()) * (level + 108.0f) / 90.0f;
}

inline double bandwidthFromQ (double q) noexcept
{
    return 2.0 / std::log (2.0) * std::asinh (1.0 / (2.0 * q));
}

inline double qFromBandwidth (double octaves) noexcept
{
    return 1.0 / (2.0 * std::sinh (std::log (2.0) / 2.0 * octaves));
}

// Frequency of a width handle: half the band's bandwidth below (side -1) or above (side +1) it.
inline double widthHandleFrequency (double freq, double q, int side) noexcept
{
    return freq * std::pow (2.0, side * bandwidthFromQ (q) / 2.0);
}

inline bool shapeHasWidthHandles (FilterShape shape) noexcept
{
    return shape == FilterShape::Bell || shape == FilterShape::Notch || shape == FilterShape::BandPass;
}

// The level a band's node is drawn at: the gain of the shapes that have one, the cut's own
// response at its cut-off (kept inside the range, so the node sits on its curve), else 0 dB.
inline double nodeLevelDb (const BandSettings& band, double sampleRate, double rangeDb) noexcept
{
    if (shapeUsesGain (band.type))
        return band.gain;

    if (shapeUsesSlope (band.type))
        return std::clamp (bandMagnitudeDb (designBand (band, sampleRate), band.freq, sampleRate), -rangeDb, rangeDb);

    return 0.0;
}

// A node beyond the display range is pinned this far inside the plot's edge, so that all of it
// shows and it can be grabbed there.
inline constexpr float kPinnedNodeInset = 10.0f;

// The edge a band's node lies beyond and is pinned to: +1 the top, -1 the bottom, 0 neither.
inline int nodePinnedEdge (juce::Rectangle<float> plot, double rangeDb, const BandSettings& band, double sampleRate) noexcept
{
    if (! isUsablePlot (plot))
        return 0;
    const auto y = yForDb (plot, rangeDb, nodeLevelDb (band, sampleRate, rangeDb));
    return y < plot.getY() + kPinnedNodeInset ? 1 : y > plot.getBottom() - kPinnedNodeInset ? -1 : 0;
}

inline juce::Point<float> nodePosition (juce::Rectangle<float> plot, double rangeDb, const BandSettings& band, double sampleRate) noexcept
{
    const auto x = xForFrequency (plot, band.freq);
    switch (nodePinnedEdge (plot, rangeDb, band, sampleRate))
    {
        case 1: return { x, plot.getY() + kPinnedNodeInset };
        case -1: return { x, plot.getBottom() - kPinnedNodeInset };
        default: return { x, yForDb (plot, rangeDb, nodeLevelDb (band, sampleRate, rangeDb)) };
    }
}

// Spacing of the level grid lines for a display range.
inline double gridStepDb (double rangeDb) noexcept
{
    if (rangeDb <= 3.0)  return 1.0;
    if (rangeDb <= 6.0)  return 2.0;
    if (rangeDb <= 12.0) return 3.0;
    if (rangeDb <= 24.0) return 6.0;
    return 10.0;
}

// A band the graph can draw: in use and with finite values (a misbehaving host may send others).
inline bool isDrawableBand (const BandSettings& band) noexcept
{
    return band.used && std::isfinite (band.freq) && std::isfinite (band.gain) && std::isfinite (band.q);
}
} // namespace graph
} // namespace velqor
