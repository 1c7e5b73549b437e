// velqor-host snapshot on the built bundle: the plug-in's own window as the X server shows it, at
// the size the editor accepts.

#include "support/WindowPicture.h"

#include "theme/Palette.h"

#include <gtest/gtest.h>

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
        EXPECT_TRUE (colourNear (picture.image.getPixelAt (5, 2), eqtheme::headerBar)) << c.requested;
        EXPECT_TRUE (colourNear (picture.image.getPixelAt (c.width - 5, 55), eqtheme::outline)) << c.requested;
    }
}
