#pragma once

#include <algorithm>

namespace velqor
{
// How often the editor's refresh tick runs. While anything in the window moves (audio reaching
// the analyser or the meter, the host's changes, the user's input) it runs at the full rate; once
// nothing has moved for half a second it slows to the idle rate, at which it only looks for the
// host's changes, since every wake-up of the GUI thread costs the DAW. The first tick that finds
// something moving brings the full rate back, and so does the user's input, at once.
class TickPace
{
public:
    static constexpr int kFastHz = 60;
    // A host's change shows at the next idle tick: a tenth of a second at most, about the time a
    // hand takes from a host's control to the eye; the ticks after it follow at the full rate.
    static constexpr int kIdleHz = 10;
    static constexpr int kStillTicksBeforeIdle = kFastHz / 2;

    // After a tick that found something moving or not: the rate for the ticks that follow.
    int afterTick (bool moved) noexcept
    {
        stillTicks = moved ? 0 : std::min (stillTicks + 1, kStillTicksBeforeIdle);
        return hz();
    }

    // The user's input: the full rate from now on.
    void wake() noexcept { stillTicks = 0; }

    int hz() const noexcept { return stillTicks >= kStillTicksBeforeIdle ? kIdleHz : kFastHz; }

private:
    int stillTicks = 0;
};
} // namespace velqor
