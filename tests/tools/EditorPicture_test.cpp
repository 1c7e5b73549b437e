#include "support/WindowPicture.h"

#include "theme/Palette.h"

#include <gtest/gtest.h>

namespace velqor
{
namespace
{
// The real bundle's editor as the X server shows it at its default size, after the actions if any.
juce::Image pictureOfTheRealWindow (const juce::String& actions = {})
{
    const auto picture = takeWindowPicture (actions);
    EXPECT_EQ (picture.run.exitCode, 0) << picture.run.output;
    EXPECT_EQ (hostField (picture.run.output, "editor size"), "1120x700") << picture.run.output;
    return picture.image;
}
} // namespace

TEST (EditorPicture, TheRealWindowShowsTheTopBarAsLaidOut)
{
    const auto image = pictureOfTheRealWindow();
    ASSERT_TRUE (image.isValid());
    ASSERT_EQ (image.getWidth(), 1120);
    ASSERT_EQ (image.getHeight(), 700);

    // The header strip, its outline at y = 55, the window background below it.
    for (const int x : { 5, 180, 640, 1110 })
    {
        EXPECT_TRUE (colourNear (image.getPixelAt (x, 2), theme::headerBar)) << x;
        EXPECT_TRUE (colourNear (image.getPixelAt (x, 55), theme::outline)) << x;
        EXPECT_TRUE (colourNear (image.getPixelAt (x, 60), theme::background)) << x;
    }

    EXPECT_GT (countPixelsOtherThan (image, { 18, 13, 76, 30 }, theme::headerBar), 50) << "logo";
    EXPECT_GT (countPixelsOtherThan (image, { 102, 10, 60, 26 }, theme::headerBar), 50) << "title";

    // The meter's track right of the knob (868, 4, 44, 48): 80 x 3 at (918, 46), empty without signal.
    EXPECT_TRUE (colourNear (image.getPixelAt (958, 47), theme::outline));
    EXPECT_TRUE (colourNear (image.getPixelAt (958, 43), theme::headerBar));
}

TEST (EditorPicture, ThePresetMenuOpensBelowItsButtonInTheTheme)
{
    // The preset button is (331, 11, 167, 34); its menu opens below it, "Flat (no bands)" ticked.
    const auto image = pictureOfTheRealWindow ("click 414,28; wait 300");
    ASSERT_TRUE (image.isValid());

    // Left of the item texts, between the rows: the menu's own background, not the framework's.
    EXPECT_TRUE (colourNear (image.getPixelAt (337, 82), theme::panel)) << image.getPixelAt (337, 82).toDisplayString (true);
    EXPECT_TRUE (colourNear (image.getPixelAt (337, 118), theme::panel)) << image.getPixelAt (337, 118).toDisplayString (true);
    EXPECT_GT (countPixelsOtherThan (image, { 345, 66, 90, 16 }, theme::panel), 20) << "the Drums item";
}
} // namespace velqor
