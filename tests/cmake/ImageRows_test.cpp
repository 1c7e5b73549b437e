// The renderer copies opaque images into ARGB ones and blends ARGB images onto them several pixels
// at a time (the framework fixes cmake/patches/juce-opaque-image-copy.patch and
// juce-image-blend-rows.patch): every pixel it is clipped to must be exactly what the framework's
// one-pixel operation gives, whatever the run's start and length (whole groups, a remainder, or
// only a remainder), and no pixel beside the run may change.

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstring>

namespace velqor
{
namespace
{
// A pixel as the image stores it (premultiplied, in the platform's byte order).
template <typename Pixel>
Pixel storedPixel (const juce::Image& image, int x, int y)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    Pixel pixel;
    std::memcpy (&pixel, data.getPixelPointer (x, y), sizeof (pixel));
    return pixel;
}

// Draws the source (37 pixels wide) into a destination full of random pixels in each case's clip.
template <typename SourcePixel>
void expectEachPixelIsTheOnePixelOperation (const juce::Image& source)
{
    struct Case
    {
        const char* what;
        juce::Point<int> at;      // where the source's origin lands
        juce::Rectangle<int> clip;
    };
    const Case cases[] = {
        { "whole rows: nine groups of four and one more", { 0, 0 }, { 0, 0, 64, 8 } },
        { "placed at an odd column", { 3, 1 }, { 0, 0, 64, 8 } },
        { "clipped to start inside a group", { 0, 0 }, { 5, 0, 10, 5 } },
        { "clipped to three pixels (a remainder only)", { 2, 2 }, { 7, 2, 3, 2 } },
        { "clipped to one pixel", { 0, 0 }, { 36, 4, 1, 1 } },
    };

    juce::Random random (8);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Image destination (juce::Image::ARGB, 64, 8, true);
        for (int y = 0; y < destination.getHeight(); ++y)
            for (int x = 0; x < destination.getWidth(); ++x)
                destination.setPixelAt (x, y, juce::Colour (static_cast<juce::uint32> (random.nextInt()))
                                                  .withAlpha (static_cast<juce::uint8> (x % 2 == 0 ? 255 : random.nextInt (256))));
        const auto before = destination.createCopy();
        {
            juce::Graphics g (destination);
            g.reduceClipRegion (c.clip);
            g.drawImageAt (source, c.at.x, c.at.y);
        }

        const auto run = c.clip.getIntersection (source.getBounds() + c.at);
        int wrong = 0;
        for (int y = 0; y < destination.getHeight(); ++y)
            for (int x = 0; x < destination.getWidth(); ++x)
            {
                auto expected = storedPixel<juce::PixelARGB> (before, x, y);
                if (run.contains (x, y))
                    expected.blend (storedPixel<SourcePixel> (source, x - c.at.x, y - c.at.y));
                const auto actual = storedPixel<juce::PixelARGB> (destination, x, y).getNativeARGB();
                if (actual != expected.getNativeARGB() && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << juce::String::toHexString (static_cast<int> (actual))
                                  << ", expected " << juce::String::toHexString (static_cast<int> (expected.getNativeARGB()));
            }
        EXPECT_EQ (wrong, 0);
    }
}

TEST (ImageRows, AnOpaqueImageSetsExactlyItsPixels)
{
    juce::Random random (27);
    juce::Image source (juce::Image::RGB, 37, 5, false);
    for (int y = 0; y < source.getHeight(); ++y)
        for (int x = 0; x < source.getWidth(); ++x)
            source.setPixelAt (x, y, juce::Colour (static_cast<juce::uint8> (random.nextInt (256)), static_cast<juce::uint8> (random.nextInt (256)),
                                                   static_cast<juce::uint8> (random.nextInt (256))));
    expectEachPixelIsTheOnePixelOperation<juce::PixelRGB> (source);
}

// Every kind of group a layer holds: transparent runs longer and shorter than four, opaque runs,
// nearly transparent ones with full channels, and random coverage.
TEST (ImageRows, ALayerBlendsEachPixelAsTheOnePixelBlendDoes)
{
    juce::Random random (41);
    juce::Image source (juce::Image::ARGB, 37, 5, true);
    for (int y = 0; y < source.getHeight(); ++y)
        for (int x = 0; x < source.getWidth(); ++x)
        {
            const int kind = (x / 3 + y) % 5;
            const auto alpha = static_cast<juce::uint8> (kind == 0 ? 0 : kind == 1 ? 255 : kind == 2 ? 1 : random.nextInt (256));
            source.setPixelAt (x, y, juce::Colour (static_cast<juce::uint8> (kind == 2 ? 255 : random.nextInt (256)),
                                                   static_cast<juce::uint8> (random.nextInt (256)), static_cast<juce::uint8> (random.nextInt (256)), alpha));
        }
    expectEachPixelIsTheOnePixelOperation<juce::PixelARGB> (source);
}
} // namespace
} // namespace velqor
