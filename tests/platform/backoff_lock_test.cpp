// The backoff lock under contention: mutual exclusion while waiters back off, sleep, claim the
// lock after their patience, and on one processor, where nobody backs off.
#include "quorin/platform/BackoffLock.h"
#include "quorin/platform/Kernel.h"
#include "tests/support/Affinity.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// Fails the run when `progress` stops moving for 5 seconds while it lives: a test that hangs
// would say nothing.
class Watchdog {
public:
    Watchdog(const std::atomic<long>& progress, const char* what)
        : thread([this, &progress, what] {
              long last = -1;
              auto lastMoved = std::chrono::steady_clock::now();
              while (!done.load()) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
                  const long now = progress.load();
                  if (now != last) {
                      last = now;
                      lastMoved = std::chrono::steady_clock::now();
                  } else if (std::chrono::steady_clock::now() - lastMoved >
                                 std::chrono::seconds(5) &&
                             !done.load()) {
                      std::fprintf(stderr, "the lock stopped moving at %ld: %s\n", now, what);
                      std::_Exit(1);
                  }
              }
          }) {}
    ~Watchdog() {
        done.store(true);
        thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::atomic<bool> done{false};
    std::thread thread;
};

// Waiters that slept, woken one at a time, among takers that never sleep: a woken waiter that
// took the lock without marking it again left those still asleep to sleep on a free lock, for
// good.
TEST(BackoffLockTest, NoWaiterSleepsOnAFreeLock) {
    BackoffLock lock;
    std::atomic<long> progress{0};
    constexpr int threads = 12;
    constexpr int rounds = 40'000;
    {
        Watchdog watchdog(progress, "a waiter sleeps on a free lock");
        std::vector<std::thread> takers;
        for (int t = 0; t < threads; ++t) {
            takers.emplace_back([&, t] {
                for (int i = 0; i < rounds; ++i) {
                    lock.lock();
                    progress.fetch_add(1, std::memory_order_relaxed);
                    lock.unlock();
                    // Some threads pause outside the lock now and then, so sleepers, wakers and
                    // takers on the fast path keep meeting in every order.
                    if (t % 3 == 0 && i % 64 == 0) {
                        std::this_thread::sleep_for(std::chrono::microseconds(50));
                    }
                }
            });
        }
        for (std::thread& taker : takers) {
            taker.join();
        }
    }
    EXPECT_EQ(progress.load(), static_cast<long>(threads) * rounds);
}

// A thread that takes the lock in a run and then stops, while more waiters than may back off
// want it once each: a waiter whose second look found that the lock had been taken and given
// back meanwhile must not mark the lock it last saw free and sleep on it, with nobody left to
// give it up (a queue's owner slept so for good behind four posters that had finished). Many
// short rounds, so that some waiter looks just as a run ends.
TEST(BackoffLockTest, NoWaiterSleepsWhenARunEnds) {
    BackoffLock lock;
    std::atomic<long> progress{0};
    Watchdog watchdog(progress, "a waiter slept behind a run that ended");
    unsigned seed = 12345;
    for (int round = 0; round < 1'500; ++round) {
        seed = seed * 1664525u + 1013904223u;
        const unsigned length = (seed >> 16) % 2'000;
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        threads.emplace_back([&] {
            while (!go.load()) {
            }
            for (unsigned i = 0; i < length; ++i) {
                lock.lock();
                progress.fetch_add(1, std::memory_order_relaxed);
                lock.unlock();
                // Free for about as long as a waiter waits between its two looks.
                for (unsigned j = 0; j < (seed >> 4) % 24; ++j) {
                    quorin::platform::relax();
                }
            }
        });
        for (int t = 0; t < 6; ++t) {
            threads.emplace_back([&] {
                while (!go.load()) {
                }
                lock.lock();
                progress.fetch_add(1, std::memory_order_relaxed);
                lock.unlock();
            });
        }
        go.store(true);
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
}

} // namespace
