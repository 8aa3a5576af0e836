#include "quorin/system/Ticker.h"
#include "tests/support/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using quorin::system::Thread;
using quorin::system::Ticker;
using Clock = std::chrono::steady_clock;

using quorin::testing::eventually;

// Records when each tick came and on which thread; ticks after `stopped` was set are faults.
class RecordingTicker : public Ticker {
public:
    ~RecordingTicker() override { stop(); }

    void tick() override {
        {
            std::lock_guard<std::mutex> hold(mutex);
            times.push_back(Clock::now());
            threads.push_back(Thread::current());
        }
        if (stopped) {
            ++late;
        }
        if (slowFor > 0) {
            --slowFor;
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        }
        if (stopFromTick) {
            stop();
        }
        ++ticks;
    }

    std::vector<Clock::time_point> snapshot() {
        std::lock_guard<std::mutex> hold(mutex);
        return times;
    }

    std::mutex mutex;
    std::vector<Clock::time_point> times;
    std::vector<Thread*> threads;
    std::atomic<int> ticks{0};
    std::atomic<int> late{0};
    std::atomic<bool> stopped{false};
    std::atomic<int> slowFor{0};
    bool stopFromTick = false;
};

double milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

TEST(TickerTest, TheDefaultPeriodTicksAtOnceThenAboutEverySecond) {
    RecordingTicker ticker;
    EXPECT_EQ(ticker.getPeriod(), 1000);
    EXPECT_FALSE(ticker.isActive());
    EXPECT_EQ(ticker.getClassPath(), "Object:Ticker");
    const auto started = Clock::now();
    ticker.start();
    EXPECT_TRUE(ticker.isActive());
    ASSERT_TRUE(eventually([&] { return ticker.ticks >= 2; }));
    ticker.stop();
    const auto times = ticker.snapshot();
    // Generous bounds: the first tick does not wait for a period, the second does.
    EXPECT_LT(milliseconds(times[0] - started), 500.0);
    EXPECT_GT(milliseconds(times[1] - times[0]), 800.0);
    EXPECT_NE(ticker.threads[0], Thread::current());
}

TEST(TickerTest, AShortPeriodSetBeforeStartTicksOften) {
    RecordingTicker ticker;
    ticker.setPeriod(20);
    const auto started = Clock::now();
    ticker.start();
    ASSERT_TRUE(eventually([&] { return ticker.ticks >= 6; }));
    ticker.stop();
    const auto times = ticker.snapshot();
    // The sixth tick ends the fifth period, which can not end less than about 100 ms after the
    // timer was armed. (Measured from the first tick instead, a first tick that came late on a
    // loaded machine made the periods look short.)
    EXPECT_GT(milliseconds(times[5] - started), 80.0);
}

TEST(TickerTest, NoTickAfterStopReturnsAndStopIsHarmlessWhenIdle) {
    RecordingTicker ticker;
    ticker.stop(); // never started
    ticker.setPeriod(1);
    ticker.start();
    ASSERT_TRUE(eventually([&] { return ticker.ticks >= 3; }));
    ticker.stop();
    ticker.stopped = true;
    EXPECT_FALSE(ticker.isActive());
    // Periods keep passing; a ticker that still ticked would show it.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ticker.stop(); // twice
    EXPECT_EQ(ticker.late, 0);

    // And it starts again.
    ticker.stopped = false;
    const int before = ticker.ticks;
    ticker.start();
    ASSERT_TRUE(eventually([&] { return ticker.ticks > before; }));
}

TEST(TickerTest, StopOrDestructionRightAfterStartEndTheThread) {
    for (int i = 0; i < 50; ++i) {
        RecordingTicker stopped;
        stopped.start();
        stopped.stop();
        stopped.stopped = true;
        EXPECT_EQ(stopped.late, 0);

        RecordingTicker destroyed;
        destroyed.setPeriod(1);
        destroyed.start();
    }
}

TEST(TickerTest, ASlowTickSkipsPeriodsInsteadOfQueueingThem) {
    RecordingTicker ticker;
    ticker.slowFor = 3; // 3 × 60 ms of ticking at a 20 ms period: 9 periods pass
    ticker.setPeriod(20);
    ticker.start();
    ASSERT_TRUE(eventually([&] { return ticker.ticks >= 7; }));
    ticker.stop();
    const auto times = ticker.snapshot();
    // After the slow ticks one signal is left over, so the fourth tick follows the third at
    // once; a burst of queued ticks would make the following ones come at once too. Ticks 5
    // and 6 are each a period apart.
    EXPECT_GT(milliseconds(times[6] - times[3]), 30.0);
}

TEST(TickerTest, ChangingThePeriodWhileTickingTicksAtOnce) {
    RecordingTicker ticker;
    ticker.start(); // 1000 ms
    ASSERT_TRUE(eventually([&] { return ticker.ticks >= 1; }));
    const auto changed = Clock::now();
    ticker.setPeriod(10);
    EXPECT_EQ(ticker.getPeriod(), 10);
    ASSERT_TRUE(eventually([&] { return ticker.ticks >= 5; }));
    const auto times = ticker.snapshot();
    EXPECT_LT(milliseconds(times[1] - changed), 500.0); // not the rest of the second
}

TEST(TickerTest, StopFromTickEndsTheThreadAfterThatTick) {
    RecordingTicker ticker;
    ticker.stopFromTick = true;
    ticker.setPeriod(5);
    ticker.start();
    ASSERT_TRUE(eventually([&] { return ticker.ticks >= 1 && !ticker.isActive(); }));
    ASSERT_TRUE(eventually([&] { return !ticker.threads[0]->isRunning(); }));
    EXPECT_EQ(ticker.ticks, 1);
}

} // namespace
