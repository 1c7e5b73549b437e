/*
 * Implements the Linux IRunLoop that plug-ins use. File-descriptor handlers are kept in a map
 * keyed by descriptor, and timers in a vector with per-registration ids. run() repeats a cycle
 * until the duration passes: choose a wait, poll the descriptors, fire due timers, then call idle.
 * A single mutex guards all shared state. It is held only while reading or changing that state,
 * never while calling a handler, so handlers can register or unregister from inside their
 * callbacks without deadlocking. The counters let tests see how often the plug-in was woken.
 */
#include "RunLoop.h"

#include <algorithm>

#include <poll.h>

using namespace Steinberg;

namespace
{
// Upper bound of one wait, so that `idle` runs often enough for the host's own X connection.
constexpr std::chrono::milliseconds kLongestWait { 10 };
} // namespace

tresult PLUGIN_API RunLoop::registerEventHandler (Linux::IEventHandler* handler, FileDescriptor fd)
{
    const std::lock_guard<std::mutex> guard (lock);
    if (handler == nullptr || fd < 0 || handlers.count (fd) != 0)
        return kInvalidArgument;
    // The IPtr adds a reference, so the loop keeps the handler alive until it is unregistered.
    handlers.emplace (fd, IPtr<Linux::IEventHandler> (handler));
    return kResultTrue;
}

tresult PLUGIN_API RunLoop::unregisterEventHandler (Linux::IEventHandler* handler)
{
    // Released outside the lock: the last release may run the plug-in's code, which may call back.
    std::vector<IPtr<Linux::IEventHandler>> removed;
    {
        const std::lock_guard<std::mutex> guard (lock);
        // A handler may own several descriptors, and every one of them is removed.
        for (auto it = handlers.begin(); it != handlers.end();)
        {
            if (it->second.get() == handler)
            {
                removed.push_back (std::move (it->second));
                it = handlers.erase (it);
            }
            else
            {
                ++it;
            }
        }
    }
    return removed.empty() ? kInvalidArgument : kResultTrue;
}

tresult PLUGIN_API RunLoop::registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    const std::lock_guard<std::mutex> guard (lock);
    // Zero intervals are refused. The first firing comes one interval after registration, not
    // immediately.
    if (handler == nullptr || milliseconds == 0)
        return kInvalidArgument;
    const std::chrono::milliseconds interval (milliseconds);
    // Ids are unique per registration, so dispatch can tell whether a particular registration
    // still exists even if the same handler was registered twice.
    timers.push_back ({ IPtr<Linux::ITimerHandler> (handler), interval, Clock::now() + interval, nextTimerId++ });
    return kResultTrue;
}

tresult PLUGIN_API RunLoop::unregisterTimer (Linux::ITimerHandler* handler)
{
    // Removed timers are released after the lock is dropped, for the same reason as in
    // unregisterEventHandler.
    std::vector<Timer> removed;
    {
        const std::lock_guard<std::mutex> guard (lock);
        // stable_partition keeps the surviving timers in their order and moves every timer
        // belonging to this handler to the tail.
        const auto firstRemoved = std::stable_partition (timers.begin(), timers.end(),
                                                         [handler] (const Timer& t) { return t.handler.get() != handler; });
        std::move (firstRemoved, timers.end(), std::back_inserter (removed));
        timers.erase (firstRemoved, timers.end());
    }
    return removed.empty() ? kInvalidArgument : kResultTrue;
}

size_t RunLoop::descriptorCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return handlers.size();
}

size_t RunLoop::timerCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return timers.size();
}

size_t RunLoop::handlerCallCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return handlerCalls;
}

void RunLoop::run (std::chrono::milliseconds duration, const std::function<void()>& idle)
{
    const auto end = Clock::now() + duration;
    // The clock is re-read each pass. A duration of zero or less runs no pass and never calls
    // idle.
    for (auto now = Clock::now(); now < end; now = Clock::now())
    {
        // The wait is the smallest of the remaining time, 10 ms, and each timer's time until due.
        // For example, with 25 ms left and a timer due in 4 ms, the wait is 4. An overdue timer
        // clamps the wait to 0, never a negative value, which poll would treat as waiting forever.
        auto wait = std::min (std::chrono::duration_cast<std::chrono::milliseconds> (end - now), kLongestWait);
        {
            const std::lock_guard<std::mutex> guard (lock);
            for (const auto& timer : timers)
                wait = std::min (wait, std::max (std::chrono::duration_cast<std::chrono::milliseconds> (timer.due - now),
                                                 std::chrono::milliseconds (0)));
        }
        dispatchDescriptors (wait);
        dispatchTimers();
        idle();
    }
}

void RunLoop::dispatchDescriptors (std::chrono::milliseconds wait)
{
    // The descriptors are copied under the lock and polled without it. With no descriptors, poll
    // simply sleeps for the wait.
    std::vector<pollfd> polled;
    {
        const std::lock_guard<std::mutex> guard (lock);
        for (const auto& entry : handlers)
            polled.push_back ({ entry.first, POLLIN, 0 });
    }
    // A timeout or a poll error skips dispatch for this pass.
    if (::poll (polled.data(), polled.size(), static_cast<int> (wait.count())) <= 0)
        return;

    for (const auto& p : polled)
    {
        // POLLERR and POLLHUP are reported without being requested, so the handler is also called
        // on errors and hang-ups.
        if ((p.revents & (POLLIN | POLLERR | POLLHUP)) == 0)
            continue;
        // An earlier handler of this round may have unregistered this one.
        IPtr<Linux::IEventHandler> handler;
        {
            const std::lock_guard<std::mutex> guard (lock);
            if (const auto it = handlers.find (p.fd); it != handlers.end())
            {
                handler = it->second;
                // Only handlers that are actually called are counted.
                ++handlerCalls;
            }
        }
        if (handler != nullptr)
            handler->onFDIsSet (p.fd);
    }
}

void RunLoop::dispatchTimers()
{
    std::vector<std::pair<unsigned long, IPtr<Linux::ITimerHandler>>> due;
    {
        const std::lock_guard<std::mutex> guard (lock);
        const auto now = Clock::now();
        for (auto& timer : timers)
            if (timer.due <= now)
            {
                due.emplace_back (timer.id, timer.handler);
                // The next due time counts from now, not from the missed due time, so a late timer
                // fires once instead of catching up. With interval 16, due at 100 and dispatched
                // at 105, the next due time is 121.
                timer.due = now + timer.interval;
            }
    }
    for (const auto& [id, handler] : due)
    {
        // Skipped if an earlier timer's handler unregistered it.
        bool stillRegistered = false;
        {
            const std::lock_guard<std::mutex> guard (lock);
            // Matched by id, not by handler, so a registration the handler made again during this
            // round is not confused with the one that was removed.
            stillRegistered = std::any_of (timers.begin(), timers.end(), [id = id] (const Timer& t) { return t.id == id; });
        }
        if (stillRegistered)
            handler->onTimer();
    }
}
