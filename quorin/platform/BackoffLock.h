#pragma once

#include "quorin/Export.h"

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
// looks takes the processor the holder needs); the others, and those that backed off past their
// patience, sleep (on a word of wake-ups, through Kernel::waitOnWord), so a holder that was
// preempted, or that holds the lock for long, costs its waiters little processor time, and a
// crowd of waiters does not take the processors the holder needs; for the same reason a waiter
// backing off lets a thread that is ready to run have its processor after each of its longer
// waits. Sleepers are woken one at a time, the longest asleep first: an unlock wakes one only
// when no woken sleeper is still on its way.
//
// A waiter that finds the lock free does not take it at once: it looks again a moment later
// and takes it only if nobody has taken it in between. A thread posting in a loop comes back
// for the lock well within that moment, so its run goes on and the waiters' looks are all it
// pays; a holder that does not come back (a single post, a run that ended, a preempted
// thread) hands the lock over a moment late. Taking every free lock at first sight made the
// lock change cores on almost every post of four posting threads, at a third of the rate.
//
// Letting the holder take the lock again is unfair, so the wait is bounded: a sleeper woken
// past its `patience` claims the lock (one at a time, so claims go in the order the sleepers
// were woken); from then on nobody else takes it, and the claimant gets it the next time it is
// free, asleep meanwhile if the holder keeps it for long. The claim marks the lock, so the
// unlock that serves it already wakes the next sleeper. A short patience keeps the longest
// wait of sixteen threads near std::mutex's; runs of twenty microseconds still carry hundreds
// of posts.
class QUORIN_EXPORT BackoffLock {
public:
    static constexpr long long patience = 20'000; // nanoseconds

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
        int seen = state.load(std::memory_order_relaxed);
        if ((seen & (locked | claimed)) != 0 ||
            !state.compare_exchange_strong(seen, seen | locked, std::memory_order_acquire,
                                           std::memory_order_relaxed)) {
            lockSlowly();
        }
    }

    // Gives the lock back and wakes one sleeper, if any.
    void unlock() noexcept {
        // Only the holder writes the count, so a plain store does.
        handBacks.store(handBacks.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        const int was = state.fetch_and(~locked, std::memory_order_release);
        if ((was & (sleepers | claimantAsleep)) != 0) {
            wake(was);
        }
    }

private:
    static constexpr int locked = 1;
    static constexpr int sleepers = 2; // a thread may sleep on the word
    static constexpr int claimed = 4;  // a waiter past its patience is owed the lock
    // A sleeper was woken and has not yet taken the lock or gone back to sleep: unlocks wake
    // nobody else meanwhile, so sleepers are woken one at a time instead of one per unlock.
    static constexpr int waking = 8;
    // The claimant sleeps until the holder gives the lock up.
    static constexpr int claimantAsleep = 16;

    void lockSlowly() noexcept;
    // After an unlock that saw `was`: wakes the claimant, and one sleeper unless one is waking.
    void wake(int was) noexcept;

    std::atomic<int> state{0};
    // Counts the unlocks (wrapping), so a waiter can tell a lock that stayed free from one that
    // was taken and given back between two of its looks. A hint only: nothing relies on it for
    // exclusion.
    std::atomic<unsigned> handBacks{0};
    // Sleepers sleep on this word, which changes only when one is woken, and not on `state`,
    // which changes with every lock and unlock: a sleep that `state` had to stay unchanged for
    // was called off by almost every post of a thread in a run, and its sleeper spun through
    // system calls.
    std::atomic<int> wakeUps{0};
    std::atomic<int> claimantWakeUps{0}; // the same for the claimant
    std::atomic<int> backingOff{0};      // waiters backing off now, who will take a free lock
};

} // namespace quorin::platform
