#include "editor/GraphGeometry.h"
#include "editor/ResponseCurves.h"
#include "processor/support/AudioRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velqor
{
namespace
{
// The plot of the default window: graph (14, 66, 1092, 486) less its 1 px border.
const juce::Rectangle<float> kPlot { 1.0f, 1.0f, 1090.0f, 484.0f };
} // namespace

TEST (GraphGeometry, FrequencyAxisSpansThreeDecadesAcrossThePlot)
{
    struct Case { double hz; float x; };
    const Case cases[] {
        { 20.0, kPlot.getX() },
        { 200.0, kPlot.getX() + kPlot.getWidth() / 3.0f },
        { 2000.0, kPlot.getX() + kPlot.getWidth() * 2.0f / 3.0f },
        { 20000.0, kPlot.getRight() },
        { 5.0, kPlot.getX() },           // pinned below the axis
        { 48000.0, kPlot.getRight() },   // and above it
    };

    for (const auto& c : cases)
        EXPECT_NEAR (graph::xForFrequency (kPlot, c.hz), c.x, 1.0e-3) << c.hz << " Hz";
}

TEST (GraphGeometry, LevelAxisPutsZeroInTheMiddleAndTheRange18PxInside)
{
    for (const double range : graph::kDisplayRangesDb)
    {
        EXPECT_FLOAT_EQ (graph::yForDb (kPlot, range, 0.0), kPlot.getCentreY()) << range;
        EXPECT_NEAR (graph::yForDb (kPlot, range, range), kPlot.getY() + 18.0f, 1.0e-3) << range;
        EXPECT_NEAR (graph::yForDb (kPlot, range, -range), kPlot.getBottom() - 18.0f, 1.0e-3) << range;
        // Not clamped: twice the range lies beyond the plot's edge.
        EXPECT_LT (graph::yForDb (kPlot, range, 2.0 * range), kPlot.getY());
    }
}

TEST (GraphGeometry, InversesRoundTripInsideThePlotAndPinOutside)
{
    for (const double hz : { 20.0, 31.5, 440.0, 1000.0, 12345.0, 20000.0 })
        EXPECT_NEAR (graph::frequencyForX (kPlot, graph::xForFrequency (kPlot, hz)), hz, hz * 1.0e-5) << hz;

    for (const double db : { -30.0, -7.25, 0.0, 3.0, 11.9, 40.0 })
        EXPECT_NEAR (graph::dbForY (kPlot, 12.0, graph::yForDb (kPlot, 12.0, db)), db, 1.0e-4) << db;

    EXPECT_DOUBLE_EQ (graph::frequencyForX (kPlot, kPlot.getX() - 50.0f), 20.0);
    EXPECT_NEAR (graph::frequencyForX (kPlot, kPlot.getRight() + 50.0f), 20000.0, 1.0e-6);
}

TEST (GraphGeometry, WidthHandlesLieHalfTheBandwidthEitherSide)
{
    struct Case { double q, lower, upper; };
    const Case cases[] {
        { std::sqrt (2.0), 707.1, 1414.2 },
        { 1.0, 618.0, 1618.0 },
        { 0.707, 517.6, 1932.0 },
    };

    for (const auto& c : cases)
    {
        EXPECT_NEAR (graph::widthHandleFrequency (1000.0, c.q, -1), c.lower, 0.1) << c.q;
        EXPECT_NEAR (graph::widthHandleFrequency (1000.0, c.q, 1), c.upper, 0.1) << c.q;
        EXPECT_NEAR (graph::qFromBandwidth (graph::bandwidthFromQ (c.q)), c.q, 1.0e-9);
    }

    EXPECT_NEAR (graph::bandwidthFromQ (std::sqrt (2.0)), 1.0, 1.0e-9);
}

TEST (GraphGeometry, NodeLevelFollowsTheShape)
{
    constexpr double fs = 48000.0;

    // Gain shapes sit at their gain, unclamped: +12 dB shown at ±6 dB lies above the range (where
    // the node is pinned at the edge).
    EXPECT_EQ (graph::nodeLevelDb (makeBand (FilterShape::Bell, 1000.0, 12.0, 1.0), fs, 6.0), 12.0);
    EXPECT_NEAR (graph::nodePosition (kPlot, 24.0, makeBand (FilterShape::TiltShelf, 1000.0, -12.0, 1.0), fs).y,
                 graph::yForDb (kPlot, 24.0, -12.0), 1.0e-4);

    // Notch and band pass sit on the 0 dB line whatever their gain.
    for (const auto shape : { FilterShape::Notch, FilterShape::BandPass })
        EXPECT_FLOAT_EQ (graph::nodePosition (kPlot, 12.0, makeBand (shape, 500.0, 9.0, 4.0), fs).y, kPlot.getCentreY());
}

TEST (GraphGeometry, CutNodeSitsOnItsCurveInsideThePlot)
{
    constexpr double fs = 44100.0;
    constexpr double range = 6.0;

    struct Case { FilterShape shape; int column; double q; int slope; };
    const Case cases[] {
        { FilterShape::LowCut, 300, 0.707, 12 },   // -3 dB at the corner
        { FilterShape::HighCut, 800, 0.707, 48 },
        { FilterShape::LowCut, 200, 20.0, 24 },    // resonant peak far above the range: kept at +6 dB
        { FilterShape::HighCut, 500, 0.2, 6 },
    };

    for (const auto& c : cases)
    {
        // A frequency the curve is evaluated at, so the node and the curve can be compared exactly.
        BandSnapshot bands = makeFlatBands();
        bands[0] = makeBand (c.shape, graph::evaluationFrequency (kPlot, c.column, fs), 0.0, c.q, c.slope);
        graph::ResponseCurves curves;
        graph::computeResponseCurves (bands, kPlot, fs, curves);

        const auto node = graph::nodePosition (kPlot, range, bands[0], fs);
        const double curveDb = juce::jlimit (-range, range, curves.bandDb[0][static_cast<size_t> (c.column)]);
        EXPECT_NEAR (node.x, kPlot.getX() + static_cast<float> (c.column), 1.0e-3);
        EXPECT_NEAR (node.y, graph::yForDb (kPlot, range, curveDb), 1.0e-3) << c.column;
        EXPECT_TRUE (kPlot.contains (node)) << c.column;
    }
}

// A node whose level lies beyond the display range is pinned inside the plot's edge, whole and
// so grabbable there; one within the range sits at its level.
TEST (GraphGeometry, NodesBeyondTheRangeArePinnedInsideTheEdge)
{
    struct Case
    {
        double gain;
        int edge;
    };
    const Case cases[] { { -12.9, -1 }, { -24.0, -1 }, { 12.9, 1 }, { 24.0, 1 }, { 12.0, 0 }, { -12.0, 0 }, { 0.0, 0 } };
    for (const auto& c : cases)
    {
        const auto band = makeBand (FilterShape::Bell, 1000.0, c.gain, 1.0);
        const auto node = graph::nodePosition (kPlot, 12.0, band, 48000.0);
        EXPECT_EQ (graph::nodePinnedEdge (kPlot, 12.0, band, 48000.0), c.edge) << c.gain;
        if (c.edge == 0)
            EXPECT_FLOAT_EQ (node.y, graph::yForDb (kPlot, 12.0, c.gain)) << c.gain;
        else
            EXPECT_FLOAT_EQ (node.y, c.edge > 0 ? kPlot.getY() + graph::kPinnedNodeInset : kPlot.getBottom() - graph::kPinnedNodeInset) << c.gain;
    }
}

TEST (GraphGeometry, PlotsTooSmallToMapBackHaveNoCoordinates)
{
    // Heights up to 36 px leave no room between the 18 px insets; widths below 1 px no axis.
    const juce::Rectangle<float> plots[] {
        { 1.0f, 1.0f, 0.0f, 0.0f },
        { 1.0f, 1.0f, 0.5f, 400.0f },
        { 1.0f, 1.0f, 600.0f, 36.0f },
        { 1.0f, 1.0f, 600.0f, 20.0f },
    };

    for (const auto& plot : plots)
    {
        EXPECT_FALSE (graph::isUsablePlot (plot)) << plot.toString();
        for (const float p : { -10.0f, 0.0f, 1.0f, 18.0f, 300.0f })
        {
            EXPECT_TRUE (std::isfinite (graph::frequencyForX (plot, p))) << plot.toString();
            EXPECT_TRUE (std::isfinite (graph::dbForY (plot, 12.0, p))) << plot.toString();
        }
        EXPECT_TRUE (std::isfinite (graph::xForFrequency (plot, 1000.0)));
        EXPECT_TRUE (std::isfinite (graph::yForDb (plot, 12.0, 6.0)));
    }

    EXPECT_TRUE (graph::isUsablePlot ({ 1.0f, 1.0f, 1.0f, 36.5f }));
}
} // namespace velqor
