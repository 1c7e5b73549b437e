#pragma once

#include <chrono>
#include <thread>

namespace velqor
{
// Polls every `step` until the condition holds or the time runs out; returns whether it held.
template <typename Condition>
bool eventually (Condition condition, std::chrono::milliseconds limit, std::chrono::milliseconds step = std::chrono::milliseconds (5))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for (step);
    }
    return true;
}
} // namespace velqor
