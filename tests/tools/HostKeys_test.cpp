// The keys of a DAW user in a host that is not our framework: with the host's window holding the
// keyboard, keys the editor does not use reach the host whatever the pointer did in the editor,
// the editor's own keys still work, and its menus open and stay open. Both kinds of host window:
// those that take core key events (GTK 2 hosts such as Ardour) and GTK 3 ones, which read keys
// through XInput2 and take no sent events.

#include "support/TestHost.h"

#include <gtest/gtest.h>

namespace velqor
{
namespace
{
// At the default size: empty graph space, the band panel's help text, the output knob, the
// preset button.
const juce::String kGraph = "600,250", kPanel = "700,650", kKnob = "890,28", kPresetButton = "414,28";

const juce::StringArray kWindowKinds { "xlib", "gtk3" };

juce::String keysAfter (const juce::String& kind, const juce::String& steps, const juce::String& keys = "key space")
{
    const auto run = runTestHost ("windows " + kind + "; new A; open A; wait 300; focus A; " + steps + "; " + keys + "; wait 100; keys A");
    EXPECT_EQ (run.exitCode, 0) << run.output;
    return hostFields (run.output, "keys A").joinIntoString ("|");
}
} // namespace

TEST (HostKeys, SpaceReachesTheHostAfterClicksAndWhileThePointerRestsOverTheEditor)
{
    const std::pair<const char*, juce::String> cases[] {
        { "pointer outside", "park" },
        { "pointer resting over the graph", "move A " + kGraph + "; wait 200" },
        { "click on the empty graph", "click A " + kGraph },
        { "click on the band panel", "click A " + kPanel },
        { "click on the output knob", "click A " + kKnob },
        { "a band selected: the editor holds the keys, Space goes on", "dclick A " + kGraph },
        { "the selection ended with Escape", "dclick A " + kGraph + "; key Escape; wait 100" },
    };
    for (const auto& kind : kWindowKinds)
        for (const auto& [what, steps] : cases)
            EXPECT_EQ (keysAfter (kind, steps), "space") << kind << ": " << what;
}

// A key the editor does not use gives the keyboard back to the host until the next click into the
// editor: Delete after Space is the host's, and after a click on the band again the editor's.
TEST (HostKeys, AKeyPassedOnLeavesTheKeyboardWithTheHostUntilTheNextClick)
{
    for (const auto& kind : kWindowKinds)
    {
        EXPECT_EQ (keysAfter (kind, "dclick A " + kGraph, "key space; wait 100; key Delete"), "space Delete") << kind;
        EXPECT_EQ (keysAfter (kind, "dclick A " + kGraph + "; wait 700; key space; wait 100; click A " + kGraph, "key Delete"), "space") << kind;
    }
}

TEST (HostKeys, TheEditorsKeysAndMenusStillWork)
{
    // Delete removes the selected band and is not the host's; a right-click opens the band menu,
    // which stays open until Escape; the preset menu stays open until clicked again.
    for (const auto& kind : kWindowKinds)
    {
        const auto run = runTestHost ("windows " + kind + "; new A; open A; wait 300; focus A; dclick A " + kGraph + "; wait 700; gestures A; "
                                      "key Delete; wait 100; gestures A; keys A; "
                                      "dclick A " + kGraph + "; wait 700; rclick A " + kGraph + "; wait 500; popups; wait 700; popups; "
                                      "key Escape; wait 300; popups; click A " + kPresetButton + "; wait 700; popups; "
                                      "click A " + kPresetButton + "; wait 300; popups");
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto gestures = hostFields (run.output, "gestures A");
        ASSERT_EQ (gestures.size(), 2) << run.output;
        EXPECT_NE (gestures[0], gestures[1]) << "Delete wrote the band out of use: " << run.output;
        EXPECT_EQ (hostFields (run.output, "keys A"), juce::StringArray { "none" }) << run.output;
        // Open, still open, dismissed; open, closed again.
        EXPECT_EQ (hostFields (run.output, "popups").joinIntoString (" "), "1 1 0 1 0") << run.output;
    }
}
} // namespace velqor
