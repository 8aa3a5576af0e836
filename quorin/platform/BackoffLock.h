#pragma once

#include "quorin/platform/Kernel.h"

#include <atomic>

namespace quorin::platform {

// A lock for critical sections of a few pointer moves that many threads enter at once. A
// thread that finds it taken backs off for longer and longer before it looks again, so the
// holder usually takes it again at once for its next post while the others wait: the lock and
// the data behind it stay in one core's cache for a run of posts instead of moving with every
// one. Every look of a waiter takes the line away from the holder, so the longest backoff is
// long (a few hundred microseconds on a processor whose pause takes tens of nanoseconds): with
// four threads posting to one queue that doubled what the queue moves per second against a
// backoff a thirtieth as long. A waiter that has backed off for a millisecond or two sleeps
// on its word (a futex on Linux), so a holder that was preempted, or that holds the lock for long,
// costs its waiters little processor time.
class BackoffLock {
public:
    void lock() noexcept {
        int expected = free;
        if (state.compare_exchange_strong(expected, taken, std::memory_order_acquire)) {
            return;
        }
        int delay = 1;
        for (int round = 0; round < spinRounds; ++round) {
            for (int i = 0; i < delay; ++i) {
                relax();
            }
            delay = delay < maxDelay ? delay * 2 : maxDelay;
            expected = free;
            if (state.load(std::memory_order_relaxed) == free &&
                state.compare_exchange_strong(expected, taken, std::memory_order_acquire)) {
                return;
            }
        }
        // Mark the lock as wanted, and sleep until it is given up.
        while (state.exchange(wanted, std::memory_order_acquire) != free) {
            kernel().waitOnWord(state, wanted);
        }
    }

    void unlock() noexcept {
        if (state.exchange(free, std::memory_order_release) == wanted) {
            kernel().wakeOnWord(state);
        }
    }

private:
    static constexpr int free = 0;
    static constexpr int taken = 1;
    static constexpr int wanted = 2; // taken, and a thread may sleep on it
    static constexpr int spinRounds = 20;
    static constexpr int maxDelay = 8192;

    std::atomic<int> state{free};
};

} // namespace quorin::platform
