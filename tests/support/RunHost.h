#pragma once

#include <juce_core/juce_core.h>

#include <unistd.h>

namespace velqor
{
// Runs the command-line host on the built bundle: velqor-host COMMAND BUNDLE ARGS...
struct HostRun
{
    int exitCode = -1;
    juce::String output; // standard output and standard error together
};

inline HostRun runProcess (const juce::StringArray& commandLine)
{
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

inline HostRun runHost (const juce::String& command, const juce::StringArray& args = {})
{
    juce::StringArray commandLine { VELQOR_HOST_PATH, command, VELQOR_BUNDLE_PATH };
    commandLine.addArray (args);
    return runProcess (commandLine);
}

// The command line run on an X server: each run gets a virtual one of its own, so that tests
// running side by side, or a desktop's other windows, never share its screen. Each test process
// starts its search for a free server number at its own place.
inline juce::StringArray onOwnXServer (const juce::StringArray& commandLine)
{
    const auto firstServer = juce::String (100 + static_cast<int> (::getpid() % 800));
    juce::StringArray wrapped { "xvfb-run", "-a", "-n", firstServer, "-s", "-screen 0 2560x1700x24" };
    wrapped.addArray (commandLine);
    return wrapped;
}

// snapshot and interact show the editor on an X server.
inline HostRun runHostInWindow (const juce::String& command, const juce::StringArray& args = {})
{
    juce::StringArray commandLine { VELQOR_HOST_PATH, command, VELQOR_BUNDLE_PATH };
    commandLine.addArray (args);
    return runProcess (onOwnXServer (commandLine));
}

// The text after "key: " on every line that starts with it, in order.
inline juce::StringArray hostFields (const juce::String& output, const juce::String& key)
{
    juce::StringArray fields;
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith (key + ": "))
            fields.add (line.fromFirstOccurrenceOf (": ", false, false));
    return fields;
}

// The text after "key: " on the first line that starts with it.
inline juce::String hostField (const juce::String& output, const juce::String& key)
{
    return hostFields (output, key)[0];
}

// The value text of one parameter in a params listing ("  index | name | label | normalised | text").
inline juce::String hostParameterText (const juce::String& output, const juce::String& name)
{
    for (const auto& line : juce::StringArray::fromLines (output))
    {
        const auto fields = juce::StringArray::fromTokens (line, "|", "");
        if (fields.size() == 5 && fields[1].trim() == name)
            return fields[4].trim();
    }
    return {};
}

inline juce::File testWorkDirectory()
{
    juce::File dir (VELQOR_TEST_WORK_DIR);
    dir.createDirectory();
    return dir;
}
} // namespace velqor
