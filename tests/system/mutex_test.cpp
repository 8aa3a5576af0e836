/*
 * Takes a mutex twice on one thread and gives it back twice, then has two threads contend for it.
 */
#include "quorin/system/Mutex.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using quorin::system::Mutex;

TEST(MutexTest, IsRecursiveForItsHolder) {
    Mutex mutex;
    EXPECT_TRUE(mutex.lock());
    EXPECT_TRUE(mutex.lock());
    EXPECT_TRUE(mutex.unlock());
    EXPECT_TRUE(mutex.unlock());
    EXPECT_STREQ(mutex.getClassPath().getText(), "Object:Mutex");
}

TEST(MutexTest, ExcludesOtherThreads) {
    Mutex mutex;
    long total = 0;
    auto add = [&] {
        for (int i = 0; i < 100000; ++i) {
            mutex.lock();
            // A plain long, not an atomic: increments that overlapped could lose counts and leave
            // the total below 200000.
            ++total;
            mutex.unlock();
        }
    };
    std::thread a(add);
    std::thread b(add);
    a.join();
    b.join();
    EXPECT_EQ(total, 200000);
}

} // namespace
