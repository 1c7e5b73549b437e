#pragma once

#include "editor/GraphGeometry.h"
#include "editor/ValueText.h"
#include "processor/BandSettings.h"

#include <algorithm>
#include <cmath>

namespace velqor
{
// The arithmetic of editing a band with the mouse, apart from the pixels. Pure functions.

// Edits are clamped to the band parameters' ranges (BandSettings.h) before they are written.

// Q from a width handle at pointerHz of a band at bandHz: the handle sits half the bandwidth away
// from the centre. Below 0.02 octaves the bandwidth stops shrinking, so a handle dragged onto the
// node gives the narrowest Q rather than an infinite one.
inline double widthDragQ (double pointerHz, double bandHz) noexcept
{
    const auto bw = 2.0 * std::abs (std::log2 (pointerHz / bandHz));
    return std::clamp (graph::qFromBandwidth (std::max (bw, 0.02)), kMinQ, kMaxQ);
}

// Q after one wheel movement: up narrows, down widens, ten times more gently in fine mode.
inline double wheelQ (double q, double deltaY, bool fine) noexcept
{
    return std::clamp (q * std::exp (deltaY * (fine ? 0.3 : 3.0)), kMinQ, kMaxQ);
}

// The shape and Q a double-click adds at a frequency: cuts near the ends of the range, a Bell between.
struct NewBandKind
{
    FilterShape shape;
    double q;
};

inline NewBandKind newBandKindAt (double hz) noexcept
{
    if (hz < 40.0)
        return { FilterShape::LowCut, 0.707 };
    if (hz > 14000.0)
        return { FilterShape::HighCut, 0.707 };
    return { FilterShape::Bell, 1.0 };
}

// The lines of a band's information box: frequency and note, gain where the shape has one, slope
// and Q (a 6 dB/oct cut has no Q), and the placement unless it is Stereo.
inline juce::StringArray hoverInfoLines (const BandSettings& band, const juce::StringArray& placementNames)
{
    const juce::String gap ("   ");

    juce::StringArray lines;
    lines.add (formatFrequency (band.freq) + gap + noteName (band.freq));

    if (shapeUsesGain (band.type))
        lines.add (formatGain (band.gain));

    const auto q = "Q " + formatQ (band.q);
    if (shapeUsesSlope (band.type))
        lines.add (juce::String (band.slopeDbPerOct) + " dB/oct" + (band.slopeDbPerOct >= 12 ? gap + q : juce::String()));
    else
        lines.add (q);

    if (band.place != StereoPlacement::Stereo)
        lines.add (placementNames[static_cast<int> (band.place)]);
    return lines;
}
} // namespace velqor
