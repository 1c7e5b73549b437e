// velqor-host snapshot on the built bundle: the response graph of a factory program as the real
// window shows it, checked at the places the graph's own geometry gives.

#include "support/WindowPicture.h"

#include "editor/GraphGeometry.h"
#include "editor/ResponseCurves.h"
#include "processor/FactoryPresets.h"
#include "theme/Palette.h"

#include <gtest/gtest.h>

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
} // namespace velqor
