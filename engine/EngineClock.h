#pragma once
// The engine's clock for its watchdog: milliseconds that never go back.
#include <chrono>

inline long long SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
