#include "quorin/system/Signal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using quorin::system::Signal;

TEST(SignalTest, SetReleasesEveryWaiterAndStaysSet) {
    Signal signal;
    EXPECT_FALSE(signal.isSet());
    std::atomic<int> woken{0};
    std::thread a([&] {
        signal.wait();
        ++woken;
    });
    std::thread b([&] {
        signal.wait();
        ++woken;
    });
    signal.set();
    a.join();
    b.join();
    EXPECT_EQ(woken, 2);
    EXPECT_TRUE(signal.isSet());
    signal.wait(); // set: returns at once
    signal.reset();
    EXPECT_FALSE(signal.isSet());
}

// A pulse wakes the threads waiting at that moment and leaves the signal clear, so a thread
// that starts waiting afterwards waits for the next set().
TEST(SignalTest, PulseWakesOnlyTheCurrentWaiters) {
    Signal signal;
    std::atomic<bool> firstWoken{false};
    std::thread first([&] {
        signal.wait();
        firstWoken = true;
    });
    // The waiter may not be asleep yet when a pulse comes; keep pulsing until it wakes.
    for (int i = 0; i < 10000 && !firstWoken; ++i) {
        signal.pulse();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    first.join();
    ASSERT_TRUE(firstWoken);
    EXPECT_FALSE(signal.isSet());

    std::atomic<bool> lateWoken{false};
    std::thread late([&] {
        signal.wait();
        lateWoken = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(lateWoken); // the earlier pulses left nothing behind
    signal.set();
    late.join();
    EXPECT_TRUE(lateWoken);
}

} // namespace
