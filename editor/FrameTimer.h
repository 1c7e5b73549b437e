#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace velqor
{
// The editor's refresh clock: a repeating callback on the message thread. On Linux it is a timer
// descriptor watched by the event loop the window's events come through (in a DAW, the host's run
// loop), so a tick wakes the GUI thread and nothing else. A framework timer wakes a thread of its
// own, which then posts the tick to the GUI thread and waits for it: in a window where only the
// meter moves that hand-over cost about as much as the tick's own work. Elsewhere, and should the
// descriptor be refused, it is a framework timer. Message thread only.
class FrameTimer
{
public:
    explicit FrameTimer (std::function<void()> onTick);
    ~FrameTimer();

    // Ticks every 1000 / hz ms from now on, the first one interval from now.
    void startHz (int hz);
    void stop();
    // The interval between ticks in milliseconds; 0 while stopped.
    int intervalMs() const noexcept { return interval; }

private:
    struct Fallback : juce::Timer
    {
        explicit Fallback (FrameTimer& owner) : frameTimer (owner) {}
        void timerCallback() override { frameTimer.onTick(); }
        FrameTimer& frameTimer;
    };

    std::function<void()> onTick;
    int interval = 0;
    int descriptor = -1;
    Fallback fallback { *this };

    void arm (int ms);

    JUCE_DECLARE_NON_COPYABLE (FrameTimer)
};
} // namespace velqor
