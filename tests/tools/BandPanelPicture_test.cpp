// The band panel in the real window: the built bundle opened by our host under an X server, clicked
// and typed into as a user would.

#include "support/RunHost.h"

#include <gtest/gtest.h>

namespace
{
// The value text of one parameter in the host's listing ("  index | name | label | normalised | text").
juce::String parameterText (const juce::String& listing, const juce::String& name)
{
    for (const auto& line : juce::StringArray::fromLines (listing))
    {
        const auto fields = juce::StringArray::fromTokens (line, "|", "");
        if (fields.size() == 5 && fields[1].trim() == name)
            return fields[4].trim();
    }
    return {};
}

// velqor-host interact on the built bundle, under a virtual X server when the test has no display.
HostRun interact (const juce::String& actions, const juce::File& picture = {})
{
    juce::StringArray commandLine;
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        commandLine.addArray ({ "xvfb-run", "-a", "-s", "-screen 0 2560x1700x24" });
    commandLine.addArray ({ VELQOR_HOST_PATH, "interact", VELQOR_BUNDLE_PATH, "--actions", actions });
    if (picture != juce::File())
        commandLine.addArray ({ "--out", picture.getFullPathName() });

    HostRun run;
    juce::ChildProcess process;
    if (process.start (commandLine, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        run.output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        run.exitCode = static_cast<int> (process.getExitCode());
    }
    return run;
}

// In the editor at its default 1120 x 700 the band panel starts at y 562: "+" sits at (216, 40) with
// 30 x 58 in it, the frequency knob at (454, 28) with 100 x 98, its value box the bottom 20 px.
constexpr auto kClickPlus = "click 231,631";
constexpr auto kClickFrequencyValue = "click 504,678";
} // namespace

TEST (BandPanelPicture, PlusAddsBandOneAndTypedFrequencySetsIt)
{
    const auto picture = testWorkDirectory().getChildFile ("band-panel.png");
    picture.deleteFile();

    const auto plusOnly = interact (kClickPlus);
    ASSERT_EQ (plusOnly.exitCode, 0) << plusOnly.output;
    EXPECT_EQ (parameterText (plusOnly.output, "Band 1 In use"), "On");
    EXPECT_NEAR (parameterText (plusOnly.output, "Band 1 Frequency").getDoubleValue(), 1000.0, 0.01);
    EXPECT_EQ (parameterText (plusOnly.output, "Band 2 In use"), "Off");

    const auto typed = interact (juce::String (kClickPlus) + "; " + kClickFrequencyValue + "; type 2.5k; key Return", picture);
    ASSERT_EQ (typed.exitCode, 0) << typed.output;
    EXPECT_NEAR (parameterText (typed.output, "Band 1 Frequency").getDoubleValue(), 2500.0, 0.01);
    EXPECT_EQ (parameterText (typed.output, "Band 1 Gain"), "0.00") << "the other knobs keep their values";
    EXPECT_TRUE (picture.existsAsFile());
}
