// velqor-host interact on the built bundle: mouse and keys played into the plug-in's own window
// reach its editor as a user's would, and the host reports the values the editor set.

#include "support/RunHost.h"

#include <gtest/gtest.h>

namespace velqor
{
TEST (WindowInteraction, StepsReachTheEditorAndItsEditsReachTheHost)
{
    // (600, 250) is empty graph space at the default size: a double-click there adds band 1.
    const struct
    {
        const char* actions;
        const char* inUse;
        const char* enabled;
    } cases[] {
        { "dclick 600,250", "On", "On" },
        { "dclick 600,250; alt+click 600,250", "On", "Off" },  // the modifier is held; a separate click
        { "dclick 600,250; dclick 600,250", "Off", "On" },     // a double-click on the node removes it
        { "dclick 600,250; key Delete", "Off", "On" },         // the selected band, by the keyboard
    };
    for (const auto& c : cases)
    {
        const auto run = runHostInWindow ("interact", { "--actions", c.actions });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_EQ (hostParameterText (run.output, "Band 1 In use"), c.inUse) << c.actions;
        EXPECT_EQ (hostParameterText (run.output, "Band 1 Enabled"), c.enabled) << c.actions;
        EXPECT_EQ (hostParameterText (run.output, "Band 2 In use"), "Off") << c.actions;
    }
}
} // namespace velqor
