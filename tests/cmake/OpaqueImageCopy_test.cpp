// The renderer copies opaque images into ARGB ones four pixels at a time (the framework fix in
// cmake/patches/juce-opaque-image-copy.patch): every pixel it is clipped to must be the source's,
// opaque, whatever the run's start and length (whole groups of four, a remainder, or only a
// remainder), and no pixel beside the run may change.

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace velqor
{
namespace
{
juce::Image noiseImage (int width, int height)
{
    juce::Random random (27);
    juce::Image image (juce::Image::RGB, width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour (static_cast<juce::uint8> (random.nextInt (256)), static_cast<juce::uint8> (random.nextInt (256)),
                                                  static_cast<juce::uint8> (random.nextInt (256))));
    return image;
}

TEST (OpaqueImageCopy, SetsExactlyTheSourcePixelsItIsClippedTo)
{
    const auto source = noiseImage (37, 4);
    const juce::Colour untouched (0x40102030);

    struct Case
    {
        const char* what;
        juce::Point<int> at;      // where the source's origin lands
        juce::Rectangle<int> clip;
    };
    const Case cases[] = {
        { "whole rows: nine groups of four and one more", { 0, 0 }, { 0, 0, 64, 8 } },
        { "placed at an odd column", { 3, 1 }, { 0, 0, 64, 8 } },
        { "clipped to start inside a group", { 0, 0 }, { 5, 0, 10, 4 } },
        { "clipped to three pixels (a remainder only)", { 2, 2 }, { 7, 2, 3, 2 } },
        { "clipped to one pixel", { 0, 0 }, { 36, 3, 1, 1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Image destination (juce::Image::ARGB, 64, 8, true);
        destination.clear (destination.getBounds(), untouched);
        const auto background = destination.getPixelAt (0, 0); // as stored, premultiplied
        {
            juce::Graphics g (destination);
            g.reduceClipRegion (c.clip);
            g.drawImageAt (source, c.at.x, c.at.y);
        }

        const auto copied = c.clip.getIntersection (source.getBounds() + c.at);
        int wrong = 0;
        for (int y = 0; y < destination.getHeight(); ++y)
            for (int x = 0; x < destination.getWidth(); ++x)
            {
                const auto expected = copied.contains (x, y) ? source.getPixelAt (x - c.at.x, y - c.at.y) : background;
                if (destination.getPixelAt (x, y).getARGB() != expected.getARGB() && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << destination.getPixelAt (x, y).toString() << ", expected " << expected.toString();
            }
        EXPECT_EQ (wrong, 0);
    }
}
} // namespace
} // namespace velqor
