#pragma once

#include <juce_core/juce_core.h>

// Runs the command-line host on the built bundle: velqor-host COMMAND BUNDLE ARGS...
struct HostRun
{
    int exitCode = -1;
    juce::String output;
};

inline HostRun runHost (const juce::String& command, const juce::StringArray& args = {})
{
    juce::StringArray commandLine { VELQOR_HOST_PATH, command, VELQOR_BUNDLE_PATH };
    commandLine.addArray (args);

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

// The text after "key: " on the first line that starts with it.
inline juce::String hostField (const juce::String& output, const juce::String& key)
{
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith (key + ": "))
            return line.fromFirstOccurrenceOf (": ", false, false);
    return {};
}

inline juce::File testWorkDirectory()
{
    juce::File dir (VELQOR_TEST_WORK_DIR);
    dir.createDirectory();
    return dir;
}
