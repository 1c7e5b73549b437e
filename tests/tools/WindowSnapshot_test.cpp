// velqor-host snapshot on the built bundle: the plug-in's own window as the X server shows it, at
// the size the editor accepts.

#include "support/WindowPicture.h"

#include "theme/Palette.h"

#include <gtest/gtest.h>

namespace velqor
{
TEST (WindowSnapshot, ThePictureIsTheEditorAtTheSizeItAccepts)
{
    const struct
    {
        const char* requested;
        int width, height;
    } cases[] {
        { "1000x600", 1000, 600 },
        { "860x540", 860, 540 },
        { "400x300", 860, 540 }, // below the editor's limits: the plug-in's size constraint wins
    };
    for (const auto& c : cases)
    {
        const auto picture = takeWindowPicture ({}, { "--size", c.requested });
        ASSERT_EQ (picture.run.exitCode, 0) << picture.run.output;
        EXPECT_EQ (hostField (picture.run.output, "editor size"), juce::String (c.width) + "x" + juce::String (c.height));
        ASSERT_TRUE (picture.image.isValid()) << c.requested;
        EXPECT_EQ (picture.image.getWidth(), c.width);
        EXPECT_EQ (picture.image.getHeight(), c.height);

        // The plug-in's header strip and its outline, not the host wrapper's black behind it.
        EXPECT_TRUE (colourNear (picture.image.getPixelAt (5, 2), theme::headerBar)) << c.requested;
        EXPECT_TRUE (colourNear (picture.image.getPixelAt (c.width - 5, 55), theme::outline)) << c.requested;
    }
}

TEST (WindowSnapshot, PlayingASignalMovesTheMeterAndTheAnalyser)
{
    // Pixels of the Flat graph where the spectrum's blue fill shows: blue well above red.
    const auto bluePixels = [] (const juce::Image& image)
    {
        int count = 0;
        for (int y = 80; y < 540; y += 4)
            for (int x = 30; x < 1090; x += 4)
            {
                const auto c = image.getPixelAt (x, y);
                count += c.getBlue() - c.getRed() > 40 ? 1 : 0;
            }
        return count;
    };
    // The meter bar starts at the left of its track (918, 46, 80, 3).
    const juce::Colour meterTeal { 0xff4fd1c5 };

    const auto silent = takeWindowPicture();
    ASSERT_EQ (silent.run.exitCode, 0) << silent.run.output;
    ASSERT_TRUE (silent.image.isValid());
    EXPECT_TRUE (colourNear (silent.image.getPixelAt (922, 47), theme::outline));
    EXPECT_EQ (bluePixels (silent.image), 0);

    const auto playing = takeWindowPicture ({}, { "--play", "noise", "--wait-ms", "1000" });
    ASSERT_EQ (playing.run.exitCode, 0) << playing.run.output;
    ASSERT_TRUE (playing.image.isValid());
    EXPECT_TRUE (colourNear (playing.image.getPixelAt (922, 47), meterTeal, 6));
    EXPECT_GT (bluePixels (playing.image), 100);

    // With the analyser off only the meter moves.
    const auto meterOnly = takeWindowPicture ({}, { "--play", "noise", "--wait-ms", "1000", "--analyser", "off" });
    ASSERT_EQ (meterOnly.run.exitCode, 0) << meterOnly.run.output;
    ASSERT_TRUE (meterOnly.image.isValid());
    EXPECT_TRUE (colourNear (meterOnly.image.getPixelAt (922, 47), meterTeal, 6));
    EXPECT_EQ (bluePixels (meterOnly.image), 0);
}

TEST (WindowSnapshot, MeasuringPrintsTheProcessLoadAndStillTakesThePicture)
{
    const auto picture = takeWindowPicture ({}, { "--measure-ms", "300" });
    ASSERT_EQ (picture.run.exitCode, 0) << picture.run.output;
    EXPECT_TRUE (picture.image.isValid());

    // "0.123 of one core over 300 ms": the measured stretch lasts at least what was asked.
    const auto words = juce::StringArray::fromTokens (hostField (picture.run.output, "cpu"), " ", "");
    ASSERT_EQ (words.size(), 7) << picture.run.output;
    EXPECT_TRUE (words[0].containsOnly ("0123456789.") && words[0].containsAnyOf ("0123456789")) << words[0];
    EXPECT_EQ (words.joinIntoString (" ", 1, 4), "of one core over");
    EXPECT_GE (words[5].getIntValue(), 300);
    EXPECT_EQ (words[6], "ms");
}
} // namespace velqor
