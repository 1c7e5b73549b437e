#include "editor/GraphView.h"

#include "editor/AnalyzerSettings.h"
#include "editor/GraphGeometry.h"
#include "editor/OtherTracks.h"
#include "theme/Fonts.h"
#include "theme/Palette.h"

#include <algorithm>
#include <cmath>

// The graph's layer of other tracks: their spectra as thin lines in their tracks' colours over
// this track's spectrum, the masking view's shading, and the label naming the masking track under
// the pointer.
namespace velqor
{
namespace
{
constexpr int kPoints = tracks::kSummaryBins;
// The shading's steps of strength: neighbouring points on one step are filled as one rectangle.
constexpr int kMaskingSteps = 12;
constexpr float kStrongestMaskingAlpha = 0.34f;

int maskingStep (float strength) noexcept
{
    return strength >= OtherTracks::kShownMaskingBelow ? std::clamp (static_cast<int> (std::ceil (strength * kMaskingSteps)), 1, kMaskingSteps) : 0;
}

// A track whose host gave no colour takes one of the band colours, by its place in the choice.
juce::Colour lineColour (const OtherTracks::Track& track, size_t index)
{
    return track.colour.isTransparent() ? theme::bandColour (static_cast<int> (index) * 5 + 2) : track.colour;
}
} // namespace

void GraphView::drawOtherTracks (juce::Graphics& g)
{
    if (otherTracks == nullptr || ! otherTracks->isComparing())
        return;

    const auto& shown = otherTracks->tracks();
    const auto xOf = [this] (int point) { return xForFrequency (tracks::summaryFrequencyHz (point, kPoints)); };
    const float halfStep = 0.5f * (xOf (1) - xOf (0));

    if (otherTracks->showsMasking())
    {
        for (const auto& track : shown)
        {
            if (! track.live || track.numBins != kPoints)
                continue;
            // Runs of one step of strength are one rectangle over the plot's height.
            int runStart = 0, runStep = 0;
            for (int point = 0; point <= kPoints; ++point)
            {
                const int step = point < kPoints ? maskingStep (track.masking[static_cast<size_t> (point)]) : 0;
                if (step == runStep)
                    continue;
                if (runStep > 0)
                {
                    const float left = xOf (runStart) - halfStep, right = xOf (point - 1) + halfStep;
                    g.setColour (theme::masking.withAlpha (kStrongestMaskingAlpha * static_cast<float> (runStep) / kMaskingSteps));
                    g.fillRect (juce::Rectangle<float> (left, plotArea.getY(), right - left, plotArea.getHeight()));
                }
                runStart = point;
                runStep = step;
            }
        }
    }

    otherTrackLines.resize (shown.size());
    for (size_t t = 0; t < shown.size(); ++t)
    {
        const auto& track = shown[t];
        if (! track.live)
            continue;
        // On the analyser's scale and with its tilt, so that a track as loud as this one draws on
        // this one's spectrum.
        auto& line = otherTrackLines[t];
        line.clear();
        line.preallocateSpace (track.numBins * 3 + 3);
        for (int point = 0; point < track.numBins; ++point)
        {
            const auto hz = tracks::summaryFrequencyHz (point, track.numBins);
            const juce::Point<float> at (xForFrequency (hz), graph::spectrumY (plotArea, track.db[static_cast<size_t> (point)] + analyzer::tiltDb (hz)));
            if (point == 0)
                line.startNewSubPath (at);
            else
                line.lineTo (at);
        }
        g.setColour (lineColour (track, t).withAlpha (0.9f));
        g.strokePath (line, juce::PathStrokeType (1.25f));
    }
}

juce::String GraphView::maskingHoverText() const
{
    if (otherTracks == nullptr || ! otherTracks->isComparing() || ! mouseInside || ! hasUsablePlot() || ! plotArea.contains (lastMousePosition))
        return {};
    const auto spot = otherTracks->maskingAt (frequencyForX (lastMousePosition.x));
    return spot.has_value() ? OtherTracks::describe (*spot) : juce::String();
}

void GraphView::drawMaskingLabel (juce::Graphics& g)
{
    const auto text = maskingHoverText();
    if (text.isEmpty())
        return;

    const auto font = theme::displayFont (13.0f);
    const float width = font.getStringWidthFloat (text) + 20.0f, height = 24.0f;
    auto left = lastMousePosition.x + 14.0f;
    if (left + width > plotArea.getRight() - 4.0f)
        left = lastMousePosition.x - 14.0f - width;
    auto top = lastMousePosition.y + 18.0f;
    if (top + height > plotArea.getBottom() - 4.0f)
        top = lastMousePosition.y - 18.0f - height;

    const juce::Rectangle<float> box (std::max (plotArea.getX() + 4.0f, left), top, width, height);
    g.setColour (theme::panel.withAlpha (0.92f));
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (theme::masking.withAlpha (0.8f));
    g.drawRoundedRectangle (box, 6.0f, 1.0f);
    g.setFont (font);
    g.setColour (theme::text);
    g.drawText (text, box.reduced (10.0f, 0.0f), juce::Justification::centredLeft, false);
}
} // namespace velqor
