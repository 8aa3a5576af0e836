#pragma once

// Waiting in a test for something another thread (or the X server) does.

#include <chrono>
#include <thread>

namespace quorin::testing {

// Waits until `condition` holds, for at most `seconds`: a broken implementation fails the test
// instead of hanging the suite, and a slow machine only waits longer. Looks every millisecond.
template <typename Condition>
bool eventually(Condition&& condition, double seconds = 20.0) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) {
            return condition();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace quorin::testing
