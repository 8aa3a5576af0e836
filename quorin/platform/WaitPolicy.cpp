#include "quorin/platform/WaitPolicy.h"

namespace quorin::platform {
namespace {

// Asking for the affinity is a system call: each thread asks again at most this often.
constexpr std::int64_t affinityCheckInterval = 50'000'000;
// Looks shorter than this are not worth starting.
constexpr std::int64_t shortestSpin = 1'000;

struct AffinityCache {
    std::int64_t checkedAt = 0;
    bool checked = false;
    bool several = true;
};

thread_local AffinityCache affinity;

} // namespace

bool spinningCanPay() {
    const std::int64_t now = kernel().monotonicNanoseconds();
    if (!affinity.checked || now - affinity.checkedAt >= affinityCheckInterval) {
        affinity.several = kernel().usableProcessors() > 1;
        affinity.checked = true;
        affinity.checkedAt = now;
    }
    return affinity.several;
}

void WaitPolicy::gather() {
    std::int64_t now = kernel().monotonicNanoseconds();
    if (lastTakeCount > 1 && spinningCanPay()) {
        // Counted from the last take, so an owner that was busy for 8000 ns or more does not wait.
        const std::int64_t due = lastTake + gatheringTime;
        while (now < due) {
            relax();
            now = kernel().monotonicNanoseconds();
        }
    }
    lastTake = now;
}

void WaitPolicy::lookPaid() noexcept {
    spinLength = spinLength * 2 < longestSpin ? spinLength * 2 : longestSpin;
    if (restarted) {
        restarted = false;
        restartWindow = worthSpinning;
    }
}

void WaitPolicy::lookWasted() noexcept {
    spinLength /= 2;
    if (spinLength < shortestSpin) {
        spinLength = 0;
    }
    if (restarted) {
        restarted = false;
        restartWindow = restartWindow / 2 > longestSpin ? restartWindow / 2 : longestSpin;
    }
}

// Work that came soon after the queue ran dry, but only after a sleep: the look was too short
// (or there was none), and the next one gets the full length. The time includes the sleep's
// wake-up, so a sleep a little longer than a look may still have been one a look would have
// caught; the window beyond the look's length is trusted only while such restarts pay.
void WaitPolicy::sleptFor(std::int64_t nanoseconds) noexcept {
    if (nanoseconds < restartWindow) {
        spinLength = longestSpin;
        restarted = true;
    }
}

} // namespace quorin::platform
