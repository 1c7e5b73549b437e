// In a host that handles restart requests as Ardour does (deactivate, then activate again, which
// clears every filter), editing in the window while a tone plays must not ask for one: each would
// click. The tail is read by the host when it asks, also after a state load with no window open.

#include "support/TestHost.h"

#include <gtest/gtest.h>

namespace velqor
{
namespace
{
// At the default size: where a double-click adds a Bell at 815 Hz, the panel's gain knob for it,
// the next-preset arrow, undo, and B.
const juce::String kGraph = "600,250", kGainKnob = "604,625", kNextPreset = "520,28", kUndo = "231,28", kB = "595,28";
constexpr double kToneHz = 815.0;
} // namespace

TEST (HostRestart, EditsInTheWindowWhileATonePlaysAskForNoRestart)
{
    const auto run = runTestHost ("new A; play A " + juce::String (kToneHz) + "; open A; wait 500; "
                                  "dclick A " + kGraph + "; wait 300; drag A " + kGraph + " 650,200; wait 200; "
                                  "wheel A " + kGainKnob + " 5; wait 300; click A " + kNextPreset + "; wait 300; "
                                  "click A " + kUndo + "; wait 300; click A " + kB + "; wait 500; restarts A; audio A");
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto restarts = juce::StringArray::fromTokens (hostField (run.output, "restarts A"), false);
    ASSERT_GE (restarts.size(), 3) << run.output;
    EXPECT_EQ (restarts[2].getIntValue(), 0) << "re-activations: " << run.output;

    // A sine's second difference stays below its level times w^2 however smoothly its level moves:
    // 0.011 for this tone raised by 12 dB. A re-activation in the middle of it bent the output by
    // about 0.39, and a band retuned while it faded out by 0.02.
    const auto audio = juce::StringArray::fromTokens (hostField (run.output, "audio A"), false);
    const auto bend = audio.indexOf ("bend");
    ASSERT_GE (bend, 0) << run.output;
    EXPECT_GT (audio[0].getIntValue(), 48000) << run.output;
    EXPECT_LT (audio[bend + 1].getDoubleValue(), 0.015) << run.output;
}

TEST (HostRestart, TheHostReadsTheTailOfALoadedStateWithNoWindowOpen)
{
    // The state is made by a second instance, whose processor takes the edits as automation.
    const auto state = testWorkDirectory().getChildFile ("ringing-" + juce::String (juce::Random::getSystemRandom().nextInt64()) + ".state");
    const auto run = runTestHost ("new B; play B 100; set B Band 1 In use=1; set B Band 1 Frequency=0; set B Band 1 Q=1; "
                                  "set B Band 1 Gain=0.625; wait 100; save B " + state.getFullPathName() + "; "
                                  "new A; tail A; load A " + state.getFullPathName() + "; tail A");
    state.deleteFile();
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto tails = hostFields (run.output, "tail A");
    ASSERT_EQ (tails.size(), 2) << run.output;
    EXPECT_EQ (tails[0].getIntValue(), 24000) << "half a second at 48 kHz while nothing rings longer";
    EXPECT_GT (tails[1].getIntValue(), 3 * 48000) << "a narrow Bell at 20 Hz rings for seconds";
}
} // namespace velqor
