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
// The shading's steps of strength.
constexpr int kMaskingSteps = 12;
constexpr float kStrongestMaskingAlpha = 0.45f;
// How deep the shaded band reaches below the two levels, on the analyser's scale.
constexpr float kShadingDepthDb = 24.0f;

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

    // The masking view: each point's strongest masking, shaded in a band under the lower of the two
    // tracks' levels, so that it marks where the two spectra overlap without filling the plot (the
    // blending is most of the view's cost); on whole pixel columns, which fill fastest and leave no
    // seams between neighbours.
    if (otherTracks->showsMasking())
    {
        const auto& shading = otherTracks->shading();
        for (int point = 0; point < kPoints; ++point)
        {
            const int step = maskingStep (shading.strength[static_cast<size_t> (point)]);
            if (step == 0)
                continue;
            const auto hz = tracks::summaryFrequencyHz (point, kPoints);
            const auto left = juce::roundToInt (xOf (point) - halfStep), right = juce::roundToInt (xOf (point) + halfStep);
            const auto topDb = shading.topDb[static_cast<size_t> (point)] + analyzer::tiltDb (hz);
            const auto top = juce::roundToInt (graph::spectrumY (plotArea, topDb));
            const auto bottom = juce::roundToInt (graph::spectrumY (plotArea, topDb - kShadingDepthDb));
            g.setColour (theme::masking.withAlpha (kStrongestMaskingAlpha * static_cast<float> (step) / kMaskingSteps));
            g.fillRect (juce::Rectangle<int> (left, top, right - left, bottom - top));
        }
    }

    otherTrackLines.resize (shown.size());
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    for (size_t t = 0; t < shown.size(); ++t)
    {
        const auto& track = shown[t];
        if (! track.live)
            continue;
        auto& cached = otherTrackLines[t];
        const auto levels = track.db.begin() + track.numBins;
        if (cached.plot != plotArea || cached.scale != scale || ! std::equal (track.db.begin(), levels, cached.db.begin(), cached.db.end()))
        {
            // On the analyser's scale and with its tilt, so that a track as loud as this one draws on
            // this one's spectrum. Each pair of points as the louder of the two, at their middle: half
            // the segments to stroke, and no peak lost.
            auto& line = otherTrackLine;
            line.clear();
            line.preallocateSpace (track.numBins * 2 + 3);
            for (int point = 0; point + 1 < track.numBins; point += 2)
            {
                const auto hz = std::sqrt (tracks::summaryFrequencyHz (point, track.numBins) * tracks::summaryFrequencyHz (point + 1, track.numBins));
                const auto db = std::max (track.db[static_cast<size_t> (point)], track.db[static_cast<size_t> (point + 1)]);
                const juce::Point<float> at (xForFrequency (hz), graph::spectrumY (plotArea, db + analyzer::tiltDb (hz)));
                if (point == 0)
                    line.startNewSubPath (at);
                else
                    line.lineTo (at);
            }
            // As Graphics::strokePath would stroke it at this scale.
            cached.outline.clear();
            juce::PathStrokeType (1.2f, juce::PathStrokeType::beveled).createStrokedPath (cached.outline, line, {}, scale);
            cached.db.assign (track.db.begin(), levels);
            cached.plot = plotArea;
            cached.scale = scale;
        }
        g.setColour (lineColour (track, t).withAlpha (0.9f));
        g.fillPath (cached.outline);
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
