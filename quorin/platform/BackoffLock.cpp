#include "quorin/platform/BackoffLock.h"

#include "quorin/platform/Kernel.h"
#include "quorin/platform/WaitPolicy.h"

namespace quorin::platform {
namespace {

constexpr int spinRounds = 20;
constexpr int quickRounds = 8; // 255 pauses in all
constexpr int maxDelay = 8192;
// At most this many waiters back off at once, never more than half the processors, and none
// on fewer than four: there a waiter that looks takes the processor a holder or a poster needs
// (16 threads on 2 processors moved half as many locks a second with one waiter backing off).
constexpr int mostBackingOff = 4;

int backOffLimit() {
    static const int limit = [] {
        const int processors = kernel().usableProcessors();
        if (processors < 4) {
            return 0;
        }
        return processors / 2 < mostBackingOff ? processors / 2 : mostBackingOff;
    }();
    return limit;
}

} // namespace

void BackoffLock::wakeOne() noexcept {
    kernel().wakeOnWord(state);
}

void BackoffLock::lockSlowly() noexcept {
    bool owed = false;
    // Once this waiter has slept, others may still sleep behind it: the unlock that woke it
    // cleared the mark and woke only one, so every lock it takes from then on carries the mark
    // again, or the next unlock would wake nobody and they would sleep on a free lock.
    bool slept = false;
    unsigned claimLooks = 0;
    // Takes the lock when it is free and nobody else is owed it. A claimant takes it over the
    // claim, and marks sleepers in case some slept meanwhile.
    auto tryTake = [&](int seen) {
        if ((seen & locked) != 0 || ((seen & claimed) != 0 && !owed)) {
            return false;
        }
        const int taken = owed    ? ((seen & ~claimed) | locked | sleepers)
                          : slept ? (seen | locked | sleepers)
                                  : (seen | locked);
        return state.compare_exchange_strong(seen, taken, std::memory_order_acquire);
    };

    // The first looks are short and touch nothing but the lock's word: most waits end here,
    // and they must not cost the holder more than the looks themselves.
    const bool backOff = spinningCanPay();
    int delay = 1;
    int round = 0;
    if (backOff) {
        for (; round < quickRounds; ++round) {
            for (int i = 0; i < delay; ++i) {
                relax();
            }
            delay *= 2;
            if (tryTake(state.load(std::memory_order_relaxed))) {
                return;
            }
        }
    }
    const long long since = kernel().monotonicNanoseconds();
    // Whether this waiter has waited long enough to claim the lock, and now holds the claim.
    auto claim = [&] {
        if (!owed && kernel().monotonicNanoseconds() - since >= patience) {
            owed = (state.fetch_or(claimed, std::memory_order_relaxed) & claimed) == 0;
        }
        return owed;
    };
    const int limit = backOff ? backOffLimit() : 0;
    if (limit > 0 && backingOff.fetch_add(1, std::memory_order_relaxed) < limit) {
        // Leaves the count of those backing off however the loop ends.
        struct Leave {
            std::atomic<int>& count;
            ~Leave() { count.fetch_sub(1, std::memory_order_relaxed); }
        } leave{backingOff};
        for (; round < spinRounds; ++round) {
            for (int i = 0; i < delay; ++i) {
                relax();
            }
            delay = delay < maxDelay ? delay * 2 : maxDelay;
            if (tryTake(state.load(std::memory_order_relaxed))) {
                return;
            }
            if (claim()) {
                break;
            }
        }
    } else if (limit > 0) {
        backingOff.fetch_sub(1, std::memory_order_relaxed);
    }
    for (;;) {
        const int seen = state.load(std::memory_order_relaxed);
        if (tryTake(seen)) {
            return;
        }
        if (owed || claim()) {
            // The claimant stays awake: the holder's unlock may wake somebody else. It looks
            // often where another processor can free the lock, and now and then (always, on one
            // processor) lets the others run, the holder among them.
            if (spinningCanPay() && ++claimLooks % 8 != 0) {
                for (int i = 0; i < 64; ++i) {
                    relax();
                }
            } else {
                kernel().yieldThread();
            }
            continue;
        }
        // Mark the lock as wanted, and sleep until it is given up.
        if ((seen & sleepers) == 0) {
            int marked = seen;
            if (!state.compare_exchange_strong(marked, seen | sleepers,
                                               std::memory_order_relaxed)) {
                continue;
            }
        }
        kernel().waitOnWord(state, seen | sleepers, -1);
        slept = true;
        // Woken (or the word changed): a lock taken after a sleep keeps the mark, since other
        // sleepers may still wait.
        const int after = state.load(std::memory_order_relaxed);
        if ((after & (locked | claimed)) == 0) {
            int expected = after;
            if (state.compare_exchange_strong(expected, after | locked | sleepers,
                                              std::memory_order_acquire)) {
                return;
            }
        }
    }
}

} // namespace quorin::platform
