/*
 * Tests the graph's response curves by computing them for a band snapshot on a fixed plot and
 * comparing each column with the band design evaluated directly. compute runs
 * graph::computeResponseCurves into a fresh result. designedDb rebuilds each band's cascade with
 * designBand and multiplies its section magnitudes, so the expected values never pass through the
 * graph code. The cases cover the frequency axis, which sum each stereo placement bends, dynamic
 * range curves, the cap below Nyquist, bands with non-finite values, and how snapshots compare.
 */
#include "editor/GraphGeometry.h"
#include "editor/ResponseCurves.h"
#include "processor/support/AudioRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <limits>

namespace velqor
{
namespace
{
// The plot starts at x = 1 and is 1090 wide, so it spans 1091 columns, 0 to 1090, with one curve
// point each.
const juce::Rectangle<float> kPlot { 1.0f, 1.0f, 1090.0f, 484.0f };

// The designed response of a band, evaluated section by section here rather than through the graph.
double designedDb (const BandSettings& settings, double hz, double fs)
{
    const auto cascade = designBand (settings, fs);
    // Section magnitudes multiply, so their dB values add. The 1e-9 floor limits a notch's depth
    // to -180 dB instead of taking log10 of zero.
    double magnitude = 1.0;
    for (int i = 0; i < cascade.numSections; ++i)
        magnitude *= std::abs (cascade.sections[static_cast<size_t> (i)].response (hz, fs));
    return 20.0 * std::log10 (std::max (magnitude, 1.0e-9));
}

graph::ResponseCurves compute (const BandSnapshot& bands, double fs = 48000.0)
{
    // A fresh result for each call, so no test sees values left over from an earlier computation.
    graph::ResponseCurves curves;
    graph::computeResponseCurves (bands, kPlot, fs, curves);
    return curves;
}

bool isFlat (const std::vector<double>& levels)
{
    // Flat means within 1e-9 dB of zero at every point; an empty vector also counts as flat.
    for (const double level : levels)
        if (std::abs (level) > 1.0e-9)
            return false;
    return true;
}
} // namespace

TEST (ResponseCurves, OnePointPerColumnFrom20HzTo20kHz)
{
    const auto curves = compute (makeFlatBands());
    ASSERT_EQ (curves.frequencies.size(), 1091u);
    EXPECT_DOUBLE_EQ (curves.frequencies.front(), 20.0);
    EXPECT_NEAR (curves.frequencies.back(), 20000.0, 1.0e-6);
    EXPECT_TRUE (isFlat (curves.solidSumDb));   // no band: the flat 0 dB line
    EXPECT_FALSE (curves.hasSideOrRightBand);
}

TEST (ResponseCurves, BandCurvesAndSumsAreTheDesignedResponse)
{
    constexpr double fs = 44100.0;
    BandSnapshot bands = makeFlatBands();
    bands[0] = makeBand (FilterShape::LowCut, 80.0, 0.0, 1.2, 48);
    bands[3] = makeBand (FilterShape::Bell, 900.0, -7.5, 3.0);
    bands[5] = makeBand (FilterShape::Notch, 3000.0, 0.0, 8.0, 12, StereoPlacement::Mid);
    bands[7] = makeBand (FilterShape::TiltShelf, 2000.0, 6.0, 0.7);
    bands[11] = makeBand (FilterShape::HighShelf, 12000.0, 4.0, 0.9, 12, StereoPlacement::Side);

    const auto curves = compute (bands, fs);

    // Columns spread over the whole axis, both ends included. Column 545, halfway, sits at 20 ×
    // 1000^0.5 ≈ 632 Hz on the logarithmic axis.
    for (const size_t column : { 0u, 137u, 545u, 700u, 1000u, 1090u })
    {
        const double hz = curves.frequencies[column];
        double solid = 0.0, dashed = 0.0;
        for (const size_t b : { 0u, 3u, 5u, 7u, 11u })
        {
            const double expected = designedDb (bands[b], hz, fs);
            EXPECT_NEAR (curves.bandDb[b][column], expected, 1.0e-9) << "band " << b << " at " << hz << " Hz";
            // The solid sum leaves out the Side band 11 and the dashed sum leaves out the Mid band
            // 5; the Stereo bands count in both.
            solid += b == 11 ? 0.0 : expected;
            dashed += b == 5 ? 0.0 : expected;
        }
        EXPECT_NEAR (curves.solidSumDb[column], solid, 1.0e-9) << hz;
        EXPECT_NEAR (curves.dashedSumDb[column], dashed, 1.0e-9) << hz;
    }
}

TEST (ResponseCurves, PlacementDecidesWhichSumABandBends)
{
    struct Case { StereoPlacement place; bool on; bool solid, dashed, legend; };
    // A Stereo band bends both sums, Mid and Left bend only the solid one, and Side and Right only
    // the dashed one. Side or Right raise the legend flag even when the band is off.
    const Case cases[] {
        { StereoPlacement::Stereo, true, true, true, false },
        { StereoPlacement::Mid, true, true, false, false },
        { StereoPlacement::Left, true, true, false, false },
        { StereoPlacement::Side, true, false, true, true },
        { StereoPlacement::Right, true, false, true, true },
        { StereoPlacement::Side, false, false, false, true },   // off: legend, but nothing bends
        { StereoPlacement::Stereo, false, false, false, false },
    };

    for (const auto& c : cases)
    {
        BandSnapshot bands = makeFlatBands();
        bands[4] = makeBand (FilterShape::Bell, 1000.0, 9.0, 1.0, 12, c.place);
        bands[4].on = c.on;
        const auto curves = compute (bands);

        const auto label = ::testing::Message() << "place " << static_cast<int> (c.place) << (c.on ? " on" : " off");
        EXPECT_EQ (! isFlat (curves.solidSumDb), c.solid) << label;
        EXPECT_EQ (! isFlat (curves.dashedSumDb), c.dashed) << label;
        EXPECT_EQ (curves.hasSideOrRightBand, c.legend) << label;
        EXPECT_FALSE (isFlat (curves.bandDb[4])) << label;   // its own curve is there, on or off
    }
}

// A dynamic band's range is drawn as the engine would sound it at the end of its range: its set
// cascade followed by a section of its own shape at the range's gain. Only a band that can move
// has one; the sums stay those of the set gains.
TEST (ResponseCurves, ADynamicBandsRangeCurveIsItsSetCurveWithASectionAtTheRange)
{
    const auto dynamicBand = [] (FilterShape shape, double gain, double range, bool on = true)
    {
        // A Bell or shelf at 1000 Hz and Q 1.4, with dynamics on and the given range.
        auto band = makeBand (shape, 1000.0, gain, 1.4);
        band.on = on;
        band.dynamic.on = true;
        band.dynamic.rangeDb = range;
        return band;
    };
    struct Case { const char* what; BandSettings band; bool hasRange; };
    const Case cases[] {
        { "Bell cut", dynamicBand (FilterShape::Bell, 3.0, -9.0), true },
        { "Bell boost", dynamicBand (FilterShape::Bell, 0.0, 12.0), true },
        { "low shelf", dynamicBand (FilterShape::LowShelf, -2.0, -6.0), true },
        { "tilt shelf", dynamicBand (FilterShape::TiltShelf, 4.0, -4.0), true },
        { "dynamic off", makeBand (FilterShape::Bell, 1000.0, 3.0, 1.4), false },
        { "low cut", dynamicBand (FilterShape::LowCut, 0.0, -9.0), false },
        { "notch", dynamicBand (FilterShape::Notch, 0.0, -9.0), false },
        { "band switched off", dynamicBand (FilterShape::Bell, 3.0, -9.0, false), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BandSnapshot bands = makeFlatBands();
        bands[5] = c.band;
        const auto curves = compute (bands);
        auto staticBands = bands;
        staticBands[5].dynamic.on = false;
        const auto staticCurves = compute (staticBands);

        // Dynamics change neither the band's own curve nor the sum: both equal those of the same
        // band with dynamics off.
        EXPECT_EQ (curves.bandDb[5], staticCurves.bandDb[5]);
        EXPECT_EQ (curves.solidSumDb, staticCurves.solidSumDb);
        ASSERT_EQ (! curves.rangeDb[5].empty(), c.hasRange);
        if (! c.hasRange)
            continue;

        // The range section is the same band with its gain replaced by the range, so the expected
        // curve is the set curve plus that section, in dB.
        auto atRange = c.band;
        atRange.gain = c.band.dynamic.rangeDb;
        for (const size_t column : { 0u, 300u, 545u, 700u, 1090u })
        {
            const double hz = curves.frequencies[column];
            EXPECT_NEAR (curves.rangeDb[5][column], designedDb (c.band, hz, 48000.0) + designedDb (atRange, hz, 48000.0), 1.0e-9) << hz;
        }
        if (c.band.type == FilterShape::Bell)
        {
            // At a Bell's centre column the two gains add: 3 dB set and -9 dB range give -6 dB,
            // within 0.05 dB.
            const auto centre = static_cast<size_t> (std::lround (graph::xForFrequency (kPlot, 1000.0) - kPlot.getX()));
            EXPECT_NEAR (curves.rangeDb[5][centre], c.band.gain + c.band.dynamic.rangeDb, 0.05);
        }
    }
}

TEST (ResponseCurves, EvaluationStopsBelowNyquist)
{
    // At 32 kHz nothing is evaluated above 0.499 x 32000 = 15968 Hz: the curves are flat beyond it.
    constexpr double fs = 32000.0;
    BandSnapshot bands = makeFlatBands();
    bands[0] = makeBand (FilterShape::HighShelf, 14000.0, 12.0, 0.7);
    bands[1] = makeBand (FilterShape::Bell, 18000.0, -9.0, 2.0);
    const auto curves = compute (bands, fs);

    int cappedColumns = 0;
    for (size_t j = 0; j < curves.frequencies.size(); ++j)
    {
        EXPECT_LE (curves.frequencies[j], 15968.0);
        // Column j would sit at 20 × 1000^(j/1090) Hz. That passes 15968 Hz from column 1055 on,
        // so columns 1055 to 1090, 36 in all, are held at the cap.
        if (20.0 * std::pow (1000.0, static_cast<double> (j) / 1090.0) > 15968.0)
        {
            ++cappedColumns;
            EXPECT_EQ (curves.frequencies[j], 15968.0);
            // Every capped column repeats the last value, because all of them are evaluated at the
            // same frequency.
            EXPECT_EQ (curves.solidSumDb[j], curves.solidSumDb.back());
        }
    }
    EXPECT_GT (cappedColumns, 30);
    EXPECT_GT (std::abs (curves.solidSumDb.back()), 1.0);   // and the flat part is not simply 0 dB
}

TEST (ResponseCurves, BandsWithNonFiniteValuesAreLeftOut)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    BandSnapshot bands = makeFlatBands();
    // A NaN frequency, an infinite gain and a negative infinite Q each leave their band out
    // entirely. Band 0's Side placement then raises no legend.
    bands[0] = makeBand (FilterShape::Bell, nan, 6.0, 1.0, 12, StereoPlacement::Side);
    bands[1] = makeBand (FilterShape::Bell, 1000.0, inf, 1.0);
    bands[2] = makeBand (FilterShape::LowCut, 100.0, 0.0, -inf);
    bands[3] = makeBand (FilterShape::Bell, 300.0, 5.0, 1.0);

    const auto curves = compute (bands);
    for (size_t b = 0; b < 3; ++b)
        EXPECT_TRUE (curves.bandDb[b].empty()) << b;
    EXPECT_FALSE (curves.hasSideOrRightBand);
    // With bands 0 to 2 left out, the solid sum is band 3 alone, to within 1e-12.
    for (size_t j = 0; j < curves.frequencies.size(); ++j)
        ASSERT_NEAR (curves.solidSumDb[j], curves.bandDb[3][j], 1.0e-12);
}

TEST (ResponseCurves, SnapshotsCompareFieldByFieldWithNaNEqualToNaN)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    BandSnapshot a = makeFlatBands();
    // Equal snapshots holding a NaN gain must compare equal, which == on doubles would not give.
    a[2].gain = nan;
    BandSnapshot b = a;
    EXPECT_TRUE (sameBands (a, b));

    // Every field counts, down to the last bit of a frequency.
    const std::function<void (BandSettings&)> edits[] {
        // The smallest representable step up from the frequency, which a tolerance-based
        // comparison would miss.
        [] (BandSettings& s) { s.freq = std::nextafter (s.freq, 1.0e9); },
        [] (BandSettings& s) { s.gain = 0.5; },
        [] (BandSettings& s) { s.q = 0.71; },
        [] (BandSettings& s) { s.on = ! s.on; },
        [] (BandSettings& s) { s.used = ! s.used; },
        [] (BandSettings& s) { s.type = FilterShape::LowCut; },
        [] (BandSettings& s) { s.slopeDbPerOct = 24; },
        [] (BandSettings& s) { s.place = StereoPlacement::Right; },
        [] (BandSettings& s) { s.dynamic.on = ! s.dynamic.on; },
        [] (BandSettings& s) { s.dynamic.rangeDb = -12.0; },
        [] (BandSettings& s) { s.dynamic.source = DynamicSource::SideChain; },
    };
    for (size_t i = 0; i < std::size (edits); ++i)
    {
        BandSnapshot edited = a;
        // Each edit changes one field of band 7 only, so a single differing field anywhere must
        // break equality.
        edits[i] (edited[7]);
        EXPECT_FALSE (sameBands (a, edited)) << "edit " << i;
    }

    // NaN against a number compares unequal.
    b[2].gain = 0.0;
    EXPECT_FALSE (sameBands (a, b));
}
} // namespace velqor
