// velqor-host snapshot on the built bundle: the response graph of a factory program as the real
// window shows it, checked at the places the graph's own geometry gives.

#include "support/WindowPicture.h"

#include "editor/GraphGeometry.h"
#include "editor/ResponseCurves.h"
#include "processor/FactoryPresets.h"
#include "theme/Palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace velqor
{
namespace
{
// The window opens at 1120 x 700 with the graph at (14, 66, 1092, 486); the plot lies 1 px inside.
const juce::Rectangle<float> kPlot { 15.0f, 67.0f, 1090.0f, 484.0f };
constexpr double kRangeDb = 12.0;          // the default display range
constexpr double kHostSampleRate = 48000.0;

const FactoryPreset& presetNamed (const char* name)
{
    for (const auto& preset : getFactoryPresets())
        if (std::strcmp (preset.name, name) == 0)
            return preset;
    return getFactoryPresets().front();
}

juce::Colour pixelAt (const juce::Image& image, juce::Point<float> p)
{
    return image.getPixelAt (static_cast<int> (std::floor (p.x)), static_cast<int> (std::floor (p.y)));
}

int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()) });
}
} // namespace

TEST (GraphPicture, TelephoneShowsItsNodesSumAndPlotWhereTheGeometryPutsThem)
{
    const auto& preset = presetNamed ("Telephone");
    ASSERT_STREQ (preset.name, "Telephone");

    // Program 0 is Flat, so the presets start at program 1.
    const int program = static_cast<int> (&preset - getFactoryPresets().data()) + 1;
    const auto picture = takeWindowPicture ({}, { "--program", juce::String (program) });
    ASSERT_EQ (picture.run.exitCode, 0) << picture.run.output;
    ASSERT_TRUE (picture.image.isValid());
    ASSERT_EQ (picture.image.getWidth(), 1120);
    const auto& image = picture.image;

    // Each used band's node, lit in its colour just below its number.
    int nodes = 0;
    for (int b = 0; b < kNumBands; ++b)
    {
        const auto& band = preset.bands[static_cast<size_t> (b)];
        if (! band.used)
            continue;
        ++nodes;
        const auto node = graph::nodePosition (kPlot, kRangeDb, band, kHostSampleRate);
        EXPECT_TRUE (colourNear (pixelAt (image, node.translated (0.0f, 5.0f)), theme::bandColour (b)))
            << "band " << b + 1 << " at " << node.toString() << ": " << pixelAt (image, node.translated (0.0f, 5.0f)).toString();
    }
    EXPECT_GE (nodes, 3);

    // The summed response through the pass band, in the curve colour.
    graph::ResponseCurves curves;
    graph::computeResponseCurves (preset.bands, kPlot, kHostSampleRate, curves);
    for (const double hz : { 700.0, 1400.0, 2000.0 })
    {
        const auto column = static_cast<size_t> (std::lround (graph::xForFrequency (kPlot, hz) - kPlot.getX()));
        const juce::Point<float> p { kPlot.getX() + static_cast<float> (column), graph::yForDb (kPlot, kRangeDb, curves.solidSumDb[column]) };
        EXPECT_TRUE (colourNear (pixelAt (image, p), theme::curve, 40)) << hz << " Hz: " << pixelAt (image, p).toString();
    }

    // The plot's background at its top, clear of grid lines, and the border half over the window's
    // background on the graph's left edge.
    EXPECT_TRUE (colourNear (image.getPixelAt (static_cast<int> (kPlot.getX()) + 40, static_cast<int> (kPlot.getY()) + 3), theme::graphTop, 3));
    EXPECT_TRUE (colourNear (image.getPixelAt (14, 300), theme::background.interpolatedWith (theme::outline, 0.5f), 3))
        << image.getPixelAt (14, 300).toString();
}

// A dynamic Bell on noise far above its threshold, selected from the band grid: its range shaded
// down to set gain + range, and the mark of its live gain there, as the real window shows them
// with audio streaming.
TEST (GraphPicture, AMovingDynamicBellShowsItsRangeAndWhereItsGainIsNow)
{
    const auto& preset = presetNamed ("Vocal Warmth");
    ASSERT_STREQ (preset.name, "Vocal Warmth");
    const auto& band = preset.bands[2];
    ASSERT_EQ (band.type, FilterShape::Bell);
    const int program = static_cast<int> (&preset - getFactoryPresets().data()) + 1;

    // Band 3's slot in the grid, in the panel at y 562.
    const auto take = [program] (bool dynamic)
    {
        return takeWindowPicture ("click 97,615", { "--program", juce::String (program), "--set", dynamic ? "Band 3 Dynamic=On" : "Band 3 Dynamic=Off",
                                                    "--set", "Band 3 Threshold=-70", "--set", "Band 3 Range=-9", "--play", "noise",
                                                    "--wait-ms", "1500" });
    };
    const auto moving = take (true);
    const auto still = take (false);
    ASSERT_EQ (moving.run.exitCode, 0) << moving.run.output;
    ASSERT_EQ (still.run.exitCode, 0) << still.run.output;
    ASSERT_TRUE (moving.image.isValid() && still.image.isValid());

    const auto colour = theme::bandColour (2);
    const auto node = graph::nodePosition (kPlot, kRangeDb, band, kHostSampleRate);
    const juce::Point<float> mark { node.x + 4.0f, graph::yForDb (kPlot, kRangeDb, band.gain - 9.0) };
    EXPECT_LT (colourDistance (pixelAt (moving.image, mark), colour.brighter (0.5f)), 12) << pixelAt (moving.image, mark).toString();
    EXPECT_GT (colourDistance (pixelAt (still.image, mark), colour.brighter (0.5f)), 40);

    // Beside the node's line, half way down the range.
    const juce::Point<float> inRange { node.x - 12.0f, graph::yForDb (kPlot, kRangeDb, band.gain - 4.5) };
    EXPECT_LT (colourDistance (pixelAt (moving.image, inRange), colour) + 20, colourDistance (pixelAt (still.image, inRange), colour))
        << pixelAt (moving.image, inRange).toString() << " vs " << pixelAt (still.image, inRange).toString();
}
} // namespace velqor
