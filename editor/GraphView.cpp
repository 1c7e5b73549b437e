/*
 * Draws the response graph and keeps its repaints small. refresh compares the display settings and
 * the analysers' line rows with the last frame, then asks for the whole view, strips around moved
 * lines, or the plot below the spectrum's top; followDynamics does the same for dynamic bands'
 * live gains. A paint layers a cached backdrop, the spectra composed into a frame image, other
 * tracks, an overlay image of band areas, sums, handles and nodes, then live gains and the hover
 * box. Curves are recomputed only when bands, plot, range or rate change, and curveComputations
 * tells the overlay and live curves to rebuild.
 */
#include "editor/GraphView.h"

#include "editor/GraphGeometry.h"
#include "editor/OtherTracks.h"
#include "editor/SpectrumAnalyzer.h"
#include "editor/SpectrumPixels.h"
#include "editor/SpectrumStrips.h"
#include "theme/Fonts.h"
#include "theme/Palette.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace velqor
{
using graph::spectrumY;

namespace
{
// Radius of the plot's rounded corners, and also the side of the corner squares kept out of the
// spectrum's clip.
constexpr float kCornerSize = 10.0f;
constexpr float kCurveOverhang = 4.0f;   // curves may leave the plot by this much, no more
// How far a spectrum line's pixels reach above and below its points: half its width, and the
// edge's smoothing (SpectrumPixels.h).
constexpr float kLineReach = 2.0f;
const juce::Colour kLitNumberColour { 0xff0d1014 };

// The renderer works a gradient out pixel by pixel; one that runs straight down has a single
// colour per row, so the area is filled instead as solid strips inside a clip to the path, one
// strip per run of rows of the same colour. Each row takes the gradient's colour at its centre,
// the same colours within a level at a fraction of the cost.
void fillWithVerticalGradient (juce::Graphics& g, const juce::Path& area, const juce::ColourGradient& gradient)
{
    // Only a vertical linear gradient can be drawn as rows of one colour each.
    jassert (gradient.point1.x == gradient.point2.x && ! gradient.isRadial);
    const double top = gradient.point1.y;
    const double height = gradient.point2.y - gradient.point1.y;
    // A gradient with no height has no colour per row, so nothing is filled.
    if (height <= 0.0)
        return;

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area);
    const auto clip = g.getClipBounds();
    // Gradient position of a row's centre: with top 0 and height 100, row 49 reads at 0.495.
    const auto colourAt = [&] (int row) { return gradient.getColourAtPosition ((row + 0.5 - top) / height); };

    for (int y = clip.getY(); y < clip.getBottom();)
    {
        const auto colour = colourAt (y);
        int end = y + 1;
        // Rows are joined while their colour matches, so each run of equal colour becomes one
        // fill.
        while (end < clip.getBottom() && colourAt (end) == colour)
            ++end;

        g.setColour (colour);
        g.fillRect (clip.getX(), y, clip.getWidth(), end - y);
        y = end;
    }
}

// Draws the part of an image in the context's physical pixels that the clip holds. The renderer
// cuts an image it draws along the clip over the image's whole height; the part alone keeps that to
// the clip's rows.
void drawImagePart (juce::Graphics& g, const juce::Image& image)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The clip is scaled from logical to physical pixels, rounded out and kept inside the image. A
    // clip from x 10 to 20 at scale 2 takes image columns 20 to 40.
    const auto part = (g.getClipBounds().toFloat() * scale).getSmallestIntegerContainer().getIntersection (image.getBounds());
    if (part.isEmpty())
        return;
    g.setColour (juce::Colours::black);
    // The part is placed back at its own corner and scaled down by the same factor, so it lands on
    // the logical area it came from.
    g.drawImageTransformed (image.getClippedImage (part),
                            juce::AffineTransform::translation (static_cast<float> (part.getX()), static_cast<float> (part.getY())).scaled (1.0f / scale));
}

std::array<juce::String, kNumBands> makeNumberTexts()
{
    // Built once, so painting a node's number formats no string.
    std::array<juce::String, kNumBands> texts;
    for (int b = 0; b < kNumBands; ++b)
        texts[static_cast<size_t> (b)] = juce::String (b + 1);
    return texts;
}
} // namespace

GraphView::GraphView (EditorModel& m, const EditorSettings& s, const SpectrumAnalyzer& pre, const SpectrumAnalyzer& post)
    : model (m),
      settings (s),
      preAnalyzer (pre),
      postAnalyzer (post),
      gridFont (theme::displayFont (11.0f)),
      numberFont (theme::displayFont (11.0f, true)),
      legendFont (theme::capsFont (10.0f)),
      soloFont (theme::capsFont (9.5f)),
      headlineFont (theme::textFont (15.0f, true)),
      hintFont (theme::textFont (13.0f)),
      frequencyTexts { "20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k" },
      numberTexts (makeNumberTexts()),
      legendText ("SOLID: STEREO / MID / LEFT    DASHED: SIDE / RIGHT"),
      soloText ("SOLO"),
      headlineText ("Double-click anywhere to add a band"),
      hintText ("Or choose a preset above")
{
    // Every paint covers the whole component, with the background or with images that contain it,
    // so the view can be opaque.
    setWantsKeyboardFocus (false);
    setOpaque (true);
    // The dynamic bands are found before listening starts; after that, modelChanged keeps them
    // current.
    findDynamicBands();
    model.addListener (this);
}

GraphView::~GraphView()
{
    model.removeListener (this);
    // Closing the editor mid-drag must not leave the host's gestures open.
    endDrag();
}

void GraphView::modelChanged (const ModelChange& change)
{
    // Only a change to the bands can change which of them are dynamic, but any change repaints.
    if (change.bands != 0)
        findDynamicBands();
    repaint();
}

void GraphView::findDynamicBands()
{
    // Bit b of the mask is set for each band that is dynamic, active and drawable.
    dynamicBands = 0;
    for (int b = 0; b < kNumBands; ++b)
        if (const auto& band = model.band (b); isDynamicActive (band) && graph::isDrawableBand (band))
            dynamicBands |= 1u << b;
}

bool GraphView::followDynamics()
{
    // An offset moves the curve by less than a pixel below this step at any display range.
    constexpr float kShownStepDb = 0.02f;
    bool moved = false;
    for (int b = 0; b < kNumBands; ++b)
    {
        auto& shown = liveOffsetDb[static_cast<size_t> (b)];
        // A band that is no longer dynamic but still shows an offset falls through with an offset
        // of 0, which clears it.
        const bool dynamic = (dynamicBands >> b) & 1u;
        if (! dynamic && shown == 0.0f)
            continue;

        float offset = 0.0f;
        if (dynamic)
            if (const auto reading = model.control().dynamicReading (b); reading.active && std::isfinite (reading.gainOffsetDb))
                offset = reading.gainOffsetDb;
        // Changes under the step are skipped, except a return to exactly 0, which always clears a
        // shown offset. Shown 0.01 with offset 0 clears it; shown 1.0 with offset 1.015 keeps 1.0.
        if (std::abs (offset - shown) < kShownStepDb && (offset != 0.0f || shown == 0.0f))
            continue;

        // Offsets under the step show as 0, so the band counts as not live: an offset of 0.01 dB
        // draws nothing.
        shown = std::abs (offset) < kShownStepDb ? 0.0f : offset;
        moved = true;
    }

    if (moved)
    {
        // The live curves are rebuilt at the next paint that shows them.
        livePathsValid = false;
        repaint();
    }
    return moved;
}

bool GraphView::refresh (bool spectrumMoved, bool otherTracksMoved)
{
    const int range = settings.displayRange, mode = settings.analyzerMode;
    const double rate = model.processingRate();
    // A change in range, analyser mode or processing rate since the last frame counts as a setting
    // change.
    const bool settingChanged = range != drawnRange || mode != drawnMode || rate != drawnRate;
    // The lines' rows are worked out again only on a tick that can have moved them.
    const bool linesMoved = settingChanged || spectrumMoved || shownRowsPlot != plotArea;
    if (linesMoved)
    {
        // Rows go into the now buffers. The shown buffers still hold the last frame's rows, which
        // repaintSpectrumStrips compares them with.
        lineRows (postAnalyzer, mode > 0, nowPostRows);
        lineRows (preAnalyzer, mode == 2, nowPreRows);
    }

    if (settingChanged)
    {
        // A setting change can redraw the grid or the curves, so the whole view repaints.
        repaint();
    }
    else if ((spectrumMoved || otherTracksMoved) && ! (linesMoved && repaintSpectrumStrips()))
    {
        // Only the part of the plot the spectrum covers now or covered before.
        const float top = spectrumTop();
        // Repaints from 2 px above the higher of the new and last tops down to the plot's bottom:
        // a top moving from 120 to 150 repaints from 118.
        const float from = std::min (top, drawnSpectrumTop) - 2.0f;
        repaint (juce::Rectangle<float> (plotArea.getX(), from, plotArea.getWidth(), plotArea.getBottom() - from).getSmallestIntegerContainer());
    }
    // Recorded on every tick, so the next repaint covers where the spectrum reaches now.
    drawnSpectrumTop = spectrumTop();
    if (linesMoved)
    {
        // The swap keeps the rows just used as the shown ones and hands the old buffers back for
        // reuse on the next tick.
        std::swap (shownPostRows, nowPostRows);
        std::swap (shownPreRows, nowPreRows);
        shownRowsPlot = plotArea;
    }
    drawnRange = range;
    drawnMode = mode;
    drawnRate = rate;
    // True when anything the view shows may have moved.
    return settingChanged || spectrumMoved || otherTracksMoved;
}

// The row each point of an analyser's line is drawn at; a line not drawn lies below the plot, out
// of sight, where its fill has no height (a line on the floor still shows).
void GraphView::lineRows (const SpectrumAnalyzer& analyzer, bool shown, std::vector<float>& rows) const
{
    rows.resize (analyzer.displayDb.size());
    // One row per display bin.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = shown && analyzer.hasSignal ? spectrumY (plotArea, analyzer.displayDb[i]) : plotArea.getBottom() + 2.0f * kLineReach;
}

// A frame where only the spectrum moved repaints the strips around its lines' old rows and the
// new ones refresh has just worked out. Anything else drawn over the spectrum that moves with it
// (other tracks, live gains) takes the whole area instead, as does a frame whose lines cannot be
// compared with the last one's.
bool GraphView::repaintSpectrumStrips()
{
    const bool othersShown = otherTracks != nullptr && otherTracks->isComparing();
    const bool liveGainsShown = std::any_of (liveOffsetDb.begin(), liveOffsetDb.end(), [] (float offset) { return offset != 0.0f; });
    // Other tracks' lines and live gains move with the spectrum but are not in the strips, and
    // rows worked out for a different plot cannot be compared. Each of these cases repaints the
    // whole area instead.
    if (othersShown || liveGainsShown || shownRowsPlot != plotArea)
        return false;

    // A line whose bin count changed cannot be compared point by point.
    if (nowPostRows.size() != shownPostRows.size() || nowPreRows.size() != shownPreRows.size())
        return false;

    // Strips asked for while nothing paints (a hidden window) are dropped for the whole area.
    if (spectrumStrips.size() > 1024)
    {
        spectrumStrips.clear();
        return false;
    }

    const auto plot = plotArea.getSmallestIntegerContainer();
    // The plot's integer bounds, within which the strips are laid out, and how far a line's pixels
    // reach above and below its points.
    graph::StripLayout layout;
    layout.left = plot.getX();
    layout.right = plot.getRight();
    layout.top = plot.getY();
    layout.bottom = plot.getBottom();
    layout.reach = kLineReach;
    const auto before = spectrumStrips.size();
    for (const auto& line : { graph::LineRows { shownPostRows, nowPostRows }, graph::LineRows { shownPreRows, nowPreRows } })
    {
        // Each point takes an equal share of the width and is centred in it: 800 px and 400 points
        // give a 2 px step, with the first point 1 px in from the left.
        layout.step = plotArea.getWidth() / static_cast<float> (std::max<size_t> (1, line.now.size()));
        layout.firstX = plotArea.getX() + 0.5f * layout.step;
        graph::appendChangedStrips (spectrumStrips, line, layout);
    }
    // Only strips added by this call are repainted here.
    for (auto i = before; i < spectrumStrips.size(); ++i)
        repaint (spectrumStrips[i]);
    return true;
}

float GraphView::spectrumTop() const
{
    const int mode = settings.analyzerMode;
    // With nothing shown, the floor is the loudest level.
    float loudest = SpectrumAnalyzer::floorDb;
    const auto include = [&loudest] (const SpectrumAnalyzer& analyzer)
    {
        if (analyzer.hasSignal && ! analyzer.displayDb.empty())
            loudest = std::max (loudest, *std::max_element (analyzer.displayDb.begin(), analyzer.displayDb.end()));
    };
    if (mode > 0)
        include (postAnalyzer);
    if (mode == 2)
        include (preAnalyzer);
    // The other tracks' lines, and their shading below them.
    if (otherTracks != nullptr && otherTracks->isComparing())
        loudest = std::max (loudest, otherTracks->highestDrawnDb());
    // The row of the loudest level on the analyser's scale: the highest row the spectrum layer
    // reaches.
    return spectrumY (plotArea, loudest);
}

void GraphView::resized()
{
    // The plot is inset 1 px on each side for its outline. An 802 by 402 component gives a plot at
    // 1, 1 of 800 by 400; a component under 2 px gives an empty plot.
    plotArea = { 1.0f, 1.0f, static_cast<float> (juce::jmax (0, getWidth() - 2)), static_cast<float> (juce::jmax (0, getHeight() - 2)) };

    plotClip.clear();
    plotClip.addRoundedRectangle (plotArea, kCornerSize, kCornerSize);

    // The spectrum stays out of the rounded corners' squares, where it would show outside the plot.
    const auto plot = plotArea.getSmallestIntegerContainer();
    // The top-left, top-right, bottom-left and bottom-right squares, each kCornerSize on a side.
    const int corner = static_cast<int> (kCornerSize);
    spectrumClip = juce::RectangleList<int> (plot);
    for (const auto& square : { plot.withSize (corner, corner), plot.withLeft (plot.getRight() - corner).withHeight (corner),
                                plot.withTop (plot.getBottom() - corner).withWidth (corner),
                                plot.withTrimmedLeft (plot.getWidth() - corner).withTrimmedTop (plot.getHeight() - corner) })
        spectrumClip.subtract (square);
    // Both gradients depend only on the plot, so they are made here rather than on each paint.
    backgroundGradient = juce::ColourGradient::vertical (theme::graphTop, plotArea.getY(), theme::graphBottom, plotArea.getBottom());
    spectrumGradient = juce::ColourGradient::vertical (theme::spectrum.withAlpha (0.3f), plotArea.getY(),
                                                       theme::spectrum.withAlpha (0.04f), plotArea.getBottom());
}

double GraphView::displayRangeDb() const { return graph::displayRangeDb (settings.displayRange); }
double GraphView::sampleRate() const { return graph::graphSampleRate (model.processingRate()); }
bool GraphView::hasUsablePlot() const noexcept { return graph::isUsablePlot (plotArea); }
float GraphView::xForFrequency (double hz) const { return graph::xForFrequency (plotArea, hz); }
double GraphView::frequencyForX (float x) const { return graph::frequencyForX (plotArea, x); }
float GraphView::yForDb (double db) const { return graph::yForDb (plotArea, displayRangeDb(), db); }
double GraphView::dbForY (float y) const { return graph::dbForY (plotArea, displayRangeDb(), y); }

juce::Point<float> GraphView::nodePosition (int band) const
{
    return graph::nodePosition (plotArea, displayRangeDb(), model.band (band), sampleRate());
}

float GraphView::widthHandleX (int band, int side) const
{
    const auto& b = model.band (band);
    return xForFrequency (graph::widthHandleFrequency (b.freq, b.q, side));
}

//==============================================================================
void GraphView::updateCurves()
{
    const double range = displayRangeDb();
    const double rate = sampleRate();

    // Nothing is recomputed while the bands, plot, range and rate match the last computation.
    if (curvesValid && plotArea == cachedPlotArea && range == cachedRange && rate == cachedSampleRate
        && sameBands (model.bands(), cachedBands))
        return;

    // The cache is updated before the plot is checked, so an unusable plot leaves every path empty
    // until one of these values changes.
    cachedBands = model.bands();
    cachedPlotArea = plotArea;
    cachedRange = range;
    cachedSampleRate = rate;
    curvesValid = true;
    // Counts computations; the overlay's key and the live curves compare against it to tell when
    // the curves changed.
    ++curveComputations;

    for (auto& path : bandFillPaths)
        path.clear();
    for (auto& path : bandCurvePaths)
        path.clear();
    for (auto& path : bandCurveOutlines)
        path.clear();
    for (auto& path : rangeFillPaths)
        path.clear();
    solidSumPath.clear();
    dashedSumPath.clear();
    dashedSumOutline.clear();
    // drawSums strokes the sum only when the scale differs from this value, so resetting it makes
    // the new sum path get stroked.
    solidOutlineScale = 0.0f;
    hasSideOrRightBand = false;

    if (! hasUsablePlot())
        return;

    graph::computeResponseCurves (cachedBands, plotArea, rate, curves);
    hasSideOrRightBand = curves.hasSideOrRightBand;

    // The 0 dB row: each band's fill is the area between its curve and this line.
    const float y0 = yForDb (0.0);
    for (size_t b = 0; b < curves.bandDb.size(); ++b)
    {
        const auto& levels = curves.bandDb[b];
        if (levels.empty())
            continue;

        auto& fill = bandFillPaths[b];
        auto& curve = bandCurvePaths[b];
        fill.preallocateSpace (static_cast<int> (levels.size()) * 3 + 8);
        curve.preallocateSpace (static_cast<int> (levels.size()) * 3 + 4);
        fill.startNewSubPath (plotArea.getX(), y0);

        for (size_t j = 0; j < levels.size(); ++j)
        {
            // Level j is drawn at pixel column j from the plot's left edge.
            const float x = plotArea.getX() + static_cast<float> (j);
            const float y = curveY (levels[j]);
            fill.lineTo (x, y);
            if (j == 0)
                curve.startNewSubPath (x, y);
            else
                curve.lineTo (x, y);
        }

        // Goes back down to 0 dB under the last column, so closing the path shuts the area along
        // the 0 dB line.
        fill.lineTo (plotArea.getX() + static_cast<float> (levels.size() - 1), y0);
        fill.closeSubPath();

        // Along the set curve and back along the curve at set gain + range.
        if (const auto& moved = curves.rangeDb[b]; moved.size() == levels.size())
        {
            auto& area = rangeFillPaths[b];
            // Along the set curve, left to right.
            buildLevelPath (area, levels);
            // Then back along the curve at the range's end, right to left. Counting down with j--
            // > 0 reaches index 0 without wrapping the unsigned index.
            for (size_t j = moved.size(); j-- > 0;)
                area.lineTo (plotArea.getX() + static_cast<float> (j), curveY (moved[j]));
            area.closeSubPath();
        }
    }

    buildLevelPath (solidSumPath, curves.solidSumDb);
    buildLevelPath (dashedSumPath, curves.dashedSumDb);

    // The dashes depend only on the path, so they are cut once here rather than on every repaint.
    if (hasSideOrRightBand)
    {
        // 6 px dashes with 4 px gaps.
        const float dashes[] { 6.0f, 4.0f };
        juce::PathStrokeType (1.6f).createDashedStroke (dashedSumOutline, dashedSumPath, dashes, 2, {}, 1.0f);
    }
}

// The y of a curve's level: off the plot by kCurveOverhang at most.
float GraphView::curveY (double db) const
{
    // With a plot from y 1 to 401, a level far below the range is drawn at 405.
    return juce::jlimit (plotArea.getY() - kCurveOverhang, plotArea.getBottom() + kCurveOverhang, yForDb (db));
}

void GraphView::buildLevelPath (juce::Path& path, const std::vector<double>& levels, size_t first, size_t end)
{
    // end is clamped to the number of levels; a first at or past end adds nothing.
    end = std::min (end, levels.size());
    // Three entries per point plus four, the same sizing as the band paths.
    path.preallocateSpace (static_cast<int> (end - std::min (first, end)) * 3 + 4);
    for (size_t k = first; k < end; ++k)
    {
        const float x = plotArea.getX() + static_cast<float> (k);
        const float y = curveY (levels[k]);
        if (k == first)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }
}

//==============================================================================
void GraphView::paint (juce::Graphics& g)
{
    // A plot too small to map draws only the background, the empty-state text and the outline.
    if (! hasUsablePlot())
    {
        drawBackground (g);
        {
            juce::Graphics::ScopedSaveState clipped (g);
            g.reduceClipRegion (plotClip);
            drawEmptyState (g);
        }
        drawOutline (g);
        return;
    }

    // A paint of the spectrum's strips alone paints each strip by itself: one rectangle per
    // drawing keeps them plain copies and fills, where the strips together would make every
    // drawing cut its area along all of them.
    const auto clip = g.getClipBounds();
    // Strip-by-strip painting is used only when the whole clip lies in strips; any other dirty
    // area paints the plot once.
    if (paintsOnlyStrips (g))
    {
        for (const auto& strip : spectrumStrips)
        {
            if (const auto area = strip.getIntersection (clip); ! area.isEmpty())
            {
                juce::Graphics::ScopedSaveState clipped (g);
                g.reduceClipRegion (area);
                paintPlot (g);
            }
        }
    }
    else
    {
        paintPlot (g);
    }
    // Strips are cleared after every paint, so they collect only between paints. While nothing
    // paints they keep growing until repaintSpectrumStrips drops them.
    spectrumStrips.clear();
}

// True when everything the context paints lies in the spectrum's strips.
bool GraphView::paintsOnlyStrips (juce::Graphics& g) const
{
    if (spectrumStrips.empty())
        return false;
    // What remains of the clip's bounds once every strip is taken out. If none of it lies in the
    // clip region, the paint covers strips alone.
    juce::RectangleList<int> rest (g.getClipBounds());
    for (const auto& strip : spectrumStrips)
        rest.subtract (strip);
    return std::none_of (rest.begin(), rest.end(), [&g] (const juce::Rectangle<int>& part) { return g.clipRegionIntersects (part); });
}

// The plot within the context's clip: the backdrop, the spectrum, the overlay of everything else,
// the readout. Clipping to rectangles keeps each of them a plain fill or copy.
void GraphView::paintPlot (juce::Graphics& g)
{
    // Backdrop and spectra come first, then other tracks inside the spectrum's clip, then the
    // overlay, which needs the curves updated just before it.
    drawBackdropAndSpectra (g);
    {
        juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (spectrumClip);
        drawOtherTracks (g);
    }
    updateCurves();
    drawOverlay (g);
    // Live gains are drawn only while some band shows an offset.
    if (std::any_of (liveOffsetDb.begin(), liveOffsetDb.end(), [] (float offset) { return offset != 0.0f; }))
    {
        juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (plotClip);
        drawLiveGains (g);
    }
    {
        juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (spectrumClip);
        drawHoverInfo (g);
    }
}

void GraphView::drawOutline (juce::Graphics& g)
{
    g.setColour (theme::outline);
    g.drawRoundedRectangle (plotArea, kCornerSize, 1.0f);
}

void GraphView::drawOverlay (juce::Graphics& g)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // Everything the overlay image depends on. A paint with the same key blends the image drawn
    // before instead of drawing it again.
    const OverlayKey key { curveComputations, model.selectedBand(), hoverBand, dragBand, dragHandleSide, model.soloBand(), scale, plotArea };

    if (overlay.isNull() || ! (key == overlayKey))
    {
        overlayKey = key;
        // The image is in physical pixels: a 900 by 400 view at scale 2 gives 1800 by 800.
        const int width = juce::jmax (1, juce::roundToInt (static_cast<float> (getWidth()) * scale));
        const int height = juce::jmax (1, juce::roundToInt (static_cast<float> (getHeight()) * scale));
        // A new size gets a new image that starts cleared; the same size is cleared only over the
        // tiles the last build filled.
        if (overlay.getWidth() != width || overlay.getHeight() != height)
            overlay = juce::Image (juce::Image::ARGB, width, height, true);
        else
            clearOverlay();

        juce::Graphics image (overlay);
        // Drawing is done in logical coordinates and lands scaled in the image.
        image.addTransform (juce::AffineTransform::scale (scale));
        {
            juce::Graphics::ScopedSaveState clipped (image);
            image.reduceClipRegion (plotClip);
            drawBandAreas (image);
            drawSums (image);
            drawWidthHandles (image);
            drawNodes (image);
            drawEmptyState (image);
        }
        drawOutline (image);
        // Found after the image is drawn, from its pixels.
        findOverlayArea (scale);
    }

    juce::Graphics::ScopedSaveState clipped (g);
    // A clip that holds none of the overlay's area draws nothing.
    if (g.reduceClipRegion (overlayArea))
        drawImagePart (g, overlay);
}

// Only the tiles the last build filled hold a pixel: clearing them row by row clears the image, at
// a fraction of what clearing it through a graphics context costs at large sizes (every frame of a
// node drag rebuilds the overlay).
void GraphView::clearOverlay()
{
    const juce::Image::BitmapData pixels (overlay, juce::Image::BitmapData::writeOnly);
    // Each row of a run is its width times pixelStride bytes, starting at the run's left edge.
    for (const auto& tiles : overlayTiles)
        for (int y = tiles.getY(); y < tiles.getBottom(); ++y)
            std::memset (pixels.getPixelPointer (tiles.getX(), y), 0, static_cast<size_t> (tiles.getWidth() * pixels.pixelStride));
}

// Most of the overlay is transparent: the band areas, the curves and the nodes cover a part of the
// plot. Its tiles that hold a pixel, joined along each row of tiles, are the area a frame blends.
void GraphView::findOverlayArea (float scale)
{
    // Tiles are 32 by 32 physical pixels.
    constexpr int tile = 32;
    overlayArea.clear();
    overlayTiles.clear();
    const juce::Image::BitmapData pixels (overlay, juce::Image::BitmapData::readOnly);
    // Rounded up: 1800 px gives 57 columns, the last one 8 px wide.
    const int columns = (overlay.getWidth() + tile - 1) / tile;
    std::vector<bool> held (static_cast<size_t> (columns));

    for (int top = 0; top < overlay.getHeight(); top += tile)
    {
        const int bottom = std::min (top + tile, overlay.getHeight());
        std::fill (held.begin(), held.end(), false);
        for (int y = top; y < bottom; ++y)
        {
            // Each pixel is read as one 32-bit word, so only a word of 0 counts as empty.
            const auto* line = reinterpret_cast<const uint32_t*> (pixels.getLinePointer (y));
            for (int column = 0; column < columns; ++column)
            {
                // A tile already found held is not scanned in the rows below.
                if (held[static_cast<size_t> (column)])
                    continue;
                const int end = std::min ((column + 1) * tile, overlay.getWidth());
                held[static_cast<size_t> (column)] = std::any_of (line + column * tile, line + end, [] (uint32_t pixel) { return pixel != 0; });
            }
        }

        for (int column = 0; column < columns;)
        {
            if (! held[static_cast<size_t> (column)])
            {
                ++column;
                continue;
            }
            const int first = column;
            while (column < columns && held[static_cast<size_t> (column)])
                ++column;
            // A run of neighbouring held tiles in this row becomes one rectangle, its right edge
            // kept inside the image.
            const juce::Rectangle<int> run (first * tile, top, std::min (column * tile, overlay.getWidth()) - first * tile, bottom - top);
            overlayTiles.push_back (run);
            // overlayTiles keeps the run in image pixels for clearOverlay; overlayArea keeps it in
            // logical pixels, rounded out, for the clip.
            overlayArea.add ((run.toFloat() / scale).getSmallestIntegerContainer());
        }
    }
}

// The graph is opaque: outside its rounded plot it shows the window's background, so the editor
// need not paint behind it on each of its repaints.
void GraphView::drawBackground (juce::Graphics& g)
{
    // The whole component in the window's background, then the rounded plot in its gradient over
    // it.
    g.fillAll (theme::background);
    g.setGradientFill (backgroundGradient);
    g.fillRoundedRectangle (plotArea, kCornerSize);
}

// The backdrop and, with the analyser showing, the spectra over it, for the context's clip.
void GraphView::drawBackdropAndSpectra (juce::Graphics& g)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    updateBackdrops (scale);

    // Mode 0 shows neither line, any mode above 0 shows the post line, and mode 2 adds the pre
    // line.
    const int mode = settings.analyzerMode.load();
    const auto line = [&] (const SpectrumAnalyzer& analyzer, bool shown, std::vector<float>& rows, float width, juce::Colour colour)
    {
        graph::SpectrumLine drawn;
        // A line that is hidden, has no signal or has fewer than 2 points is left undrawn.
        if (! shown || ! analyzer.hasSignal || analyzer.displayDb.size() < 2)
            return drawn;
        rows.resize (analyzer.displayDb.size());
        // Rows here are in physical pixels, unlike the rows lineRows works out for the repaint
        // strips.
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = spectrumY (plotArea, analyzer.displayDb[i]) * scale;
        drawn.rows = &rows;
        // Step and first point as in repaintSpectrumStrips, scaled: 800 px and 400 points at scale
        // 2 give 4 physical px per point.
        drawn.step = plotArea.getWidth() / static_cast<float> (rows.size()) * scale;
        drawn.firstX = plotArea.getX() * scale + 0.5f * drawn.step;
        drawn.width = width * scale;
        drawn.colour = colour;
        return drawn;
    };
    const auto pre = line (preAnalyzer, mode == 2, prePixelRows, 1.0f, juce::Colours::white.withAlpha (0.22f));
    const auto post = line (postAnalyzer, mode > 0, postPixelRows, 1.1f, theme::spectrum.withAlpha (0.55f));
    // With no line to draw, the backdrop alone is copied.
    if (! pre.drawn() && ! post.drawn())
    {
        drawImagePart (g, backdrop);
        return;
    }

    // The frame is reallocated only when the backdrop's size changes.
    if (spectrumFrame.getBounds() != backdrop.getBounds())
        spectrumFrame = juce::Image (juce::Image::RGB, backdrop.getWidth(), backdrop.getHeight(), false);
    // Where the spectrum may show, in physical pixels, and the corner size rounded up to whole
    // pixels.
    const graph::SpectrumBounds shows { (spectrumClip.getBounds().toFloat() * scale).getSmallestIntegerContainer(),
                                        static_cast<int> (std::ceil (kCornerSize * scale)) };
    graph::composeSpectrum (spectrumFrame, backdrop, filledBackdrop, (g.getClipBounds().toFloat() * scale).getSmallestIntegerContainer(),
                            shows, pre, post);
    drawImagePart (g, spectrumFrame);
}

void GraphView::updateBackdrops (float scale)
{
    const double range = displayRangeDb();

    // The backdrop is redrawn only when the plot, the range or the scale changes.
    if (backdrop.isNull() || plotArea != backdropPlot || range != backdropRange || scale != backdropScale)
    {
        backdropPlot = plotArea;
        backdropRange = range;
        backdropScale = scale;
        backdrop = juce::Image (juce::Image::RGB, juce::jmax (1, juce::roundToInt (static_cast<float> (getWidth()) * scale)),
                                juce::jmax (1, juce::roundToInt (static_cast<float> (getHeight()) * scale)), false);

        juce::Graphics image (backdrop);
        image.addTransform (juce::AffineTransform::scale (scale));
        drawBackground (image);
        // The grid is clipped to the rounded plot; the background outside it is not.
        image.reduceClipRegion (plotClip);
        drawGrid (image);

        // filledBackdrop is the backdrop with the spectrum gradient over the whole plot, kept
        // beside the plain one for composeSpectrum.
        filledBackdrop = backdrop.createCopy();
        juce::Graphics filled (filledBackdrop);
        filled.addTransform (juce::AffineTransform::scale (scale));
        juce::Path plot;
        plot.addRectangle (plotArea);
        fillWithVerticalGradient (filled, plot, spectrumGradient);
    }
}

void GraphView::drawGrid (juce::Graphics& g)
{
    const float top = plotArea.getY();
    const float bottom = plotArea.getBottom();
    // Frequency labels sit 17 px above the plot's bottom.
    const int labelY = static_cast<int> (bottom) - 17;

    g.setFont (gridFont);
    size_t label = 0;
    // Lines fall at 20, 30 … 90, 100, 200 … up to 20 kHz; 10 Hz and the steps past 20 kHz lie
    // outside the axis. Labels go on the 1, 2 and 5 of each decade, which uses the ten texts in
    // order from 20 to 20k.
    for (double decade = 10.0; decade <= 10000.0; decade *= 10.0)
    {
        for (int i = 1; i <= 9; ++i)
        {
            const double f = i * decade;
            if (f < graph::kLowestFrequency || f > graph::kHighestFrequency)
                continue;

            const int x = static_cast<int> (xForFrequency (f));
            // Decade lines are drawn brighter than the lines between them.
            g.setColour (juce::Colours::white.withAlpha (i == 1 ? 0.085f : 0.035f));
            g.drawVerticalLine (x, top, bottom);

            if ((i == 1 || i == 2 || i == 5) && label < frequencyTexts.size())
            {
                g.setColour (theme::textMuted);
                g.drawText (frequencyTexts[label++], x + 3, labelY, 40, 14, juce::Justification::centredLeft, true);
            }
        }
    }

    const double range = displayRangeDb();
    // The level lines and their labels are made again only when the range changes.
    if (range != levelLinesRange)
    {
        levelLinesRange = range;
        levelLines.clear();
        const double step = graph::gridStepDb (range);
        // The 1e-6 lets the top line through despite rounding in the repeated sum: 12 dB with 3 dB
        // steps gives nine lines from -12 to +12.
        for (double v = -range; v <= range + 1.0e-6; v += step)
        {
            const int whole = static_cast<int> (std::lround (v));
            // Labels are rounded to whole dB, and positive levels carry a plus sign.
            levelLines.push_back ({ v, whole > 0 ? "+" + juce::String (whole) : juce::String (whole) });
        }
    }

    const int labelX = static_cast<int> (plotArea.getRight()) - 34;
    for (const auto& line : levelLines)
    {
        // The 0 dB line and its label are drawn brighter.
        const bool zero = std::abs (line.db) < 1.0e-6;
        const int y = static_cast<int> (yForDb (line.db));
        g.setColour (juce::Colours::white.withAlpha (zero ? 0.16f : 0.045f));
        g.drawHorizontalLine (y, plotArea.getX(), plotArea.getRight());
        g.setColour (zero ? theme::textDim : theme::textMuted);
        g.drawText (line.text, labelX, y - 7, 30, 14, juce::Justification::centredRight, true);
    }
}

void GraphView::drawBandAreas (juce::Graphics& g)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // Stroked outlines hold the scale they were made at, so a new scale drops them; updateCurves
    // drops them too.
    if (scale != bandOutlineScale)
    {
        bandOutlineScale = scale;
        for (auto& path : bandCurveOutlines)
            path.clear();
    }

    for (int b = 0; b < kNumBands; ++b)
    {
        const auto index = static_cast<size_t> (b);
        const auto& band = model.bands()[index];
        if (! graph::isDrawableBand (band))
            continue;

        const bool emphasised = b == model.selectedBand() || b == hoverBand || b == dragBand;
        // A switched-off band shows its area only while it is selected, hovered or dragged.
        if (! band.on && ! emphasised)
            continue;

        const auto colour = theme::bandColour (b);
        g.setColour (colour.withAlpha (emphasised ? 0.17f : 0.06f));
        g.fillPath (bandFillPaths[index]);

        if (! rangeFillPaths[index].isEmpty())
        {
            g.setColour (colour.withAlpha (emphasised ? 0.22f : 0.12f));
            g.fillPath (rangeFillPaths[index]);
        }

        if (emphasised)
        {
            auto& outline = bandCurveOutlines[index];
            // Stroked on first use after a drop and kept until the curves or the scale change.
            if (outline.isEmpty())
                juce::PathStrokeType (1.2f).createStrokedPath (outline, bandCurvePaths[index], {}, scale);

            g.setColour (colour.withAlpha (0.7f));
            g.fillPath (outline);
        }
    }
}

void GraphView::drawSums (juce::Graphics& g)
{
    if (hasSideOrRightBand)
    {
        g.setColour (theme::curve.withAlpha (0.55f));
        g.fillPath (dashedSumOutline);
    }

    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The glow and the line are stroked again only when the scale changes or updateCurves resets
    // it.
    if (scale != solidOutlineScale)
    {
        solidOutlineScale = scale;
        juce::PathStrokeType (7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (solidSumGlow, solidSumPath, {}, scale);
        juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (solidSumLine, solidSumPath, {}, scale);
    }

    g.setColour (theme::curve.withAlpha (0.1f));
    g.fillPath (solidSumGlow);
    g.setColour (theme::curve);
    g.fillPath (solidSumLine);

    if (hasSideOrRightBand)
    {
        const juce::Rectangle<float> legendArea (plotArea.getX() + 44.0f, plotArea.getY() + 10.0f,
                                                 juce::jmax (0.0f, plotArea.getWidth() - 88.0f),
                                                 juce::jmin (14.0f, juce::jmax (0.0f, plotArea.getHeight() - 20.0f)));
        g.setFont (legendFont);
        g.setColour (theme::textMuted);
        g.drawText (legendText, legendArea, juce::Justification::centredRight, true);
    }
}

void GraphView::drawWidthHandles (juce::Graphics& g)
{
    const int selected = model.selectedBand();
    // A selection of -1 draws no handles.
    if (selected < 0 || selected >= kNumBands)
        return;

    const auto& band = model.band (selected);
    if (! graph::isDrawableBand (band) || ! graph::shapeHasWidthHandles (band.type))
        return;

    const auto node = nodePosition (selected);
    const float lower = widthHandleX (selected, -1);
    const float upper = widthHandleX (selected, 1);
    const auto colour = theme::bandColour (selected);

    g.setColour (colour.withAlpha (0.5f));
    // A line joins the two handles at the node's height; each handle is a 4 by 12 px bar.
    g.drawLine (lower, node.y, upper, node.y, 1.0f);
    g.setColour (colour);
    for (const float h : { lower, upper })
        g.fillRoundedRectangle (h - 2.0f, node.y - 6.0f, 4.0f, 12.0f, 2.0f);
}

void GraphView::drawNodes (juce::Graphics& g)
{
    const int solo = model.soloBand();

    for (int b = 0; b < kNumBands; ++b)
    {
        const auto& band = model.band (b);
        if (! graph::isDrawableBand (band))
            continue;

        const auto centre = nodePosition (b);
        const bool selected = b == model.selectedBand();
        // The selected node is larger: a 9 px radius against 7.5.
        const float r = selected ? 9.0f : 7.5f;
        const auto colour = theme::bandColour (b);
        const auto disc = juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (centre);

        if (selected || b == hoverBand || b == dragBand)
        {
            g.setColour (colour.withAlpha (0.22f));
            // A halo 3.4 radii across sits behind an emphasised node: 30.6 px for a selected one.
            g.fillEllipse (juce::Rectangle<float> (3.4f * r, 3.4f * r).withCentre (centre));
        }

        if (band.on)
        {
            g.setColour (colour);
            g.fillEllipse (disc);
        }
        else
        {
            // A switched-off band shows a hollow disc filled with the plot's lower colour.
            g.setColour (theme::graphBottom);
            g.fillEllipse (disc);
            g.setColour (colour.withAlpha (0.7f));
            g.drawEllipse (disc, 1.5f);
        }

        if (selected)
        {
            g.setColour (juce::Colours::white);
            g.drawEllipse (disc.expanded (2.0f), 1.5f);
        }

        g.setFont (numberFont);
        // The number is dark on a lit disc and in the band's colour on a hollow one.
        g.setColour (band.on ? kLitNumberColour : colour);
        g.drawText (numberTexts[static_cast<size_t> (b)], disc.translated (0.0f, -0.5f), juce::Justification::centred, false);

        // A node pinned at the edge points the way its level lies beyond the range.
        if (const auto edge = graph::nodePinnedEdge (plotArea, displayRangeDb(), band, sampleRate()); edge != 0)
        {
            // The arrow sits 7 px beyond the node's right rim, its tip 5 px toward the edge
            // passed: up for +1, down for -1.
            const float x = centre.x + r + 7.0f, tip = centre.y - static_cast<float> (edge) * 5.0f;
            juce::Path arrow;
            arrow.addTriangle (x - 4.0f, centre.y + static_cast<float> (edge) * 2.0f, x + 4.0f, centre.y + static_cast<float> (edge) * 2.0f, x, tip);
            g.setColour (colour);
            g.fillPath (arrow);
        }

        if (b == solo)
        {
            g.setFont (soloFont);
            g.setColour (colour);
            g.drawText (soloText, juce::Rectangle<float> (centre.x - 30.0f, centre.y + r + 6.0f, 60.0f, 12.0f),
                        juce::Justification::centred, false);
        }
    }
}

// A dynamic band's curve at its live gain, lighter than the set one, and a mark on its node at
// that gain with a line from the set gain.
void GraphView::drawLiveGains (juce::Graphics& g)
{
    // Live curves are rebuilt when an offset moved or when the set curves were recomputed since
    // the last build.
    if (! livePathsValid || liveComputations != curveComputations)
        buildLiveCurves();

    for (int b = 0; b < kNumBands; ++b)
    {
        const auto index = static_cast<size_t> (b);
        if (liveOffsetDb[index] == 0.0f || liveCurvePaths[index].isEmpty())
            continue;

        const auto colour = theme::bandColour (b).brighter (0.5f);
        g.setColour (colour.withAlpha (0.8f));
        g.strokePath (liveCurvePaths[index], juce::PathStrokeType (1.4f));

        const auto& band = model.band (b);
        const auto node = nodePosition (b);
        // The live mark is kept as far inside the plot as a pinned node.
        const float y = juce::jlimit (plotArea.getY() + graph::kPinnedNodeInset, plotArea.getBottom() - graph::kPinnedNodeInset,
                                      yForDb (band.gain + liveOffsetDb[index]));
        // The line starts at the node's rim, so the node's number stays clear.
        if (std::abs (y - node.y) > 10.0f)
        {
            g.setColour (colour.withAlpha (0.6f));
            // Starts 10 px from the node's centre, on the mark's side.
            g.drawLine (node.x, node.y + std::copysign (10.0f, y - node.y), node.x, y, 1.5f);
        }
        g.setColour (colour);
        g.fillRoundedRectangle (node.x - 7.0f, y - 2.0f, 14.0f, 4.0f, 2.0f);
    }
}

void GraphView::buildLiveCurves()
{
    livePathsValid = true;
    liveComputations = curveComputations;
    for (int b = 0; b < kNumBands; ++b)
    {
        const auto index = static_cast<size_t> (b);
        auto& path = liveCurvePaths[index];
        path.clear();
        const auto& levels = curves.bandDb[index];
        // A band with no live offset, no curve, or no longer dynamic in the cached bands gets no
        // live path.
        if (liveOffsetDb[index] == 0.0f || levels.empty() || ! isDynamicActive (cachedBands[index]))
            continue;

        graph::offsetBandLevels (cachedBands[index], liveOffsetDb[index], curves, sampleRate(), levels, liveLevels);

        // Only where the live curve parts from the set one: the rest would be drawn over it.
        constexpr double kApartDb = 0.01;
        // first starts past the end and last at 0, so first <= last holds only once some point
        // differs.
        size_t first = liveLevels.size(), last = 0;
        for (size_t j = 0; j < liveLevels.size(); ++j)
        {
            if (std::abs (liveLevels[j] - levels[j]) > kApartDb)
            {
                first = std::min (first, j);
                last = j;
            }
        }
        // One point of margin on each side joins the live curve to the set one: points apart from
        // 10 to 20 give a path over points 9 to 21.
        if (first <= last)
            buildLevelPath (path, liveLevels, first > 0 ? first - 1 : 0, std::min (last + 2, liveLevels.size()));
    }
}

void GraphView::drawEmptyState (juce::Graphics& g)
{
    // Any band in use hides the empty-state text.
    for (const auto& band : model.bands())
        if (band.used)
            return;

    // Both lines are centred in a 500 px wide box, their boxes 54 and 28 px above the positions
    // that would centre them in the plot.
    const float left = plotArea.getX() + (plotArea.getWidth() - 500.0f) / 2.0f;
    g.setFont (headlineFont);
    g.setColour (theme::textDim);
    g.drawText (headlineText, juce::Rectangle<float> (left, plotArea.getY() + (plotArea.getHeight() - 24.0f) / 2.0f - 54.0f, 500.0f, 24.0f),
                juce::Justification::centred, true);
    g.setFont (hintFont);
    g.setColour (theme::textMuted);
    g.drawText (hintText, juce::Rectangle<float> (left, plotArea.getY() + (plotArea.getHeight() - 20.0f) / 2.0f - 28.0f, 500.0f, 20.0f),
                juce::Justification::centred, true);
}

//==============================================================================
} // namespace velqor
