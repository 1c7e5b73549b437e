#include "editor/TickPace.h"

#include <gtest/gtest.h>

namespace velqor
{
// Half a second of still ticks slows the refresh; one moving tick or the user's input brings the
// full rate back at once, and the next slow-down again takes half a second.
TEST (TickPace, SlowsAfterHalfASecondStillAndRecoversAtOnce)
{
    TickPace pace;
    EXPECT_EQ (pace.hz(), TickPace::kFastHz);
    for (int tick = 1; tick < TickPace::kStillTicksBeforeIdle; ++tick)
        ASSERT_EQ (pace.afterTick (false), TickPace::kFastHz) << tick;
    EXPECT_EQ (pace.afterTick (false), TickPace::kIdleHz);
    EXPECT_EQ (pace.afterTick (false), TickPace::kIdleHz) << "and stays slow";

    struct Case { const char* what; bool input; };
    for (const auto& c : { Case { "a tick that found something moving", false }, Case { "the user's input", true } })
    {
        SCOPED_TRACE (c.what);
        if (c.input)
            pace.wake();
        else
            pace.afterTick (true);
        EXPECT_EQ (pace.hz(), TickPace::kFastHz);
        for (int tick = 1; tick < TickPace::kStillTicksBeforeIdle; ++tick)
            ASSERT_EQ (pace.afterTick (false), TickPace::kFastHz) << tick;
        EXPECT_EQ (pace.afterTick (false), TickPace::kIdleHz);
    }
}
} // namespace velqor
