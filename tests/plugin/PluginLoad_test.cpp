// The built bundle, loaded by our host the way a DAW loads it.

#include "support/RunHost.h"

#include <gtest/gtest.h>

namespace velqor
{
class PluginLoad : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { info = runHost ("info"); }
    static HostRun info;
};

HostRun PluginLoad::info;

// What hosts list the plug-in under, and the class IDs they store in projects: derived from the
// manufacturer and plug-in codes, these must never change.
TEST_F (PluginLoad, IdentityIsPublished)
{
    ASSERT_EQ (info.exitCode, 0) << info.output;
    const std::pair<const char*, const char*> fields[] {
        { "name", "Velqor" },
        { "vendor", "Quenwick" },
        { "version", "1.0.0" },
        { "format", "VST3" },
        { "category", "Fx|EQ" },
        { "latency", "0 samples" },
        { "tail", "0.5 s" },
        { "component class id", "ABCDEF019182FAEB516E776B566C7172" },
        { "controller class id", "ABCDEF011234ABCD516E776B566C7172" },
        { "component sub-categories", "Fx|EQ" },
        { "controller sub-categories", "Fx|EQ" },
    };
    for (const auto& [key, expected] : fields)
        EXPECT_EQ (hostField (info.output, key), expected) << key;
}

TEST_F (PluginLoad, ParametersAndTheirOwnBypass)
{
    ASSERT_EQ (info.exitCode, 0) << info.output;
    EXPECT_EQ (hostField (info.output, "bypass parameter"), "Bypass");

    // The plug-in's 170 parameters (the bands' dynamic parts after "bypass"), then the
    // program-change parameter through which the VST3 wrapper publishes the factory programs.
    const auto lines = juce::StringArray::fromLines (info.output);
    const auto first = lines.indexOf ("parameters: 171") + 1;
    ASSERT_GT (first, 0) << info.output;
    EXPECT_TRUE (lines[first].startsWith ("  0 | Band 1 Frequency | Hz |")) << lines[first];
    EXPECT_TRUE (lines[first + 97].startsWith ("  97 | Bypass |")) << lines[first + 97];
    EXPECT_TRUE (lines[first + 98].startsWith ("  98 | Band 1 Dynamic |")) << lines[first + 98];
    EXPECT_TRUE (lines[first + 169].startsWith ("  169 | Band 12 Detector |")) << lines[first + 169];
    EXPECT_TRUE (lines[first + 170].startsWith ("  170 | Program |")) << lines[first + 170];
}

TEST_F (PluginLoad, BusLayouts)
{
    ASSERT_EQ (info.exitCode, 0) << info.output;
    const auto lines = juce::StringArray::fromLines (info.output);
    EXPECT_TRUE (lines.contains ("  stereo -> stereo: accepted"));
    EXPECT_TRUE (lines.contains ("  mono -> mono: accepted"));
    EXPECT_TRUE (lines.contains ("  mono -> stereo: refused"));
    EXPECT_TRUE (lines.contains ("  stereo -> mono: refused"));
}

// A host loads many modules into one process: ours exports its entry points, never its own
// classes, which another module's symbols of the same name could otherwise replace.
TEST (PluginLoadSymbols, TheModuleExportsNoneOfItsOwnCode)
{
    const auto module = juce::File (VELQOR_BUNDLE_PATH).getChildFile ("Contents/x86_64-linux/Velqor.so");
    juce::ChildProcess nm;
    ASSERT_TRUE (nm.start (juce::StringArray { "nm", "--dynamic", "--defined-only", module.getFullPathName() }));
    const auto symbols = juce::StringArray::fromLines (nm.readAllProcessOutput());
    nm.waitForProcessToFinish (60000);
    ASSERT_EQ (nm.getExitCode(), 0u);

    for (const auto* entry : { "GetPluginFactory", "ModuleEntry", "ModuleExit" })
        EXPECT_TRUE (symbols.joinIntoString ("\n").contains (juce::String (" T ") + entry)) << entry;
    for (const auto& symbol : symbols)
        EXPECT_FALSE (symbol.contains ("6velqor")) << symbol; // anything in the namespace velqor, mangled
}

TEST (PluginLoadErrors, MissingBundleAndBadArgumentsFail)
{
    juce::ChildProcess process;
    ASSERT_TRUE (process.start (juce::StringArray { VELQOR_HOST_PATH, "info", "/nonexistent/Nothing.vst3" },
                                juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    EXPECT_EQ (process.getExitCode(), 1u);
    EXPECT_TRUE (output.contains ("no such bundle")) << output;

    // Unreadable inputs are reported, never crash the host.
    const auto missingInput = runHost ("render", { "--in", "/nonexistent/input.wav", "--out", testWorkDirectory().getChildFile ("unused.wav").getFullPathName() });
    EXPECT_EQ (missingInput.exitCode, 1);
    EXPECT_TRUE (missingInput.output.contains ("cannot read WAV file")) << missingInput.output;
    const auto missingState = runHost ("params", { "--load-state", "/nonexistent/project.state" });
    EXPECT_EQ (missingState.exitCode, 1);
    EXPECT_TRUE (missingState.output.contains ("cannot read state file")) << missingState.output;

    const auto unknown = runHost ("frobnicate");
    EXPECT_EQ (unknown.exitCode, 2);
    EXPECT_TRUE (unknown.output.contains ("unknown command")) << unknown.output;
}
} // namespace velqor
