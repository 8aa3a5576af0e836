#pragma once

#include "quorin/Export.h"
#include "quorin/platform/Kernel.h"

#include <cstddef>
#include <cstdint>

namespace quorin::platform {

// True when the calling thread may run on more than one processor, so that another thread can
// change what it spins on while it spins. Read from the affinity at most every few tens of
// milliseconds (a change of affinity is seen that late).
QUORIN_EXPORT bool spinningCanPay();

// How the owner of a queue that posters fill waits for its next message: the one rule of the
// thread queues and of the application loop. One owner thread uses an object; the owner's
// queue keeps the posters' side (its lock, its `sleeping` flag, its wake-up).
//
// - gather(): before the owner takes the posters' batch. While takes bring several messages
//   each (a stream), each take moves the batch's lines to the owner and the next posts have to
//   fetch them back, so the owner takes at most once per gathering time; a take that brought
//   one message (a conversation, or a post to an idle owner) is not held back.
// - spin(): right after the queue ran dry, look for a post for a while before sleeping, since
//   waking a sleeping core costs both sides more than a short look. The look lasts only as long
//   as looking has recently paid: its length doubles after a look that found work and halves
//   after one that found none, down to none at all; a sleep that ended with work soon after the
//   queue ran dry gives the next look the full length again. "Soon" is at most the look's
//   length plus the sleep's own wake-up, and how much of that wake-up allowance is trusted is
//   itself learnt: a look started again this way that finds nothing halves the allowance, one
//   that finds work restores it. A feed whose gaps are a little longer than a look (a message
//   every hundred microseconds) would otherwise start a full, wasted look after every message.
//   A sleep shorter than a look always starts looking again: the look would surely have paid.
//   A look lets other threads run every
//   few microseconds, in case the poster waits for this processor. No look, and no gathering, when
//   the owner can run on one processor only: the poster could not run meanwhile.
// - decideToSleep(): the owner decides to sleep under the posters' lock, after a last look, and
//   a poster that finds it asleep raises its wake-up, which stays raised until the owner lowers
//   it: no post is missed, and posts to an owner that is not asleep make no system call.
class QUORIN_EXPORT WaitPolicy {
public:
    // The longest look, and how soon after running dry a sleep must end with work for looking
    // to start again (a sleep's own wake-up is part of that time).
    static constexpr std::int64_t longestSpin = 50'000;
    static constexpr std::int64_t worthSpinning = 200'000;
    static constexpr std::int64_t gatheringTime = 8'000;

    // Before taking the posters' batch; `took` after, with what the take brought.
    void gather();
    void took(std::size_t count) noexcept { lastTakeCount = count; }

    // Right after the queue ran dry: asks `found()` until it answers true (true) or the look
    // is over (false). The owner sleeps after a false and calls woke() when the sleep brought
    // work.
    template <typename Found>
    bool spin(Found found) {
        dryAt = kernel().monotonicNanoseconds();
        dry = true;
        if (spinLength == 0 || !spinningCanPay()) {
            return false;
        }
        const std::int64_t until = dryAt + spinLength;
        for (unsigned pass = 1;; ++pass) {
            for (int i = 0; i < 64; ++i) {
                if (found()) {
                    dry = false;
                    lookPaid();
                    return true;
                }
                relax();
            }
            if (kernel().monotonicNanoseconds() >= until) {
                lookWasted();
                return false;
            }
            // The poster may be waiting for this very processor (the scheduler put both on
            // it): let it run now and then. With nothing else to run this returns at once.
            if (pass % 4 == 0) {
                kernel().yieldThread();
            }
        }
    }

    // After a sleep that ended with work to do.
    void woke() {
        if (dry) {
            dry = false;
            sleptFor(kernel().monotonicNanoseconds() - dryAt);
        }
    }

    // Under `lock`, asks `nothingQueued()` once more and sets `sleeping` only when it holds:
    // answers whether the owner may now sleep.
    template <typename Lock, typename NothingQueued>
    static bool decideToSleep(Lock& lock, bool& sleeping, NothingQueued nothingQueued) {
        lock.lock();
        const bool asleep = nothingQueued();
        if (asleep) {
            sleeping = true;
        }
        lock.unlock();
        return asleep;
    }

    // Poster side, under the lock: whether the owner needs its wake-up raised.
    static bool wakeNeeded(bool& sleeping) noexcept {
        const bool needed = sleeping;
        sleeping = false;
        return needed;
    }

    // How long, in nanoseconds, the next look may last (0: the owner sleeps at once).
    std::int64_t currentSpinLength() const noexcept { return spinLength; }
    // How soon, in nanoseconds, a sleep must now end with work to start looking again: between
    // longestSpin and worthSpinning.
    std::int64_t currentRestartWindow() const noexcept { return restartWindow; }

private:
    void lookPaid() noexcept;
    void lookWasted() noexcept;
    void sleptFor(std::int64_t nanoseconds) noexcept;

    std::int64_t spinLength = longestSpin;
    std::int64_t restartWindow = worthSpinning;
    std::int64_t dryAt = 0;
    bool dry = false;
    // The coming look was started again by a short sleep: what it finds judges the window.
    bool restarted = false;
    std::int64_t lastTake = 0;
    std::size_t lastTakeCount = 0;
};

} // namespace quorin::platform
