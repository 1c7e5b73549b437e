// Undo, redo and A/B through the real bundle's window: mouse and keys played into velqor-host
// interact, and the sound rendered from the state the window leaves behind.

#include "support/RunHost.h"

#include <gtest/gtest.h>

namespace velqor
{
namespace
{
// At the default size with program 13 (Vocal Clarity), band 3's node is at (442, 365). In the top
// bar, undo and redo are centred at (231, 28) and (260, 28); A, B and the copy button at (568, 28),
// (595, 28) and (626, 28).
const juce::String kDragNode = "drag 442,365 520,320";
const juce::String kUndo = "click 231,28", kRedo = "click 260,28", kA = "click 568,28", kB = "click 595,28", kCopy = "click 626,28";

// The parameter lines of an interact run ("  index | name | label | normalised | text").
juce::StringArray parameterLines (const juce::String& output)
{
    juce::StringArray lines;
    for (const auto& line : juce::StringArray::fromLines (output))
        if (juce::StringArray::fromTokens (line, "|", "").size() == 5)
            lines.add (line);
    return lines;
}

juce::File workFile (const juce::String& name)
{
    auto file = testWorkDirectory().getChildFile (name);
    file.deleteFile();
    return file;
}
} // namespace

TEST (WindowHistory, KeysAndButtonsPutADraggedNodeBackAndMoveItAgain)
{
    const auto parametersAfter = [] (const juce::String& actions)
    {
        const auto run = runHostInWindow ("interact", { "--program", "13", "--actions", actions });
        EXPECT_EQ (run.exitCode, 0) << run.output;
        return parameterLines (run.output);
    };
    const auto untouched = parametersAfter ("wait 10");
    const auto dragged = parametersAfter (kDragNode);
    ASSERT_EQ (untouched.size(), 171);
    ASSERT_NE (dragged, untouched);

    const std::pair<juce::String, const juce::StringArray*> cases[] {
        { kDragNode + "; ctrl+key z", &untouched },
        { kDragNode + "; ctrl+key z; key ctrl+shift+z", &dragged },
        { kDragNode + "; " + kUndo, &untouched },
        { kDragNode + "; " + kUndo + "; " + kRedo, &dragged },
    };
    for (const auto& [actions, expected] : cases)
        EXPECT_EQ (parametersAfter (actions), *expected) << actions;
}

TEST (WindowHistory, SwitchingAToBChangesTheSoundAndSwitchingBackRestoresItExactly)
{
    const auto soundAfter = [] (const juce::String& name, const juce::String& actions)
    {
        const auto state = workFile ("WindowHistory-" + name + ".state");
        const auto sound = workFile ("WindowHistory-" + name + ".wav");
        const auto run = runHostInWindow ("interact", { "--program", "13", "--actions", actions, "--state-out", state.getFullPathName() });
        EXPECT_EQ (run.exitCode, 0) << run.output;
        const auto render = runHost ("render", { "--load-state", state.getFullPathName(), "--seconds", "0.5", "--out", sound.getFullPathName() });
        EXPECT_EQ (render.exitCode, 0) << render.output;
        return sound;
    };

    // B starts as a copy of A, and its band 3 is then dragged.
    const auto editedB = kCopy + "; " + kB + "; " + kDragNode;
    const auto a = soundAfter ("a", "wait 10");
    const auto b = soundAfter ("b", editedB);
    const auto backToA = soundAfter ("back-to-a", editedB + "; " + kA);
    const auto backToB = soundAfter ("back-to-b", editedB + "; " + kA + "; " + kB);

    ASSERT_GT (a.getSize(), 0);
    EXPECT_FALSE (b.hasIdenticalContentTo (a));
    EXPECT_TRUE (backToA.hasIdenticalContentTo (a));
    EXPECT_TRUE (backToB.hasIdenticalContentTo (b));
}
} // namespace velqor
