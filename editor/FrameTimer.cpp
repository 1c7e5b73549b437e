/*
 * Drives the refresh clock by one of two means chosen at construction: on Linux and BSD, a
 * non-blocking monotonic timer descriptor whose readiness the event loop reports; otherwise, or
 * when the descriptor cannot be made, the nested framework timer. startHz and stop set the
 * interval, and both reach the clock only through arm.
 */
#include "editor/FrameTimer.h"

#if JUCE_LINUX || JUCE_BSD
 #include <sys/timerfd.h>
 #include <unistd.h>

 #include <cstdint>
#endif

namespace velqor
{
FrameTimer::FrameTimer (std::function<void()> callback) : onTick (std::move (callback))
{
   #if JUCE_LINUX || JUCE_BSD
    descriptor = ::timerfd_create (CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (descriptor >= 0)
        juce::LinuxEventLoop::registerFdCallback (descriptor, [this] (int)
        {
            // Reading clears the descriptor; ticks the loop was too busy to take are not made up.
            std::uint64_t expirations = 0;
            // The interval check drops an expiry that was already pending when stop ran.
            if (::read (descriptor, &expirations, sizeof (expirations)) > 0 && interval > 0)
                onTick();
        });
   #endif
}

FrameTimer::~FrameTimer()
{
   #if JUCE_LINUX || JUCE_BSD
    if (descriptor >= 0)
    {
        juce::LinuxEventLoop::unregisterFdCallback (descriptor);
        ::close (descriptor);
    }
   #endif
}

void FrameTimer::startHz (int hz)
{
    // 60 Hz gives 16 ms. A rate of 0 or less counts as 1 Hz (1000 ms), and above 1000 Hz the
    // interval stays at 1 ms.
    interval = juce::jmax (1, 1000 / juce::jmax (1, hz));
    arm (interval);
}

void FrameTimer::stop()
{
    interval = 0;
    arm (0);
}

void FrameTimer::arm (int ms)
{
   #if JUCE_LINUX || JUCE_BSD
    if (descriptor >= 0)
    {
        const timespec period { ms / 1000, (ms % 1000) * 1000000L };
        const itimerspec setting { period, period };
        ::timerfd_settime (descriptor, 0, &setting, nullptr);
        return;
    }
   #endif
    if (ms > 0)
        fallback.startTimer (ms);
    else
        fallback.stopTimer();
}
} // namespace velqor
