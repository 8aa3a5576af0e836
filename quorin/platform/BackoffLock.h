#pragma once

#include <atomic>

namespace quorin::platform {

// A lock for critical sections of a few pointer moves that many threads enter at once. A
// thread that finds it taken backs off for longer and longer before it looks again, so the
// holder usually takes it again at once for its next post while the others wait: the lock and
// the data behind it stay in one core's cache for a run of posts instead of moving with every
// one. Every look of a waiter takes the line away from the holder, so the longest backoff is
// long (a few hundred microseconds on a processor whose pause takes tens of nanoseconds): with
// four threads posting to one queue that doubled what the queue moves per second against a
// backoff a thirtieth as long.
//
// Only a few waiters back off at once (none on fewer than four processors, where a waiter that
// looks takes the processor the holder needs); the others, and those that backed off for long,
// sleep on the lock's word (a futex on Linux), so a holder that was preempted, or that holds
// the lock for long, costs its waiters little processor time, and a crowd of waiters does not
// take the processors the holder needs. An unlock wakes one sleeper, the longest asleep first.
//
// Letting the holder take the lock again is unfair, so the wait is bounded: a waiter that has
// waited longer than `patience` claims the lock (one waiter at a time); from then on nobody
// else takes it, and the claimant gets it the next time it is free. A sleeper past its
// patience claims it when it is next woken.
class BackoffLock {
public:
    static constexpr long long patience = 200'000; // nanoseconds

    // Holds a lock for as long as it lives.
    class Held {
    public:
        // Takes `lock`; the destructor gives it back.
        explicit Held(BackoffLock& lock) noexcept : lock(lock) { lock.lock(); }
        ~Held() { lock.unlock(); }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

    private:
        BackoffLock& lock;
    };

    // Takes the lock: at once when it is free, else after backing off or sleeping.
    void lock() noexcept {
        int expected = 0;
        if (!state.compare_exchange_strong(expected, locked, std::memory_order_acquire)) {
            lockSlowly();
        }
    }

    // Gives the lock back and wakes one sleeper, if any.
    void unlock() noexcept {
        if ((state.fetch_and(~(locked | sleepers), std::memory_order_release) & sleepers) != 0) {
            wakeOne();
        }
    }

private:
    static constexpr int locked = 1;
    static constexpr int sleepers = 2; // a thread may sleep on the word
    static constexpr int claimed = 4;  // a waiter past its patience is owed the lock

    void lockSlowly() noexcept;
    void wakeOne() noexcept;

    std::atomic<int> state{0};
    std::atomic<int> backingOff{0}; // waiters backing off now, who will take a free lock
};

} // namespace quorin::platform
