#pragma once

#include "ComObject.h"

#include <pluginterfaces/gui/iplugview.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

// The one run loop that the host hands to every plug-in window through IPlugFrame, as Linux DAWs
// do. Handlers run on the host's thread from run(). Like the DAW it imitates, it takes one handler
// per descriptor (a second registration of a descriptor is refused) and unregistering a handler
// removes every descriptor and timer it holds.
class RunLoop final : public ComObject<Steinberg::Linux::IRunLoop>
{
public:
    using FileDescriptor = Steinberg::Linux::FileDescriptor;

    Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler, FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler,
                                                 Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override;

    // Waits for descriptors and timers and calls their handlers for this long; `idle` runs after
    // every wake-up (the host drains its own X connection there).
    void run (std::chrono::milliseconds duration, const std::function<void()>& idle);

    size_t descriptorCount() const;
    size_t timerCount() const;
    // How many times a descriptor's handler has been called: each is a wake-up of the plug-in.
    size_t handlerCallCount() const;

private:
    using Clock = std::chrono::steady_clock;

    struct Timer
    {
        Steinberg::IPtr<Steinberg::Linux::ITimerHandler> handler;
        std::chrono::milliseconds interval;
        Clock::time_point due;
        unsigned long id;
    };

    void dispatchDescriptors (std::chrono::milliseconds wait);
    void dispatchTimers();

    mutable std::mutex lock;
    std::map<FileDescriptor, Steinberg::IPtr<Steinberg::Linux::IEventHandler>> handlers;
    std::vector<Timer> timers;
    unsigned long nextTimerId = 0;
    size_t handlerCalls = 0;
};
