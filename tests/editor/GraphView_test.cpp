/*
 * Tests the graph view by painting it into images and checking pixels at the positions the graph's
 * own geometry functions return, along with counts of how often it recomputes its response curves.
 * Each test builds a GraphRig, whose fake band control feeds an editor model that the graph reads.
 * The test then edits bands, settings, analyser data or other-track data and calls paint, which
 * refreshes the model before drawing, as an editor tick would. Pictures are compared either pixel
 * for pixel against a fresh rig that reached the same state directly, or by counting near-matching
 * pixels in small areas around nodes, curves, labels and grid lines.
 */
#include "editor/AnalyzerSettings.h"
#include "editor/EditorLayout.h"
#include "editor/EditorModel.h"
#include "editor/GraphView.h"
#include "editor/OtherTracks.h"
#include "editor/SpectrumAnalyzer.h"
#include "editor/support/EditorInput.h"
#include "editor/support/FakeBandControl.h"
#include "editor/support/OtherTrackRig.h"
#include "editor/GraphGeometry.h"
#include "editor/ResponseCurves.h"
#include "theme/Palette.h"
#include "processor/support/AudioRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velqor
{
namespace
{
// Copies b and clears its on flag, so a test can place a band that exists but is switched off.
BandSettings switchedOff (BandSettings b)
{
    b.on = false;
    return b;
}

// Largest per-channel difference of red, green and blue, ignoring alpha; for example (10,200,50)
// against (14,190,50) gives 10. Every colour tolerance in these tests is in these units.
int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()) });
}

// Sum of red, green and blue, from 0 to 765; it tells a bright line from the darker backdrop
// regardless of hue.
int brightness (juce::Colour c)
{
    return c.getRed() + c.getGreen() + c.getBlue();
}

// A graph at the size the editor gives it by default, on a model of bands the test writes
// directly; it is painted on its own, so pixel positions are the graph's local coordinates that
// the geometry functions return. Each picture follows a tick of the model, as in the editor.
struct GraphRig
{
    // Band state that the tests write directly; the model reads from it, so changes reach the
    // graph only after model.refresh.
    FakeBandControl control;
    EditorModel model { control };
    // Display range and analyser mode, which the graph reads when it paints.
    EditorSettings settings;
    // Spectra from before and after the filter; tests fill displayDb and hasSignal to make the
    // analyser draw.
    SpectrumAnalyzer pre, post;
    GraphView graph { model, settings, pre, post };

    GraphRig()
    {
        // Sizes the graph as the editor's default layout does, so the fixed pixel offsets used in
        // the tests fall inside the plot.
        const auto layout = layout::computeLayout (layout::kDefaultWidth, layout::kDefaultHeight);
        graph.setSize (layout.graph.getWidth(), layout.graph.getHeight());
    }

    juce::Image paint()
    {
        // Refreshing first mirrors the editor's tick, so band edits made through control reach the
        // model before the graph draws.
        model.refresh();
        // jmax keeps the image at least 1x1, so zero-size graphs in the small-plot test can still
        // be painted; the image starts cleared.
        juce::Image image (juce::Image::ARGB, juce::jmax (1, graph.getWidth()), juce::jmax (1, graph.getHeight()), true);
        juce::Graphics g (image);
        graph.paintEntireComponent (g, false);
        return image;
    }

    juce::Colour pixel (const juce::Image& image, juce::Point<float> p) const
    {
        // Flooring each coordinate picks the pixel that contains a point given in float graph
        // coordinates.
        return image.getPixelAt (static_cast<int> (std::floor (p.x)), static_cast<int> (std::floor (p.y)));
    }

    // Pixels of the image inside area that are within tolerance of colour.
    int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 6) const
    {
        int count = 0;
        // Clipping to the image first lets callers pass areas that spill past an edge, such as a
        // box around a node near a border.
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (colourDistance (image.getPixelAt (x, y), colour) <= tolerance)
                    ++count;
        return count;
    }

    graph::ResponseCurves curves()
    {
        graph::ResponseCurves result;
        // Computes the same curves the graph draws, from the model's bands, the plot area and the
        // graph's sample rate, so tests can find a curve's y at any column.
        graph::computeResponseCurves (model.bands(), graph.getPlotArea(), graph.sampleRate(), result);
        return result;
    }
};
} // namespace

TEST (GraphView, CurvesAreComputedOnceAfterEachChangeAndNotOnOrdinaryRepaints)
{
    GraphRig rig;
    // The band is added before the model is refreshed, so the first paint sees exactly one change.
    const int band = rig.control.addBand (FilterShape::Bell, 1000.0, 6.0, 1.0);
    rig.model.refresh();

    rig.paint();
    const int first = rig.graph.getCurveComputationCount();
    // The first paint after setup computes the curves exactly once.
    EXPECT_EQ (first, 1);

    // Each step makes a change and states how many fresh computations it should cost; painting
    // twice afterwards checks that the second paint reuses the result.
    struct Step { const char* what; std::function<void()> change; int computations; };
    const Step steps[] {
        { "repaint", [] {}, 0 },
        { "select, hover, solo", [&] { rig.model.selectBand (band); rig.graph.hoverBand = band; rig.control.solo = band; }, 0 },
        { "host changes the gain", [&] { rig.control.setBandParameter (band, BandParam::gain, -3.0f); rig.model.refresh(); }, 1 },
        { "tick without a change", [&] { rig.model.refresh(); }, 0 },
        { "resize", [&] { rig.graph.setSize (rig.graph.getWidth() - 40, rig.graph.getHeight()); }, 1 },
        { "display range", [&] { rig.settings.displayRange = 0; }, 1 },
        { "sample rate", [&] { rig.control.rate = 44100.0; }, 1 },
    };

    // The counts accumulate: the steps cost 0,0,1,0,1,1,1, so after the last step the total is
    // first plus 4.
    int expected = first;
    for (const auto& step : steps)
    {
        // The model refresh inside paint is what lets a host change reach the graph; the
        // tick-without-change step shows that a refresh alone costs nothing.
        step.change();
        expected += step.computations;
        rig.paint();
        // A second paint with nothing changed in between must not add to the count.
        rig.paint();
        EXPECT_EQ (rig.graph.getCurveComputationCount(), expected) << step.what;
    }
}

// The graph keeps what lies over the spectrum in an image of its own and rebuilds it only where it
// held something: after bands move, grow, shrink or go, the picture is the one a new graph paints.
TEST (GraphView, ChangedBandsLeaveNothingOfTheirEarlierPicture)
{
    GraphRig rig;
    const int shelf = rig.control.addBand (FilterShape::LowShelf, 200.0, 12.0, 0.7);
    const int bell = rig.control.addBand (FilterShape::Bell, 3000.0, -9.0, 2.0);
    rig.model.selectBand (shelf);
    rig.paint();

    struct Step { const char* what; std::function<void (FakeBandControl&)> change; };
    const Step steps[] {
        { "the shelf turns to a cut", [&] (FakeBandControl& c) { c.setBandParameter (shelf, BandParam::gain, -12.0f); } },
        { "the bell moves and narrows", [&] (FakeBandControl& c) { c.setBandParameter (bell, BandParam::freq, 300.0f); c.setBandParameter (bell, BandParam::q, 8.0f); } },
        { "the shelf goes", [&] (FakeBandControl& c) { c.removeBand (shelf); } },
    };
    // The steps applied so far, replayed in order on a fresh rig so that it reaches the same band
    // state without ever painting the earlier ones.
    std::vector<const Step*> done;
    for (const auto& step : steps)
    {
        step.change (rig.control);
        done.push_back (&step);
        const auto image = rig.paint();

        // Built anew for each step, so its picture cannot hold leftovers of earlier states.
        GraphRig fresh;
        fresh.control.addBand (FilterShape::LowShelf, 200.0, 12.0, 0.7);
        fresh.control.addBand (FilterShape::Bell, 3000.0, -9.0, 2.0);
        for (const auto* earlier : done)
            earlier->change (fresh.control);
        fresh.model.refresh();
        // Copies whatever selection the reused rig ended with, so both pictures draw the same
        // selected band.
        fresh.model.selectBand (rig.model.selectedBand());
        const auto expected = fresh.paint();

        // Exact pixel comparison: any trace of an earlier overlay fails the test.
        int differing = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                differing += image.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0) << step.what;
    }
}

TEST (GraphView, BandWithANonFiniteValueIsNeitherDrawnNorRecomputedEveryFrame)
{
    GraphRig rig;
    // Starts from flat bands and places a valid bell in slot 1, so the reference picture has a
    // real curve in it.
    rig.control.bands = makeFlatBands();
    rig.control.bands[1] = makeBand (FilterShape::Bell, 300.0, 6.0, 1.0);
    // The reference picture, taken before any bad value is written.
    const auto clean = rig.paint();

    // NaN and infinity are each written into freq, gain and q of band 4 in turn, giving six cases.
    for (const double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        for (const auto field : { &BandSettings::freq, &BandSettings::gain, &BandSettings::q })
        {
            rig.control.bands[4] = makeBand (FilterShape::Bell, 2000.0, 6.0, 1.0, 12, StereoPlacement::Side);
            // The pointer-to-member assignment changes only the one field under test.
            rig.control.bands[4].*field = bad;
            rig.model.selectBand (4);   // not even a selected bad band shows up

            const auto image = rig.paint();
            // Whatever the first paint computed, the next two paints must compute nothing more, so
            // a bad band cannot keep the curves marked stale.
            const int computations = rig.graph.getCurveComputationCount();
            rig.paint();
            rig.paint();
            EXPECT_EQ (rig.graph.getCurveComputationCount(), computations);

            // Tolerance 2 requires that no pixel anywhere comes close to band 4's colour.
            EXPECT_EQ (rig.pixelsNear (image, image.getBounds(), theme::bandColour (4), 2), 0);
            // The rest of the picture is as without that band: same sums, no legend.
            const auto plot = rig.graph.getPlotArea().toNearestInt();
            // The plot area must match the clean picture exactly, pixel for pixel.
            int differing = 0;
            for (int y = plot.getY(); y < plot.getBottom(); ++y)
                for (int x = plot.getX(); x < plot.getRight(); ++x)
                    differing += image.getPixelAt (x, y) != clean.getPixelAt (x, y) ? 1 : 0;
            EXPECT_EQ (differing, 0);
            // Restores band 4 and clears the selection, so the next case starts from the clean
            // state.
            rig.control.bands[4] = makeFlatBands()[4];
            rig.model.selectBand (-1);
        }
    }
}

// A dynamic Bell shows the area its gain can move through, and its live gain only while the
// processor reports it away from the set gain; a frame without movement repaints nothing, and
// without a dynamic band no reading is even looked at.
TEST (GraphView, ADynamicBandShowsItsRangeAndItsLiveGainWhileItMoves)
{
    GraphRig rig;
    // Set gain 0 dB with a range of -9 dB; the test expects -4.5 dB to be shaded and -10.5 dB to
    // be untouched.
    auto band = makeBand (FilterShape::Bell, 1000.0, 0.0, 1.0);
    band.dynamic.rangeDb = -9.0;
    rig.control.bands[3] = band;
    // Painted while dynamics are still off, as the baseline for the shading checks.
    const auto plain = rig.paint();

    rig.control.bands[3].dynamic.on = true;
    const auto resting = rig.paint();
    const auto node = rig.graph.nodePosition (3);
    const auto colour = theme::bandColour (3);
    // Halfway into the range, at the node's frequency.
    const juce::Point<float> insideRange { node.x, rig.graph.yForDb (-4.5) };
    EXPECT_LT (colourDistance (rig.pixel (resting, insideRange), colour), colourDistance (rig.pixel (plain, insideRange), colour))
        << "the range is shaded in the band's colour";
    const juce::Point<float> outsideRange { node.x, rig.graph.yForDb (-10.5) };
    // 1.5 dB past the range's end, the pixel must be exactly the baseline's.
    EXPECT_EQ (rig.pixel (resting, outsideRange), rig.pixel (plain, outsideRange));
    // followDynamics reports whether the shown live gains changed; with no reading yet, there is
    // nothing to repaint.
    EXPECT_FALSE (rig.graph.followDynamics()) << "no reading yet: nothing moves";

    // The processor reports the band 4 dB down: its live curve and the mark on its node.
    rig.control.readings[3] = { true, -20.0f, -4.0f };
    // The reported -4 dB becomes the shown offset; feeding the same reading again reports no
    // change.
    EXPECT_TRUE (rig.graph.followDynamics());
    EXPECT_FLOAT_EQ (rig.graph.shownGainOffsetDb (3), -4.0f);
    EXPECT_FALSE (rig.graph.followDynamics()) << "the same reading again";
    const auto moving = rig.paint();

    // The mark sits 4 px right of the node at -4 dB, in the band colour brightened by 0.5, within
    // a tolerance of 12.
    EXPECT_LT (colourDistance (rig.pixel (moving, { node.x + 4.0f, rig.graph.yForDb (-4.0) }), colour.brighter (0.5f)), 12);
    auto curves = rig.curves();
    // Curve-array column at 1500 Hz, measured from the plot's left edge.
    const auto column = static_cast<size_t> (std::lround (rig.graph.xForFrequency (1500.0) - rig.graph.getPlotArea().getX()));
    std::vector<double> live;
    // Recomputes band 3's levels with the -4 dB offset into live, giving the curve the graph
    // should draw while the band moves.
    graph::offsetBandLevels (rig.control.bands[3], -4.0, curves, rig.graph.sampleRate(), curves.bandDb[3], live);
    const juce::Point<float> onLiveCurve { rig.graph.getPlotArea().getX() + static_cast<float> (column), rig.graph.yForDb (live[column]) };
    // ASSERT stops the test here if the two curves are too close for the brightness check that
    // follows to mean anything.
    ASSERT_LT (live[column], -1.0) << "far enough from the set curve to tell them apart";
    // On the live curve, the moving picture must exceed the resting one by more than 150 in summed
    // channels.
    EXPECT_GT (brightness (rig.pixel (moving, onLiveCurve)), brightness (rig.pixel (resting, onLiveCurve)) + 150);

    // Back at rest the picture is the resting one again.
    rig.control.readings[3].gainOffsetDb = 0.0f;
    // Returning to a zero offset is itself a change, so one repaint is due.
    EXPECT_TRUE (rig.graph.followDynamics());
    EXPECT_EQ (rig.graph.shownGainOffsetDb (3), 0.0f);
    const auto rested = rig.paint();
    // Every pixel must match the resting picture, so no trace of the live curve or its mark
    // remains.
    int differing = 0;
    for (int y = 0; y < rested.getHeight(); ++y)
        for (int x = 0; x < rested.getWidth(); ++x)
            differing += rested.getPixelAt (x, y) != resting.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);

    // A band that cannot move, or no dynamic band at all: no reading is looked at.
    for (const auto shape : { FilterShape::LowCut, FilterShape::Bell })
    {
        rig.control.bands[3].type = shape;
        rig.control.bands[3].dynamic.on = shape != FilterShape::Bell;
        rig.model.refresh();
        // readingLookups counts reads from the fake control; followDynamics must leave it
        // unchanged.
        const int lookups = rig.control.readingLookups;
        EXPECT_FALSE (rig.graph.followDynamics());
        EXPECT_EQ (rig.control.readingLookups, lookups);
    }
}

TEST (GraphView, PlotsTooSmallDrawNoCurvesOrNodes)
{
    GraphRig rig;
    rig.control.bands = makeFlatBands();
    rig.control.bands[0] = makeBand (FilterShape::Bell, 1000.0, 6.0, 1.0);
    rig.control.bands[1] = makeBand (FilterShape::LowCut, 100.0, 0.0, 0.7, 24, StereoPlacement::Side);
    rig.model.selectBand (0);

    // Graph sizes whose plot is narrower than 1 px or not taller than 36 px.
    const juce::Point<int> sizes[] { { 0, 0 }, { 2, 400 }, { 600, 38 }, { 600, 20 }, { 1, 1 } };
    for (const auto size : sizes)
    {
        rig.graph.setSize (size.x, size.y);
        // hasUsablePlot must be false for every listed size.
        EXPECT_FALSE (rig.graph.hasUsablePlot());

        const auto image = rig.paint();
        for (const int b : { 0, 1 })
        {
            // Nothing close to either band's colour may be drawn at these sizes.
            EXPECT_EQ (rig.pixelsNear (image, image.getBounds(), theme::bandColour (b), 2), 0) << size.toString();
            const auto node = rig.graph.nodePosition (b);
            // Geometry queries must still return finite numbers when the plot is unusable.
            EXPECT_TRUE (std::isfinite (node.x) && std::isfinite (node.y)) << size.toString();
            EXPECT_TRUE (std::isfinite (rig.graph.widthHandleX (b, 1))) << size.toString();
        }
        EXPECT_TRUE (std::isfinite (rig.graph.frequencyForX (10.0f)));
        EXPECT_TRUE (std::isfinite (rig.graph.dbForY (10.0f)));
    }

    // Back at a usable size everything is drawn again.
    rig.graph.setSize (800, 400);
    const auto image = rig.paint();
    EXPECT_GT (rig.pixelsNear (image, image.getBounds(), theme::bandColour (0), 2), 50);
}

TEST (GraphView, NodesSumsHandlesLegendAndSoloWhereTheGeometryPutsThem)
{
    GraphRig rig;
    auto& bands = rig.control.bands;
    bands = makeFlatBands();
    bands[0] = makeBand (FilterShape::Bell, 100.0, 6.0, 1.0);
    // Band 2 exists but is switched off.
    bands[2] = switchedOff (makeBand (FilterShape::Bell, 1000.0, -4.0, 1.0));
    bands[6] = makeBand (FilterShape::HighCut, 8000.0, 0.0, 0.707, 24);
    bands[9] = makeBand (FilterShape::Bell, 400.0, -6.0, 2.0, 12, StereoPlacement::Side);
    rig.model.selectBand (0);
    // Soloing band 0 makes the SOLO label appear under its node.
    rig.control.solo = 0;

    const auto image = rig.paint();

    // Lit discs in their band colour below the number; the switched-off band a dark disc with a
    // coloured outline.
    for (const int b : { 0, 6, 9 })
    {
        const auto node = rig.graph.nodePosition (b);
        // 5 px below the node centre lies inside the disc, below its number, and must be exactly
        // the band colour.
        EXPECT_EQ (colourDistance (rig.pixel (image, node.translated (0.0f, 5.0f)), theme::bandColour (b)), 0) << b;
    }
    const auto offNode = rig.graph.nodePosition (2);
    // The switched-off disc's inside must match graphBottom within 1.
    EXPECT_LE (colourDistance (rig.pixel (image, offNode.translated (0.0f, 5.0f)), theme::graphBottom), 1);
    // The expected outline colour is the band colour at 0.7 alpha over graphBottom; tolerance 40
    // allows for antialiasing.
    const auto outline = theme::graphBottom.overlaidWith (theme::bandColour (2).withAlpha (0.7f));
    EXPECT_GT (rig.pixelsNear (image, juce::Rectangle<float> (20.0f, 20.0f).withCentre (offNode).toNearestInt(), outline, 40), 4);

    // The selected band: white ring, and width handles at its bandwidth edges.
    const auto selected = rig.graph.nodePosition (0);
    // 11 px below the centre falls on the lower edge of the ring; any near-white pixel in a 4 px
    // box counts.
    EXPECT_GT (rig.pixelsNear (image, juce::Rectangle<float> (4.0f, 4.0f).withCentre (selected.translated (0.0f, 11.0f)).toNearestInt(),
                               juce::Colours::white, 60), 0);
    for (const int side : { -1, 1 })
    {
        // 4 px above the node's y, at the x the geometry gives for each bandwidth edge.
        const juce::Point<float> handle { rig.graph.widthHandleX (0, side), selected.y - 4.0f };
        EXPECT_EQ (colourDistance (rig.pixel (image, handle), theme::bandColour (0)), 0) << side;
    }

    // SOLO under the soloed node, in its colour.
    const auto soloArea = juce::Rectangle<float> (selected.x - 30.0f, selected.y + 9.0f + 6.0f, 60.0f, 12.0f).toNearestInt();
    EXPECT_GT (rig.pixelsNear (image, soloArea, theme::bandColour (0), 30), 5);

    // The summed curves where the summed response puts them: solid at full strength, dashed
    // (in dashes) where the Side band pulls it away from the solid one.
    const auto curves = rig.curves();
    const auto plot = rig.graph.getPlotArea();
    for (const float hz : { 50.0f, 700.0f, 3000.0f })
    {
        // Converts each frequency to a curve-array column and back to graph x, so the sampled
        // point lies exactly where solidSumDb is defined.
        const auto column = static_cast<size_t> (std::lround (rig.graph.xForFrequency (hz) - plot.getX()));
        const juce::Point<float> p { plot.getX() + static_cast<float> (column), rig.graph.yForDb (curves.solidSumDb[column]) };
        EXPECT_LE (colourDistance (rig.pixel (image, p), theme::curve), 40) << hz;
    }
    const float sideX = rig.graph.xForFrequency (400.0);
    int dashedHits = 0;
    // Scans 13 columns around 400 Hz, the Side band's centre; because dashes leave gaps, only 4
    // bright hits are required.
    for (int dx = -6; dx <= 6; ++dx)
    {
        const auto column = static_cast<size_t> (std::lround (sideX - plot.getX()) + dx);
        const juce::Point<float> p { plot.getX() + static_cast<float> (column), rig.graph.yForDb (curves.dashedSumDb[column]) };
        // More than 350 in summed channels marks the bright dashed line against the dark plot.
        dashedHits += brightness (rig.pixel (image, p)) > 350 ? 1 : 0;
    }
    EXPECT_GE (dashedHits, 4);

    // The legend, right-aligned at the top, because a band is placed Side.
    const auto legendArea = juce::Rectangle<float> (plot.getRight() - 400.0f, plot.getY() + 10.0f, 356.0f, 14.0f).toNearestInt();
    EXPECT_GT (rig.pixelsNear (image, legendArea, theme::textMuted, 30), 20);

    // Without the Side band, and without solo: no legend, no SOLO, no handles of a cut band.
    bands[9].place = StereoPlacement::Stereo;
    rig.control.solo = -1;
    // Selecting the HighCut band: the pixels at its width-handle positions must stay far from its
    // colour.
    rig.model.selectBand (6);
    const auto plain = rig.paint();
    EXPECT_EQ (rig.pixelsNear (plain, legendArea, theme::textMuted, 30), 0);
    EXPECT_EQ (rig.pixelsNear (plain, soloArea, theme::bandColour (0), 30), 0);
    const auto cutNode = rig.graph.nodePosition (6);
    for (const int side : { -1, 1 })
        EXPECT_GT (colourDistance (rig.pixel (plain, { rig.graph.widthHandleX (6, side), cutNode.y - 4.0f }), theme::bandColour (6)), 30);
}

// The selected band's curve outline is kept between repaints; it must follow the band and the
// pixel scale, so a repaint after either change matches a graph that never saw the old state.
TEST (GraphView, SelectedCurveFollowsItsBandAndThePixelScale)
{
    // Paints through a scale transform into an image sized to match, so the graph draws at a
    // higher pixel density.
    auto paintAt = [] (GraphRig& rig, float scale)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt (static_cast<float> (rig.graph.getWidth()) * scale),
                           juce::roundToInt (static_cast<float> (rig.graph.getHeight()) * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        rig.graph.paintEntireComponent (g, false);
        return image;
    };
    auto differingPixels = [] (const juce::Image& a, const juce::Image& b)
    {
        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return count;
    };
    // Resets to flat bands with a single selected bell at 300 Hz and the given gain.
    auto select = [] (GraphRig& rig, double gain)
    {
        rig.control.bands = makeFlatBands();
        rig.control.bands[0] = makeBand (FilterShape::Bell, 300.0, gain, 1.0);
        rig.model.selectBand (0);
    };

    // reused first paints the +9 dB state so its selected outline is kept, then moves to -9 dB;
    // fresh only ever sees -9 dB.
    GraphRig reused;
    select (reused, 9.0);
    paintAt (reused, 1.0f);
    select (reused, -9.0);
    // At scale 1 the kept outline must follow the gain change; at scale 2 it must also be rebuilt
    // for the new pixel scale.
    for (const float scale : { 1.0f, 2.0f })
    {
        GraphRig fresh;
        select (fresh, -9.0);
        EXPECT_EQ (differingPixels (paintAt (reused, scale), paintAt (fresh, scale)), 0) << scale;
    }
}

TEST (GraphView, EmptyStateOnlyWithoutBands)
{
    GraphRig rig;
    rig.control.bands = makeFlatBands();
    // A 500 by 24 box centred on the plot and then raised 54 px, where the empty-state headline is
    // checked.
    const auto plot = rig.graph.getPlotArea();
    const auto headline = juce::Rectangle<float> (plot.getX() + (plot.getWidth() - 500.0f) / 2.0f,
                                                  plot.getY() + (plot.getHeight() - 24.0f) / 2.0f - 54.0f, 500.0f, 24.0f).toNearestInt();

    // With only flat bands, the headline's text is drawn in textDim.
    EXPECT_GT (rig.pixelsNear (rig.paint(), headline, theme::textDim, 20), 20);

    // Even a switched-off band at 0 dB counts as a band, so the headline disappears.
    rig.control.bands[11] = switchedOff (makeBand (FilterShape::Bell, 19000.0, 0.0, 1.0));
    EXPECT_EQ (rig.pixelsNear (rig.paint(), headline, theme::textDim, 20), 0);
}

// Another track draws as a line in its colour only once chosen; where it masks this track the plot
// is shaded, and the pointer there names it with both levels. Without the masking view the line
// stays and the shading and the label go.
TEST (GraphView, AChosenTrackDrawsItsLineAndItsMaskingWithTheLabelUnderThePointer)
{
    GraphRig rig;
    rig.settings.analyzerMode = 0; // the other track alone over the backdrop
    // Holds the other-tracks data that the graph is pointed at, and a track it can publish into
    // it.
    OtherTrackRig tracks;
    rig.graph.showOtherTracks (&tracks.others);
    // Publishes the other track with energy between 100 and 300 Hz at -20 dB.
    ASSERT_TRUE (tracks.publish (OtherTrackRig::band (100.0, 300.0, -20.0f)));
    const auto thisTrack = OtherTrackRig::band (150.0, 250.0, -22.0f);

    const auto plot = rig.graph.getPlotArea();
    const auto lineAt = [&] (double hz) {
        // Where the other track's line should be: its -20 dB level plus the analyser tilt at hz,
        // placed with the spectrum's y mapping.
        return juce::Point<float> (rig.graph.xForFrequency (hz), graph::spectrumY (plot, -20.0f + analyzer::tiltDb (hz)));
    };
    // A 5 by 7 box around a point, which allows for antialiasing and for a line that misses the
    // computed row by a pixel or two.
    const auto around = [] (juce::Point<float> p) { return juce::Rectangle<int> (static_cast<int> (p.x) - 2, static_cast<int> (p.y) - 3, 5, 7); };
    const juce::Colour green (OtherTrackRig::kGreen);
    // 10 dB under this track's level: inside the band the masking shades below the two levels.
    const auto lowDown = [&] (double hz) { return juce::Point<float> (rig.graph.xForFrequency (hz), graph::spectrumY (plot, -32.0f + analyzer::tiltDb (hz))); };
    // How much redder a point 10 dB below both levels is than in the reference picture; the
    // masking shade must raise red there.
    const auto redder = [&] (const juce::Image& image, const juce::Image& reference, double hz) {
        return rig.pixel (image, lowDown (hz)).getRed() - rig.pixel (reference, lowDown (hz)).getRed();
    };

    const auto plain = rig.paint();
    // Before any track is chosen, refreshing the other tracks reports no change.
    EXPECT_FALSE (tracks.others.refresh (thisTrack.data(), 0.03f));
    rig.graph.refresh (false, false);
    // Only the second of two back-to-back graph refreshes is checked, and it must report nothing
    // to repaint.
    EXPECT_FALSE (rig.graph.refresh (false, false));
    const auto unchosen = rig.paint();
    EXPECT_EQ (rig.pixelsNear (unchosen, around (lineAt (200.0)), green, 60), 0);
    EXPECT_EQ (redder (unchosen, plain, 200.0), 0);

    // Choosing the track by its id is what makes the following refreshes report a change.
    tracks.others.toggle (tracks.theirs->getId());
    ASSERT_TRUE (tracks.others.refresh (thisTrack.data(), 0.03f));
    EXPECT_TRUE (rig.graph.refresh (false, true)) << "the other tracks may be anywhere on the plot";
    const auto chosen = rig.paint();
    for (const auto hz : { 120.0, 200.0, 280.0 })
        EXPECT_GT (rig.pixelsNear (chosen, around (lineAt (hz)), green, 60), 0) << hz;
    EXPECT_GT (redder (chosen, plain, 200.0), 8) << "masked where both tracks are loud";
    // At 120 Hz only the other track has energy, so there is no masking shade.
    EXPECT_EQ (redder (chosen, plain, 120.0), 0) << "this track is silent there";
    // 2000 Hz lies outside both tracks' bands.
    EXPECT_EQ (redder (chosen, plain, 2000.0), 0);

    // 200 Hz, 40 px below the plot's centre: a point where the two tracks mask each other.
    const juce::Point<float> pointer (rig.graph.xForFrequency (200.0), plot.getCentreY() + 40.0f);
    rig.graph.mouseMove (mouseAt (rig.graph, pointer));
    EXPECT_EQ (rig.graph.maskingHoverText(), juce::String::fromUTF8 ("Bass masks this track: \xe2\x88\x92" "20 dB vs \xe2\x88\x92" "22 dB"));
    const auto labelled = rig.paint();
    // The label's box starts 14 px right of and 18 px below the pointer.
    EXPECT_GT (rig.pixelsNear (labelled, juce::Rectangle<float> (pointer.x + 14.0f, pointer.y + 18.0f, 150.0f, 24.0f).toNearestInt(), theme::text, 40), 20)
        << "the label's text beside the pointer";
    rig.graph.mouseMove (mouseAt (rig.graph, { rig.graph.xForFrequency (2000.0), pointer.y }));
    EXPECT_TRUE (rig.graph.maskingHoverText().isEmpty());

    // Turning the masking view off removes the hover label and the shading, but the other track's
    // line stays.
    tracks.others.setShowsMasking (false);
    rig.graph.mouseMove (mouseAt (rig.graph, pointer));
    EXPECT_TRUE (rig.graph.maskingHoverText().isEmpty());
    const auto linesOnly = rig.paint();
    EXPECT_EQ (redder (linesOnly, plain, 200.0), 0);
    EXPECT_GT (rig.pixelsNear (linesOnly, around (lineAt (200.0)), green, 60), 0);
}

TEST (GraphView, LevelGridFollowsTheDisplayRange)
{
    // Each case pairs a display-range index with levels that must carry a grid line and midpoints
    // that must not: index 0 has lines every 1 dB and index 4 every 10 dB.
    struct Case { int rangeIndex; std::vector<double> lines; std::vector<double> between; };
    const Case cases[] {
        { 0, { -3, -2, -1, 1, 2, 3 }, { -2.5, -1.5, -0.5, 0.5, 1.5, 2.5 } },
        { 4, { -30, -20, -10, 10, 20, 30 }, { -25, -15, -5, 5, 15, 25 } },
    };

    GraphRig rig;
    rig.control.bands = makeFlatBands();
    // A column between the 30 and 40 Hz lines, clear of labels and the empty-state text.
    const int x = static_cast<int> (rig.graph.xForFrequency (35.0));

    for (const auto& c : cases)
    {
        rig.settings.displayRange = c.rangeIndex;
        const auto image = rig.paint();
        // Brightness at a level's row and 4 rows below it; a grid line must be brighter by at
        // least 6, while between lines the two rows differ by at most 2.
        auto rowBrightness = [&] (double db) { return brightness (image.getPixelAt (x, static_cast<int> (rig.graph.yForDb (db)))); };
        auto rowBelow = [&] (double db) { return brightness (image.getPixelAt (x, static_cast<int> (rig.graph.yForDb (db)) + 4)); };

        for (const double v : c.lines)
            EXPECT_GE (rowBrightness (v) - rowBelow (v), 6) << "line at " << v << " dB, range " << c.rangeIndex;
        for (const double v : c.between)
            EXPECT_LE (std::abs (rowBrightness (v) - rowBelow (v)), 2) << "no line at " << v << " dB, range " << c.rangeIndex;
    }
}

TEST (GraphView, AnalyserDrawsPostFillAndLineAndThePreLineInModeTwo)
{
    GraphRig rig;
    rig.control.bands = makeFlatBands();
    rig.control.bands[0] = makeBand (FilterShape::Bell, 19000.0, 0.0, 1.0);   // no empty-state text
    // 300 display points, all at -60 dB after the filter and -30 dB before it.
    rig.post.displayDb.assign (300, -60.0f);
    rig.pre.displayDb.assign (300, -30.0f);
    rig.post.hasSignal = rig.pre.hasSignal = true;

    const auto plot = rig.graph.getPlotArea();
    const float x = rig.graph.xForFrequency (35.0);
    // Analyser y for a level, linear between -108 dB at the plot's bottom and -18 dB at 10 px
    // below its top; -60 dB lands 48/90 of the way up.
    auto yFor = [&] (float db) { return plot.getBottom() + (plot.getY() + 10.0f - plot.getBottom()) * (db + 108.0f) / 90.0f; };
    const juce::Point<float> inFill { x, yFor (-90.0f) };
    const juce::Point<float> onPostLine { x, yFor (-60.0f) };
    const juce::Point<float> onPreLine { x, yFor (-30.0f) };

    // Mode 0 draws no analyser, mode 1 draws the post fill and line, and mode 2 adds the pre line.
    rig.settings.analyzerMode = 0;
    const auto off = rig.paint();
    rig.settings.analyzerMode = 1;
    const auto post = rig.paint();
    rig.settings.analyzerMode = 2;
    const auto both = rig.paint();

    auto blueShift = [&] (const juce::Image& image, juce::Point<float> p)
    {
        const auto c = rig.pixel (image, p), base = rig.pixel (off, p);
        // Blue gain minus red gain against the mode-0 picture, so a bluish overlay scores high
        // while a grey brightening scores near zero.
        return (c.getBlue() - base.getBlue()) - (c.getRed() - base.getRed());
    };
    EXPECT_GT (blueShift (post, inFill), 3);
    EXPECT_GT (blueShift (post, onPostLine), 25);
    // In mode 1, nothing is drawn at the pre level.
    EXPECT_EQ (rig.pixel (post, onPreLine), rig.pixel (off, onPreLine));
    EXPECT_GT (brightness (rig.pixel (both, onPreLine)) - brightness (rig.pixel (off, onPreLine)), 40);

    // A silent analyser is not drawn at all.
    rig.post.hasSignal = rig.pre.hasSignal = false;
    const auto silent = rig.paint();
    for (const auto p : { inFill, onPostLine, onPreLine })
        EXPECT_EQ (rig.pixel (silent, p), rig.pixel (off, p));
}

// The post fill must show the spectrum gradient's colour for its row, laid over what is beneath.
TEST (GraphView, AnalyserFillTakesTheGradientColourOfEachRow)
{
    GraphRig rig;
    rig.control.bands = makeFlatBands();
    rig.control.bands[0] = makeBand (FilterShape::Bell, 19000.0, 0.0, 1.0);   // no empty-state text
    // At -18 dB the post fill reaches nearly to the plot's top, so every sampled row lies inside
    // it.
    rig.post.displayDb.assign (300, -18.0f);
    rig.post.hasSignal = true;

    const auto plot = rig.graph.getPlotArea();
    // The expected fill colours: the spectrum colour at 0.3 alpha at the plot's top, fading to
    // 0.04 at its bottom.
    const auto gradient = juce::ColourGradient::vertical (theme::spectrum.withAlpha (0.3f), plot.getY(),
                                                          theme::spectrum.withAlpha (0.04f), plot.getBottom());
    const int x = static_cast<int> (rig.graph.xForFrequency (35.0));
    // Row of the 0 dB sum, whose glow would tint the rows near it.
    const float sumY = rig.graph.yForDb (0.0);

    rig.settings.analyzerMode = 0;
    const auto off = rig.paint();
    rig.settings.analyzerMode = 1;
    const auto post = rig.paint();

    int checked = 0;
    for (const float fraction : { 0.05f, 0.1f, 0.2f, 0.35f, 0.6f, 0.75f, 0.9f, 0.97f })
    {
        // Rows spread from 20 px below the plot's top to 10 px above its bottom, at the listed
        // fractions.
        const int y = static_cast<int> (plot.getY() + 20.0f + fraction * (plot.getHeight() - 30.0f));
        if (std::abs (static_cast<float> (y) - sumY) < 8.0f)   // under the sum's glow
            continue;

        // The gradient is sampled at the pixel's centre (y + 0.5) relative to the plot and laid
        // over the mode-0 pixel.
        const auto expected = off.getPixelAt (x, y).overlaidWith (
            gradient.getColourAtPosition ((y + 0.5 - plot.getY()) / plot.getHeight()));
        EXPECT_LE (colourDistance (post.getPixelAt (x, y), expected), 2) << "row " << y;
        ++checked;
    }
    // At most two of the eight rows may be skipped for the glow.
    EXPECT_GE (checked, 6);
}

TEST (GraphView, PaintsEveryPixelOfItsBoundsSinceItIsOpaque)
{
    GraphRig rig;
    ASSERT_TRUE (rig.graph.isOpaque());
    // Filled in before painting, so any pixel that still holds this colour was never painted.
    const auto sentinel = juce::Colour (0xffff00ff);

    // Three sizes, including a very short one and one only 1 px wide, where no plot is usable.
    for (const auto size : { juce::Point<int> (1092, 486), juce::Point<int> (300, 30), juce::Point<int> (1, 200) })
    {
        rig.graph.setSize (size.x, size.y);
        // The image is not cleared on creation; the sentinel fill replaces its contents instead.
        juce::Image image (juce::Image::ARGB, size.x, size.y, false);
        image.clear (image.getBounds(), sentinel);
        {
            juce::Graphics g (image);
            rig.graph.paintEntireComponent (g, false);
        }
        // Tolerance 0 counts only exact matches of the sentinel.
        EXPECT_EQ (rig.pixelsNear (image, image.getBounds(), sentinel, 0), 0) << size.toString();
        // Outside the rounded plot it shows the window's background.
        EXPECT_EQ (image.getPixelAt (0, 0), theme::background) << size.toString();
    }
}
} // namespace velqor
