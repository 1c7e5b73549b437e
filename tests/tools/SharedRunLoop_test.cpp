// Editors of several instances in a host that gives every plug-in window one shared run loop (as
// Ardour does): closing one window, in either order a host may close it, must leave the others
// running, and windows opened later must run too.

#include "support/TestHost.h"

#include <gtest/gtest.h>

namespace velqor
{
namespace
{
// Into the middle of the response graph at the default window size, clear of every node. The
// pointer enters first and then moves: entering alone is no move.
const juce::String kPointerOverGraph = "move NAME 540,290; move NAME 560,300";

// Steps that check an open window still runs: a parameter set through the controller reaches the
// picture (the timer-driven refresh draws the band's node), and the pointer over the graph does
// too (the cursor read-out). Saves three pictures: at rest, after the parameter, after the pointer.
juce::String stillRunsSteps (const juce::String& name, PictureFiles& pictures, juce::StringArray& paths)
{
    paths = { pictures.path (name + "-rest"), pictures.path (name + "-parameter"), pictures.path (name + "-pointer") };
    return "park; wait 300; snap " + name + " " + paths[0] + "; "
         + "set " + name + " Band 1 In use=1; wait 1000; snap " + name + " " + paths[1] + "; "
         + kPointerOverGraph.replace ("NAME", name) + "; wait 1000; snap " + name + " " + paths[2] + "; park; ";
}

void expectStillRuns (const juce::String& what, const juce::StringArray& paths)
{
    SCOPED_TRACE (what.toStdString());
    const auto rest = PictureFiles::load (paths[0]), parameter = PictureFiles::load (paths[1]), pointer = PictureFiles::load (paths[2]);
    ASSERT_TRUE (rest.isValid() && parameter.isValid() && pointer.isValid());
    EXPECT_GT (countChangedPixels (rest, parameter), 20) << "the parameter change never reached the picture";
    EXPECT_GT (countChangedPixels (parameter, pointer), 20) << "the pointer over the graph changed nothing";
}

class SharedRunLoop : public testing::TestWithParam<const char*>
{
};

TEST_P (SharedRunLoop, ClosingOneWindowLeavesTheOthersRunning)
{
    const juce::String order = GetParam();
    PictureFiles pictures;
    juce::StringArray second, third, reopened;

    juce::String script = "new A; new B; open A; open B; wait 500; close A " + order + "; wait 300; loop; ";
    script << stillRunsSteps ("B", pictures, second);
    script << "new C; open C; wait 500; " << stillRunsSteps ("C", pictures, third);
    script << "close B " << order << "; close C " << order << "; wait 300; loop; ";
    script << "new D; open D; wait 500; " << stillRunsSteps ("D", pictures, reopened);

    const auto run = runTestHost (script);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    ASSERT_TRUE (run.output.contains ("done")) << run.output;

    // The second window's handler is still registered with the loop once the first has closed.
    EXPECT_NE (hostFields (run.output, "loop")[0].getIntValue(), 0) << run.output;

    expectStillRuns ("the second window, after the first closed", second);
    expectStillRuns ("a third window opened after that", third);
    expectStillRuns ("a window opened after all had closed", reopened);
}

// Windows where nothing changes wake the plug-in through the shared loop only for the editor's slow
// idle refresh (10 Hz each): the window peers paint from a timer that runs only while paints are
// owed, where it used to run at the display's rate (100 Hz on a virtual display) for each window.
// The refresh and the peers' timers run from descriptors in the loop, so the framework's timer
// thread (the plug-in's only thread of that name here) wakes only for its own slow timers.
TEST (SharedRunLoopAtRest, IdleWindowsLeaveTheLoopAlmostAtRest)
{
    // Long enough to settle: the first paints, the refresh slowing down, the peers' repaint images
    // released after a few seconds unused.
    const auto run = runTestHost ("new A; new B; open A; open B; park; wait 5000; loop; threads; wait 2000; loop; threads");
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto loops = hostFields (run.output, "loop");
    ASSERT_EQ (loops.size(), 2) << run.output;
    const auto handlerCalls = [] (const juce::String& loop) { return loop.fromFirstOccurrenceOf ("timers, ", false, false).getIntValue(); };
    const int calls = handlerCalls (loops[1]) - handlerCalls (loops[0]);

    // About 40 over the 2 s; peer timers at the display's rate would add 200 or more.
    EXPECT_GT (calls, 0) << "the editors' refresh never ran";
    EXPECT_LT (calls, 100) << run.output;

    const auto threads = hostFields (run.output, "threads");
    ASSERT_EQ (threads.size(), 2) << run.output;
    const auto timerThreadSleeps = [] (const juce::String& threadList)
    { return threadList.fromFirstOccurrenceOf ("JUCE Timer=", false, false).getIntValue(); };
    // About 80 over the 2 s; the refresh on the framework's timers made it about 250.
    EXPECT_LT (timerThreadSleeps (threads[1]) - timerThreadSleeps (threads[0]), 150) << run.output;
}

INSTANTIATE_TEST_SUITE_P (CloseOrders, SharedRunLoop, testing::Values ("removed-first", "frame-first"),
                          [] (const auto& testInfo)
                          { return juce::String (testInfo.param).removeCharacters ("-").toStdString(); });
} // namespace
} // namespace velqor
