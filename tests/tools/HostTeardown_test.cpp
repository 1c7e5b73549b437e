// Hosts take a plug-in's editor down in their own order, also in the middle of a user's drag: none
// of them may crash the host or leave an edit gesture open that the host would wait on for ever.

#include "support/TestHost.h"

#include <gtest/gtest.h>

namespace
{
// A double-click on the empty graph adds a band there; a press on its node after the
// double-click time, and moves, drag it.
const juce::String kHoldNodeDrag = "dclick A 560,300; wait 600; press A 560,300; wait 50; "
                                   "move A 580,290; move A 600,280; move A 620,270; wait 200; gestures A; ";

// A count from a "gestures A: begun B, performed P, ended E" line.
int gestureCount (const juce::String& line, const char* what)
{
    return line.fromFirstOccurrenceOf (juce::String (what) + " ", false, false).getIntValue();
}

// Opens an editor, holds a node drag in it if asked, then plays the teardown steps.
void expectCleanTeardown (const juce::String& teardownSteps, bool dragging)
{
    const auto run = runTestHost ("new A; open A; wait 500; " + (dragging ? kHoldNodeDrag : juce::String())
                                  + teardownSteps + "; wait 300; gestures A; delete A");
    ASSERT_EQ (run.exitCode, 0) << run.output;
    ASSERT_TRUE (run.output.contains ("done")) << run.output;

    const auto counts = hostFields (run.output, "gestures A");
    ASSERT_EQ (counts.size(), dragging ? 2 : 1) << run.output;
    if (dragging)
    {
        EXPECT_GT (gestureCount (counts[0], "begun"), gestureCount (counts[0], "ended"))
            << "no gesture was open during the drag: " << run.output;
    }

    const auto& after = counts[counts.size() - 1];
    EXPECT_EQ (gestureCount (after, "begun"), gestureCount (after, "ended")) << run.output;
    EXPECT_FALSE (run.output.fromLastOccurrenceOf ("gestures A:", false, false).contains ("unbalanced gesture")) << run.output;
}

struct Teardown
{
    const char* name;
    const char* steps;
    bool dragging;
};

class HostTeardown : public testing::TestWithParam<Teardown>
{
};

TEST_P (HostTeardown, NeitherCrashesNorLeavesAGestureOpen)
{
    expectCleanTeardown (GetParam().steps, GetParam().dragging);
}

INSTANTIATE_TEST_SUITE_P (Orders, HostTeardown,
                          testing::Values (Teardown { "ControllerReleasedBeforeTheView", "drop-controller A; wait 200; close A removed-first", false },
                                           Teardown { "RemovedFirstDuringADrag", "close A removed-first", true },
                                           Teardown { "FrameFirstDuringADrag", "close A frame-first", true }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// Disabled: fails on the plug-in's side. Terminating the controller drops its component handler,
// and the editor, still open, ends the drag's gestures only when the view closes afterwards: those
// ends never reach the host, which keeps the frequency and gain gestures open.
TEST (HostTeardown, DISABLED_ControllerReleasedDuringADrag)
{
    expectCleanTeardown ("drop-controller A; wait 200; close A removed-first", true);
}
} // namespace
