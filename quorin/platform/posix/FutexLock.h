#pragma once

#include "quorin/platform/Kernel.h"

#include <atomic>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quorin::platform::posix {

// A lock for critical sections of a few pointer moves that many threads enter at once.
//
// It is not handed over in turn. A holder that gives it up and wants it again at once (a
// thread posting a stream of messages) takes it again with its cache line still in its own
// core, while threads that found it taken sleep on a futex and touch nothing. A stream of posts
// from several threads then goes through in runs, each on one core, instead of moving the
// lock's line (and the data behind it) between cores with every post. A waiter that is woken
// competes like any newcomer; the kernel wakes the sleepers in turn, so none waits for ever
// while the lock is given up now and then.
//
// Before it sleeps, a thread that found the lock taken looks a few times more: a critical
// section of a few pointer moves usually ends within that time, and sleeping and being woken
// costs two system calls. It looks only that often, since every look pulls the line away from
// the holder.
class FutexLock {
public:
    void lock() noexcept {
        int expected = free;
        if (!state.compare_exchange_strong(expected, taken, std::memory_order_acquire)) {
            wait();
        }
    }

    bool tryLock() noexcept {
        int expected = free;
        return state.compare_exchange_strong(expected, taken, std::memory_order_acquire);
    }

    void unlock() noexcept {
        if (state.exchange(free, std::memory_order_release) == wanted) {
            syscall(SYS_futex, reinterpret_cast<int*>(&state), FUTEX_WAKE_PRIVATE, 1, nullptr,
                    nullptr, 0);
        }
    }

private:
    static constexpr int free = 0;
    static constexpr int taken = 1;
    static constexpr int wanted = 2; // taken, and a thread may sleep on it
    static constexpr int looks = 8;
    static constexpr int pausesPerLook = 16;

    void wait() noexcept {
        for (int look = 0; look < looks; ++look) {
            for (int i = 0; i < pausesPerLook; ++i) {
                relax();
            }
            int expected = free;
            if (state.load(std::memory_order_relaxed) == free &&
                state.compare_exchange_strong(expected, taken, std::memory_order_acquire)) {
                return;
            }
        }
        // Marks the lock as wanted, so the holder wakes a sleeper when it gives it up. A thread
        // that takes it this way keeps the mark: other sleepers may still be waiting.
        while (state.exchange(wanted, std::memory_order_acquire) != free) {
            syscall(SYS_futex, reinterpret_cast<int*>(&state), FUTEX_WAIT_PRIVATE, wanted, nullptr,
                    nullptr, 0);
        }
    }

    std::atomic<int> state{free};
};

static_assert(sizeof(std::atomic<int>) == sizeof(int), "a futex is a plain int");

} // namespace quorin::platform::posix
