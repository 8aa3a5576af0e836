#include "quorin/platform/BackoffLock.h"

#include "quorin/platform/Kernel.h"
#include "quorin/platform/WaitPolicy.h"

namespace quorin::platform {
namespace {

constexpr int spinRounds = 20;
constexpr int quickRounds = 8;    // 255 pauses in all
constexpr int fewQuickRounds = 4; // 15 pauses
constexpr int maxDelay = 8192;
// How long a waiter that found the lock free waits before it looks again and takes it: longer
// than a posting thread takes between two posts (a pause takes 30 ns on the machine measured).
constexpr int confirmPauses = 16;
// From this many pauses on, a waiter backing off lets others run after each wait.
constexpr int yieldDelay = 256;
// How many times a claimant looks, 64 pauses apart, before it sleeps.
constexpr unsigned claimantLooks = 16;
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

// No sleeper is left behind: `waking` is cleared by every thread that goes to sleep (which
// marks sleepers again) and by every thread that has slept when it takes or claims the lock
// (which marks sleepers too), so while it is set a thread that was woken, or whose sleep a wake
// called off, is still on its way to one of those steps.
// The claimant is woken the same way, on a word of its own, so that it is the one woken.
void BackoffLock::wake(int was) noexcept {
    if ((was & claimantAsleep) != 0) {
        state.fetch_and(~claimantAsleep, std::memory_order_seq_cst);
        claimantWakeUps.fetch_add(1, std::memory_order_seq_cst);
        kernel().wakeOnWord(claimantWakeUps);
    }
    int seen = state.load(std::memory_order_relaxed);
    do {
        if ((seen & (sleepers | waking)) != sleepers) {
            return; // somebody else woke one, or nobody is marked any more
        }
    } while (
        !state.compare_exchange_weak(seen, (seen & ~sleepers) | waking, std::memory_order_seq_cst));
    wakeUps.fetch_add(1, std::memory_order_seq_cst);
    kernel().wakeOnWord(wakeUps);
}

void BackoffLock::lockSlowly() noexcept {
    bool owed = false;
    // Once this waiter has slept, others may still sleep behind it: the unlock that woke it
    // traded the mark for `waking` and woke only one, so the lock it takes carries the mark
    // again (and no longer `waking`), or the next unlock would wake nobody and they would sleep
    // on a free lock.
    bool slept = false;
    // Whether this waiter, woken, has already given `waking` up (when it claimed the lock).
    bool passedOn = false;
    unsigned claimLooks = 0;
    // The first looks are short and touch nothing but the lock's word: most waits end here,
    // and they must not cost the holder more than the looks themselves.
    const bool backOff = spinningCanPay();
    // Takes the lock when it is free and nobody else is owed it. A claimant takes it over the
    // claim, and marks sleepers in case some slept meanwhile. Anyone else takes a free lock
    // only when it is still free, and nobody has taken it since, a moment later: a holder in a
    // run of posts is back by then. (Not on one processor: nothing changes while it looks.)
    auto tryTake = [&](int seen) {
        if ((seen & locked) != 0 || ((seen & claimed) != 0 && !owed)) {
            return false;
        }
        if (!owed && backOff) {
            const unsigned given = handBacks.load(std::memory_order_relaxed);
            for (int i = 0; i < confirmPauses; ++i) {
                relax();
            }
            const int again = state.load(std::memory_order_relaxed);
            if ((again & (locked | claimed)) != 0 ||
                handBacks.load(std::memory_order_relaxed) != given) {
                return false;
            }
            seen = again;
        }
        int taken = seen | locked;
        if (owed) {
            taken = (taken & ~claimed) | sleepers;
        }
        if (slept) {
            taken = passedOn ? (taken | sleepers) : ((taken | sleepers) & ~waking);
        }
        return state.compare_exchange_strong(seen, taken, std::memory_order_acquire,
                                             std::memory_order_relaxed);
    };

    int delay = 1;
    int round = 0;
    if (backOff) {
        // Where nobody backs off, a waiter that looks keeps a processor from the holder (and
        // from the threads it woke): only the first few looks.
        const int quick = backOffLimit() > 0 ? quickRounds : fewQuickRounds;
        for (; round < quick; ++round) {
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
    auto outOfPatience = [&] { return kernel().monotonicNanoseconds() - since >= patience; };
    // Whether this waiter has waited long enough to claim the lock, and now holds the claim.
    // Only a waiter that was woken from its sleep claims: sleepers are woken one at a time,
    // the longest asleep first, so claims go in the order the waiters ran out of patience.
    // The claim marks sleepers, and no longer waits for this waiter to go back to sleep: the
    // next unlock wakes the next sleeper, which is up by the time this claim has been served.
    auto claim = [&] {
        if (!owed && slept && outOfPatience()) {
            int seen = state.load(std::memory_order_relaxed);
            while ((seen & claimed) == 0 &&
                   !state.compare_exchange_weak(seen, (seen | claimed | sleepers) & ~waking,
                                                std::memory_order_relaxed)) {
            }
            owed = (seen & claimed) == 0;
            passedOn = owed;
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
            // After the longer waits, a thread that is ready to run on this processor (a woken
            // sleeper, a holder that was put aside) gets it: with more threads than processors,
            // waiters that back off would otherwise keep the holder from running for whole time
            // slices, and everyone waits for it.
            if (delay >= yieldDelay) {
                kernel().yieldThread();
            }
            delay = delay < maxDelay ? delay * 2 : maxDelay;
            if (tryTake(state.load(std::memory_order_relaxed))) {
                return;
            }
            if (outOfPatience()) {
                break; // to sleep, behind those who ran out of patience earlier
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
        // The claimant looks often for a while where another processor can free the lock,
        // then sleeps until the holder's unlock wakes it (a claimant that spins on while the
        // processors are all taken may be the one put aside, and nobody can take the lock
        // meanwhile). A woken waiter out of patience while another claim is served goes back
        // to sleep: waiters that stay awake take the processors the holder and the claimant need.
        if (owed || claim()) {
            if (spinningCanPay() && backOffLimit() > 0 && ++claimLooks < claimantLooks) {
                for (int i = 0; i < 64; ++i) {
                    relax();
                }
                continue;
            }
            if ((seen & locked) == 0) {
                continue;
            }
            const int wakeUpsSeen = claimantWakeUps.load(std::memory_order_seq_cst);
            int expected = seen;
            if (state.compare_exchange_strong(expected, seen | claimantAsleep,
                                              std::memory_order_seq_cst)) {
                kernel().waitOnWord(claimantWakeUps, wakeUpsSeen, -1);
            }
            continue;
        }
        // Mark the lock as wanted, and sleep until the next wake-up. Whoever was woken before
        // this sleep is not waited for any more: the mark makes the next unlock wake one. The
        // wake-ups are counted before the mark is made, and the mark is made while the lock
        // is taken (or owed to a claimant, who takes it marked), so the unlock that sees it
        // counts one more and the sleep below ends or does not begin.
        // A lock last seen free (the second look of a waiter found it taken and given back
        // meanwhile) is looked at again, not slept on: nobody may be left to give it up.
        if ((seen & (locked | claimed)) == 0) {
            continue;
        }
        const int wakeUpsSeen = wakeUps.load(std::memory_order_seq_cst);
        int expected = seen;
        if (!state.compare_exchange_strong(expected, (seen | sleepers) & ~waking,
                                           std::memory_order_seq_cst)) {
            continue;
        }
        kernel().waitOnWord(wakeUps, wakeUpsSeen, -1);
        // Woken (or the word changed): a lock taken after a sleep keeps the mark, since other
        // sleepers may still wait.
        slept = true;
        passedOn = false;
    }
}

} // namespace quorin::platform
