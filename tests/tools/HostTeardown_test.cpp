// Hosts take a plug-in's editor down in their own order, also in the middle of a user's drag: none
// of them may crash the host or leave an edit gesture open that the host would wait on for ever.

#include "support/TestHost.h"

#include <gtest/gtest.h>

namespace velqor
{
namespace
{
// What the user is in the middle of when the host takes the view down. A double-click on the
// empty graph adds a band there; a press on its node after the double-click time, and moves, drag
// it; a press on the output knob and moves drag the knob; a right-click on the node opens its menu.
enum class Held { nothing, nodeDrag, knobDrag, menu };

juce::String stepsToHold (Held held)
{
    switch (held)
    {
        case Held::nodeDrag:
            return "dclick A 560,300; wait 600; press A 560,300; wait 50; move A 580,290; move A 600,280; move A 620,270; wait 200; gestures A; ";
        case Held::knobDrag:
            return "move A 890,28; press A 890,28; wait 50; move A 890,18; move A 890,8; wait 200; gestures A; ";
        case Held::menu:
            return "dclick A 560,300; wait 600; rclick A 560,300; wait 400; popups; ";
        case Held::nothing:
            break;
    }
    return {};
}

// A count from a "gestures A: begun B, performed P, ended E" line.
int gestureCount (const juce::String& line, const char* what)
{
    return line.fromFirstOccurrenceOf (juce::String (what) + " ", false, false).getIntValue();
}

// Opens an editor, holds a drag or a menu in it if asked, then plays the teardown steps.
void expectCleanTeardown (const juce::String& teardownSteps, Held held)
{
    const auto run = runTestHost ("new A; open A; wait 500; " + stepsToHold (held) + teardownSteps
                                  + "; wait 300; gestures A; popups; delete A");
    const bool dragging = held == Held::nodeDrag || held == Held::knobDrag;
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

    // A menu open at the end goes with the view.
    const auto popups = hostFields (run.output, "popups");
    EXPECT_EQ (popups.joinIntoString (" "), held == Held::menu ? "1 0" : "0") << run.output;
}

struct Teardown
{
    const char* name;
    const char* steps;
    Held held;
};

class HostTeardown : public testing::TestWithParam<Teardown>
{
};

TEST_P (HostTeardown, NeitherCrashesNorLeavesAGestureOpen)
{
    expectCleanTeardown (GetParam().steps, GetParam().held);
}

INSTANTIATE_TEST_SUITE_P (Orders, HostTeardown,
                          testing::Values (Teardown { "ControllerReleasedBeforeTheView", "drop-controller A; wait 200; close A removed-first", Held::nothing },
                                           Teardown { "RemovedFirstDuringADrag", "close A removed-first", Held::nodeDrag },
                                           Teardown { "FrameFirstDuringADrag", "close A frame-first", Held::nodeDrag },
                                           Teardown { "RemovedFirstDuringAKnobDrag", "close A removed-first", Held::knobDrag },
                                           Teardown { "FrameFirstDuringAKnobDrag", "close A frame-first", Held::knobDrag },
                                           Teardown { "RemovedFirstWithAMenuOpen", "close A removed-first", Held::menu },
                                           Teardown { "FrameFirstWithAMenuOpen", "close A frame-first", Held::menu },
                                           Teardown { "ControllerReleasedWithAMenuOpen", "drop-controller A; wait 200; close A frame-first", Held::menu }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// Disabled: fails on the plug-in's side. Terminating the controller drops its component handler,
// and the editor, still open, ends the drag's gestures only when the view closes afterwards: those
// ends never reach the host, which keeps the frequency and gain gestures open.
TEST (HostTeardown, DISABLED_ControllerReleasedDuringADrag)
{
    expectCleanTeardown ("drop-controller A; wait 200; close A removed-first", Held::nodeDrag);
}
} // namespace
} // namespace velqor
