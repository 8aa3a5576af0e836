// The wait policy of the thread queues and the application loop: how long an owner whose
// queue ran dry looks for a post before it sleeps. The looks are driven with predicates that
// count how often they were asked; nothing here depends on how fast the machine is.
#include "quorin/platform/WaitPolicy.h"
#include "tests/support/Affinity.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using quorin::platform::WaitPolicy;

// A look that never finds anything, counting how often it was asked.
struct Nothing {
    int* asked;
    bool operator()() const {
        ++*asked;
        return false;
    }
};

TEST(WaitPolicyTest, LooksThatFindNothingStopAndASleepThatEndsSoonStartsThemAgain) {
    std::thread([] {
        WaitPolicy policy;
        int asked = 0;
        // Each wasted look halves the next; a few of them and the owner goes straight to sleep.
        int looks = 0;
        while (policy.currentSpinLength() > 0) {
            ASSERT_FALSE(policy.spin(Nothing{&asked}));
            ASSERT_LT(++looks, 20);
        }
        const int askedBefore = asked;
        EXPECT_FALSE(policy.spin(Nothing{&asked}));
        EXPECT_EQ(asked, askedBefore) << "looked although looking had not paid";
        // A sleep that ended with work right after the queue ran dry: looking would have paid.
        // Only the time since the queue ran dry tells "soon", so a thread preempted between the
        // two calls (a loaded machine, Wine) runs dry and wakes again.
        policy.woke();
        for (int attempt = 0; attempt < 100 && policy.currentSpinLength() == 0; ++attempt) {
            ASSERT_FALSE(policy.spin(Nothing{&asked}));
            policy.woke();
        }
        EXPECT_EQ(asked, askedBefore) << "looked although looking had not paid";
        EXPECT_EQ(policy.currentSpinLength(), WaitPolicy::longestSpin);
        // A look that finds work keeps the full length. The work turns up within the look's
        // first 64 asks, before it first reads the clock, so a thread preempted meanwhile on a
        // busy machine still finds it.
        int calls = 0;
        EXPECT_TRUE(policy.spin([&] { return ++calls == 64; }));
        EXPECT_EQ(calls, 64);
        EXPECT_EQ(policy.currentSpinLength(), WaitPolicy::longestSpin);
    }).join();
}

// Looks until looking is off, then lets a sleep end with work right after the queue ran dry,
// so looking starts again. A thread preempted between the two calls wakes late: try again.
void restartLooking(WaitPolicy& policy, int& asked) {
    while (policy.currentSpinLength() > 0) {
        ASSERT_FALSE(policy.spin(Nothing{&asked}));
    }
    for (int attempt = 0; attempt < 100 && policy.currentSpinLength() == 0; ++attempt) {
        ASSERT_FALSE(policy.spin(Nothing{&asked}));
        policy.woke();
    }
    ASSERT_EQ(policy.currentSpinLength(), WaitPolicy::longestSpin);
}

// A feed whose gaps are a little longer than a look: each short sleep starts looking again,
// and each of those looks finds nothing. The allowance for the sleep's wake-up shrinks until
// only a sleep shorter than a look starts one; a restarted look that pays restores it.
TEST(WaitPolicyTest, LooksStartedAgainThatFindNothingNarrowWhatCountsAsSoon) {
    std::thread([] {
        WaitPolicy policy;
        int asked = 0;
        ASSERT_EQ(policy.currentRestartWindow(), WaitPolicy::worthSpinning);
        std::int64_t window = policy.currentRestartWindow();
        for (int round = 0; round < 8; ++round) {
            restartLooking(policy, asked);
            ASSERT_FALSE(policy.spin(Nothing{&asked})); // the restarted look
            const std::int64_t expected =
                window / 2 > WaitPolicy::longestSpin ? window / 2 : WaitPolicy::longestSpin;
            EXPECT_EQ(policy.currentRestartWindow(), expected) << "round " << round;
            window = policy.currentRestartWindow();
        }
        EXPECT_EQ(window, WaitPolicy::longestSpin);
        // Looks that were never restarted leave the window alone.
        ASSERT_FALSE(policy.spin(Nothing{&asked}));
        EXPECT_EQ(policy.currentRestartWindow(), WaitPolicy::longestSpin);
        // A restarted look that finds work: back-to-back traffic, the full allowance again.
        restartLooking(policy, asked);
        int calls = 0;
        EXPECT_TRUE(policy.spin([&] { return ++calls == 3; }));
        EXPECT_EQ(policy.currentRestartWindow(), WaitPolicy::worthSpinning);
    }).join();
}

TEST(WaitPolicyTest, AThreadThatCanRunOnOneProcessorOnlyNeverLooks) {
    std::thread([] {
        ASSERT_TRUE(quorin::test::pinToProcessor(quorin::test::currentProcessor()));
        EXPECT_FALSE(quorin::platform::spinningCanPay());
        WaitPolicy policy;
        ASSERT_EQ(policy.currentSpinLength(), WaitPolicy::longestSpin);
        int asked = 0;
        EXPECT_FALSE(policy.spin(Nothing{&asked}));
        EXPECT_EQ(asked, 0);
        // Gathering would hold the only processor from the posters: it returns at once, even
        // after a take that brought a batch.
        policy.took(100);
        policy.gather();
        policy.gather();
    }).join();
}

TEST(WaitPolicyTest, ASleepThatEndsLateLeavesLookingOff) {
    std::thread([] {
        WaitPolicy policy;
        int asked = 0;
        while (policy.currentSpinLength() > 0) {
            policy.spin(Nothing{&asked});
        }
        policy.spin(Nothing{&asked});
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        policy.woke();
        EXPECT_EQ(policy.currentSpinLength(), 0);
    }).join();
}

} // namespace
