#include "support/RunHost.h"

#include "theme/Palette.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

namespace
{
// The host opens the real bundle's editor in a window of an X server, plays the actions if any, and
// saves what the server shows there.
juce::Image pictureOfTheRealWindow (const juce::String& actions = {})
{
    const auto png = testWorkDirectory().getChildFile ("editor-picture.png");
    png.deleteFile();

    juce::StringArray commandLine;
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        commandLine.addArray ({ "xvfb-run", "-a", "-s", "-screen 0 2560x1700x24" });
    commandLine.addArray ({ VELQOR_HOST_PATH, actions.isEmpty() ? "snapshot" : "interact", VELQOR_BUNDLE_PATH,
                            "--out", png.getFullPathName() });
    if (actions.isNotEmpty())
        commandLine.addArray ({ "--actions", actions });

    juce::ChildProcess process;
    if (! process.start (commandLine, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        ADD_FAILURE() << "cannot start " << commandLine.joinIntoString (" ");
        return {};
    }
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    EXPECT_EQ (process.getExitCode(), 0u) << output;
    EXPECT_EQ (hostField (output, "editor size"), "1120x700") << output;
    return juce::ImageFileFormat::loadFrom (png);
}

bool near (juce::Colour actual, juce::Colour expected)
{
    const auto close = [] (juce::uint8 a, juce::uint8 b) { return std::abs (int (a) - int (b)) <= 2; };
    return close (actual.getRed(), expected.getRed()) && close (actual.getGreen(), expected.getGreen())
        && close (actual.getBlue(), expected.getBlue());
}

int pixelsOtherThan (const juce::Image& image, juce::Rectangle<int> area, juce::Colour fill)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += near (image.getPixelAt (x, y), fill) ? 0 : 1;
    return count;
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
        EXPECT_TRUE (near (image.getPixelAt (x, 2), eqtheme::headerBar)) << x;
        EXPECT_TRUE (near (image.getPixelAt (x, 55), eqtheme::outline)) << x;
        EXPECT_TRUE (near (image.getPixelAt (x, 60), eqtheme::background)) << x;
    }

    EXPECT_GT (pixelsOtherThan (image, { 18, 13, 76, 30 }, eqtheme::headerBar), 50) << "logo";
    EXPECT_GT (pixelsOtherThan (image, { 102, 10, 60, 26 }, eqtheme::headerBar), 50) << "title";

    // The meter's track right of the knob (868, 4, 44, 48): 80 x 3 at (918, 46), empty without signal.
    EXPECT_TRUE (near (image.getPixelAt (958, 47), eqtheme::outline));
    EXPECT_TRUE (near (image.getPixelAt (958, 43), eqtheme::headerBar));
}

TEST (EditorPicture, ThePresetMenuOpensBelowItsButtonInTheTheme)
{
    // The preset button is (256, 11, 332, 34); its menu opens below it, "Flat (no bands)" ticked.
    const auto image = pictureOfTheRealWindow ("click 422,28; wait 300");
    ASSERT_TRUE (image.isValid());

    // Left of the item texts, between the rows: the menu's own background, not the framework's.
    EXPECT_TRUE (near (image.getPixelAt (262, 82), eqtheme::panel)) << image.getPixelAt (262, 82).toDisplayString (true);
    EXPECT_TRUE (near (image.getPixelAt (262, 118), eqtheme::panel)) << image.getPixelAt (262, 118).toDisplayString (true);
    EXPECT_GT (pixelsOtherThan (image, { 270, 66, 90, 16 }, eqtheme::panel), 20) << "the Drums item";
}
