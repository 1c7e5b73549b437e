#include "editor/SpectrumPixels.h"

#include <gtest/gtest.h>

#include <vector>

namespace velqor
{
namespace
{
const juce::Colour kBackdrop { 0xff202020 }, kFilled { 0xff203060 }, kLineColour { 0xffffffff };

juce::Image filledWith (juce::Colour colour)
{
    juce::Image image (juce::Image::RGB, 40, 40, false);
    image.clear (image.getBounds(), colour);
    return image;
}

struct Scene
{
    juce::Image backdrop = filledWith (kBackdrop), filled = filledWith (kFilled);
    std::vector<float> rows;
    graph::SpectrumLine line;
    graph::SpectrumBounds bounds { { 2, 2, 36, 36 }, 4 };

    explicit Scene (std::vector<float> levels) : rows (std::move (levels))
    {
        line.rows = &rows;
        line.firstX = 2.5f;
        line.step = 35.0f / static_cast<float> (rows.size() - 1);
        line.width = 1.0f;
        line.colour = kLineColour;
    }

    juce::Image draw (const std::vector<juce::Rectangle<int>>& parts) const
    {
        auto out = filledWith (juce::Colours::magenta);
        for (const auto& part : parts)
            graph::composeSpectrum (out, backdrop, filled, part, bounds, {}, line);
        return out;
    }
};
} // namespace

// A level line: the backdrop above it, the fill below it, the line's colour on it, the backdrop
// outside the bounds and in their corners.
TEST (SpectrumPixels, AboveTheLineTheBackdropBelowItTheFillOnItTheLine)
{
    const Scene scene ({ 20.5f, 20.5f, 20.5f });
    const auto image = scene.draw ({ { 0, 0, 40, 40 } });

    struct Case { const char* where; int x, y; juce::Colour expected; };
    for (const auto& c : { Case { "well above", 20, 10, kBackdrop }, Case { "well below", 20, 30, kFilled },
                           Case { "left of the bounds", 1, 30, kBackdrop }, Case { "in a bottom corner", 3, 36, kBackdrop },
                           Case { "on the line", 20, 20, kLineColour } })
        EXPECT_EQ (image.getPixelAt (c.x, c.y).getARGB(), c.expected.getARGB()) << c.where;
}

// A line between two rows covers both by half, and half of the lower row lies under it.
TEST (SpectrumPixels, ALineBetweenRowsSharesThemOut)
{
    const Scene scene ({ 21.0f, 21.0f, 21.0f });
    const auto image = scene.draw ({ { 0, 0, 40, 40 } });
    for (const int y : { 20, 21 })
    {
        const auto pixel = image.getPixelAt (20, y);
        EXPECT_NEAR (pixel.getRed(), (kBackdrop.getRed() + kLineColour.getRed()) / 2, 3) << y;
    }
}

// Each pixel depends only on its own column and row: drawn in strips, the picture is the one drawn
// whole, on a jagged line that crosses the strips' edges.
TEST (SpectrumPixels, StripsGiveThePictureDrawnWhole)
{
    const Scene scene ({ 30.0f, 8.0f, 25.0f, 12.3f, 33.0f, 6.0f, 19.5f, 35.0f });
    const auto whole = scene.draw ({ { 0, 0, 40, 40 } });
    const auto strips = scene.draw ({ { 0, 0, 7, 40 }, { 7, 0, 13, 40 }, { 20, 0, 1, 40 }, { 21, 0, 19, 40 } });
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ (whole.getPixelAt (x, y).getARGB(), strips.getPixelAt (x, y).getARGB()) << x << ", " << y;
}

// In its first column, a level line covers a width's worth of rows; a steep one every row it
// passes, fully, and a peak no more than half a width above its point.
TEST (SpectrumPixels, AColumnCoverFollowsTheLinesSlope)
{
    struct Case { const char* what; std::vector<float> rows; float step; int top, fullFrom, fullTo; };
    for (const auto& c : { Case { "level", { 20.5f, 20.5f }, 40.0f, 20, 20, 20 },
                           Case { "steep", { 0.0f, 40.0f }, 4.0f, -1, 4, 5 },
                           Case { "a peak", { 30.0f, 10.0f, 30.0f }, 2.0f, 9, 10, 15 } })
    {
        std::vector<float> rows = c.rows;
        graph::SpectrumLine line;
        line.rows = &rows;
        line.step = c.step;
        graph::ColumnCover cover;
        cover.sample (line, c.rows.size() == 3 ? 1.5f : 0.0f);
        EXPECT_EQ (cover.top, c.top) << c.what;
        for (int y = c.fullFrom; y <= c.fullTo; ++y)
            EXPECT_GT (cover.lineCover (y), 0.9f) << c.what << " row " << y;
        EXPECT_LT (cover.lineCover (c.top - 1), 0.01f) << c.what;
    }
}
} // namespace velqor
