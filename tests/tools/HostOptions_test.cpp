// What velqor-host refuses, and how it tells: a typo in a batch job must fail, not render a file
// that looks right.

#include "support/RunHost.h"

#include <gtest/gtest.h>

#include <utility>

namespace velqor
{
// Each case must make render exit with 1, name the parameter in quotes, tell the accepted forms
// and leave no output file.
TEST (HostOptions, UnreadableValuesFailWithoutWritingOutput)
{
    const struct
    {
        const char* setting;
        const char* accepted; // part of the message that tells the accepted forms
    } cases[] {
        { "Band 7 Gain=abc", "give a number from -24 to 24, optionally followed by dB" },
        { "Band 7 Gain=", "give a number" },
        { "Band 7 Gain=3 dBx", "give a number" },
        { "Bypass=maybe", "give one of Off, On, or an index from 0 to 1" },
        { "Band 7 Shape=Nonsense", "Band Pass, Tilt Shelf, or an index from 0 to 7" },
        { "Band 7 Shape=8", "an index from 0 to 7" },
    };

    // The one output path is reused by every case, so it is deleted before each run; the exists
    // check then sees only what that run wrote.
    const auto output = testWorkDirectory().getChildFile ("refused.wav");
    for (const auto& c : cases)
    {
        output.deleteFile();
        const auto run = runHost ("render", { "--signal", "impulse", "--seconds", "0.1", "--set", c.setting,
                                              "--out", output.getFullPathName() });
        // The quoted name is the text before "=", e.g. "Band 7 Gain=abc" gives "Band 7 Gain".
        const auto name = juce::String (c.setting).upToFirstOccurrenceOf ("=", false, false);
        // Exit 1 marks a value the host cannot read; a malformed option or action exits with 2, as
        // the next test expects.
        EXPECT_EQ (run.exitCode, 1) << c.setting;
        EXPECT_TRUE (run.output.contains ("\"" + name + "\" cannot be set to")) << run.output;
        EXPECT_TRUE (run.output.contains (c.accepted)) << run.output;
        EXPECT_FALSE (output.exists()) << c.setting;
    }
}

// Out-of-range numbers are clamped to the nearest limit with a warning and the run still succeeds
// with exit 0; names are read regardless of case, and an index works as well as a name.
TEST (HostOptions, ValuesReadAsThePlugInShowsThemAndClampWithAWarning)
{
    const auto run = runHost ("params", { "--set", "Band 7 Gain=30", "--set", "Band 7 Shape=low cut", "--set", "Bypass=on",
                                          "--set", "Band 1 Frequency=440 Hz", "--set", "Band 2 Shape=3", "--set", "Output=-30" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // 30 is above the gain limit of 24, so 24 is used and printed with two decimals.
    EXPECT_EQ (hostParameterText (run.output, "Band 7 Gain"), "24.00");
    EXPECT_TRUE (run.output.contains ("warning: \"Band 7 Gain\": 30 dB is outside -24 to 24 dB, using 24 dB")) << run.output;
    // Output's range is -24 to 12, so -30 becomes -24; its warning carries no dB unit, unlike the
    // gain's.
    EXPECT_EQ (hostParameterText (run.output, "Output"), "-24.00");
    EXPECT_TRUE (run.output.contains ("warning: \"Output\": -30 is outside -24 to 12, using -24")) << run.output;
    EXPECT_EQ (hostParameterText (run.output, "Band 7 Shape"), "Low Cut");
    EXPECT_EQ (hostParameterText (run.output, "Bypass"), "On");
    EXPECT_NEAR (hostParameterText (run.output, "Band 1 Frequency").getDoubleValue(), 440.0, 0.01);
    // Index 3 of Shape reads as Low Cut, the same as the name set for band 7.
    EXPECT_EQ (hostParameterText (run.output, "Band 2 Shape"), "Low Cut");
}

// Help succeeds and mentions the dclick action and the sidechain option; every malformed editor
// option exits with 2.
TEST (HostOptions, HelpAndBadEditorOptions)
{
    const auto help = runProcess ({ VELQOR_HOST_PATH, "--help" });
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_TRUE (help.output.contains ("dclick X,Y")) << help.output;
    EXPECT_TRUE (help.output.contains ("--sidechain FILE.wav")) << help.output;
    EXPECT_TRUE (help.output.endsWith ("\n"));

    // Each string breaks the action syntax in its own way, e.g. "click 10" has no Y coordinate and
    // ";" holds an empty action.
    for (const auto* actions : { "click 10", "wheel 1,2", "wheel 1,2,0", "hyper+click 1,2", "drag 1,2", "wait soon", "fly 1,2", ";" })
    {
        const auto run = runHost ("interact", { "--actions", actions });
        EXPECT_EQ (run.exitCode, 2) << actions;
        EXPECT_TRUE (run.output.contains ("action")) << run.output;
    }
    // A size needs both dimensions, each above zero.
    for (const auto* size : { "1120", "0x700", "x700", "1120x-1" })
        EXPECT_EQ (runHost ("snapshot", { "--out", "unused.png", "--size", size }).exitCode, 2) << size;
    const std::pair<const char*, const char*> badValues[] {
        { "--analyser", "sideways" }, { "--analyser", "pre" },  { "--resolution", "4" },      { "--resolution", "-1" },
        { "--resolution", "1.5" },    { "--measure-ms", "0" }, { "--measure-ms", "soon" }, { "--measure-ms", "-300" },
        { "--frame-rate", "45" },     { "--frame-rate", "1" }, { "--editor", "open" },
    };
    // The refusal must name the option, not only the value.
    for (const auto& [option, value] : badValues)
    {
        const auto run = runHost ("snapshot", { "--out", "unused.png", option, value });
        EXPECT_EQ (run.exitCode, 2) << option << " " << value;
        EXPECT_TRUE (run.output.contains ("bad option: " + juce::String (option))) << run.output;
    }
    // Options that belong to another command are refused with exit 2, with a message naming the
    // command they belong to.
    EXPECT_EQ (runHost ("snapshot").exitCode, 2) << "snapshot needs --out";
    const auto stateOut = runHost ("snapshot", { "--out", "unused.png", "--state-out", "unused.state" });
    EXPECT_EQ (stateOut.exitCode, 2);
    EXPECT_TRUE (stateOut.output.contains ("--state-out is for interact")) << stateOut.output;
    const auto sideChainParams = runHost ("params", { "--sidechain", "side.wav" });
    EXPECT_EQ (sideChainParams.exitCode, 2);
    EXPECT_TRUE (sideChainParams.output.contains ("--sidechain is for render")) << sideChainParams.output;
    const auto closedInteract = runHost ("interact", { "--actions", "wait 10", "--editor", "closed" });
    EXPECT_EQ (closedInteract.exitCode, 2);
    EXPECT_TRUE (closedInteract.output.contains ("--editor closed is for snapshot")) << closedInteract.output;
}

TEST (HostOptions, EditorCommandsNeedADisplay)
{
    juce::ChildProcess process;
    const auto png = testWorkDirectory().getChildFile ("no-display.png");
    png.deleteFile();
    // env -u removes DISPLAY for the child only, so the host finds no X server to open the editor
    // on.
    ASSERT_TRUE (process.start (juce::StringArray { "env", "-u", "DISPLAY", VELQOR_HOST_PATH, "snapshot", VELQOR_BUNDLE_PATH,
                                                   "--out", png.getFullPathName() },
                                juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    // Reading runs until the child's output ends; the wait that follows only collects the exit
    // code.
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    // getExitCode returns an unsigned value, hence 1u; exit 1 is a failure at run time, not a bad
    // option.
    EXPECT_EQ (process.getExitCode(), 1u);
    EXPECT_TRUE (output.contains ("no X display")) << output;
    EXPECT_FALSE (png.exists());
}
} // namespace velqor
