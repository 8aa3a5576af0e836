// The backoff lock under contention: mutual exclusion while waiters back off, sleep, claim the
// lock after their patience, and on one processor, where nobody backs off.
#include "quorin/platform/BackoffLock.h"
#include "tests/support/Affinity.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using quorin::platform::BackoffLock;

struct Contest {
    int threads;
    int rounds;
    // How long the holder keeps the lock each time: past the waiters' patience makes every
    // waiter claim it in turn.
    std::chrono::microseconds hold;
    bool oneProcessor;
};

// Every thread adds to a plain counter under the lock, checking that nobody else holds it.
void contend(const Contest& contest) {
    BackoffLock lock;
    long counter = 0;
    int inside = 0;
    bool overlapped = false;
    const int processor = quorin::test::currentProcessor();
    std::vector<std::thread> threads;
    for (int t = 0; t < contest.threads; ++t) {
        threads.emplace_back([&] {
            if (contest.oneProcessor) {
                quorin::test::pinToProcessor(processor);
            }
            for (int i = 0; i < contest.rounds; ++i) {
                lock.lock();
                if (++inside != 1) {
                    overlapped = true;
                }
                ++counter;
                if (contest.hold.count() > 0) {
                    std::this_thread::sleep_for(contest.hold);
                }
                --inside;
                lock.unlock();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(counter, static_cast<long>(contest.threads) * contest.rounds);
}

TEST(BackoffLockTest, ExcludesUnderContention) {
    const Contest contests[] = {
        {16, 20'000, std::chrono::microseconds(0), false},
        {16, 5'000, std::chrono::microseconds(0), true},
        // Each hold outlasts a waiter's patience: waiters sleep, wake on their own, claim.
        {4, 60, std::chrono::microseconds(500), false},
        {4, 30, std::chrono::microseconds(500), true},
    };
    for (const Contest& contest : contests) {
        SCOPED_TRACE(::testing::Message()
                     << contest.threads << " threads, hold " << contest.hold.count()
                     << " us, one processor " << contest.oneProcessor);
        contend(contest);
    }
}

} // namespace
