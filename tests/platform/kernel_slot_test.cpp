// A slot's end, which the message pools use to give a thread's cache back: it runs on the
// ending thread with the value, however the thread was started.
#include "quorin/platform/Kernel.h"
#include "tests/support/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using quorin::platform::kernel;
using quorin::platform::NativeThread;
using quorin::testing::eventually;

struct Ended {
    void* value;
    std::uint32_t threadId;
    void* slotDuringEnd;
};

std::mutex endedLock;
std::vector<Ended> ended;

int endedSlot() {
    static const int slot = kernel().allocateSlot([](void* value) {
        const Ended seen{value, kernel().currentThreadId(), kernel().getSlot(endedSlot())};
        std::lock_guard<std::mutex> hold(endedLock);
        ended.push_back(seen);
    });
    return slot;
}

std::vector<Ended> endedSoFar() {
    std::lock_guard<std::mutex> hold(endedLock);
    return ended;
}

// The body of each thread: sets the slot (or leaves it null) and reports its id.
struct Body {
    void* value;
    std::atomic<std::uint32_t> id{0};

    void operator()() {
        id = kernel().currentThreadId();
        if (value != nullptr) {
            kernel().setSlot(endedSlot(), value);
        }
    }
};

void runOnStdThread(Body& body) {
    std::thread thread([&] { body(); });
    thread.join();
}

void runOnKernelThread(Body& body) {
    std::uint32_t id = 0;
    NativeThread* thread =
        kernel().createThread([](void* argument) { (*static_cast<Body*>(argument))(); }, &body, id);
    ASSERT_NE(thread, nullptr);
    kernel().resumeThread(thread);
    EXPECT_TRUE(kernel().waitThread(thread));
    kernel().closeThread(thread);
}

struct ThreadKind {
    const char* name;
    void (*run)(Body&);
};

TEST(KernelSlotTest, TheEndRunsOnTheEndingThreadWithItsValueForEveryKindOfThread) {
    ASSERT_GE(endedSlot(), 0);
    const ThreadKind kinds[] = {{"std::thread", runOnStdThread},
                                {"kernel thread", runOnKernelThread}};
    int marks[2] = {};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(kinds[k].name);
        const std::size_t before = endedSoFar().size();

        // A thread that leaves the slot null has no end to run.
        Body idle{nullptr};
        kinds[k].run(idle);

        Body body{&marks[k]};
        kinds[k].run(body);
        // The end may still be on its way when a join returns.
        ASSERT_TRUE(eventually([&] { return endedSoFar().size() > before; }));
        const std::vector<Ended> now = endedSoFar();
        ASSERT_EQ(now.size(), before + 1) << "one end, for the thread that set the slot";
        EXPECT_EQ(now.back().value, &marks[k]);
        EXPECT_EQ(now.back().threadId, body.id.load());
        EXPECT_EQ(now.back().slotDuringEnd, nullptr);
    }
    // The thread that asks keeps its own value.
    kernel().setSlot(endedSlot(), &marks[0]);
    EXPECT_EQ(kernel().getSlot(endedSlot()), &marks[0]);
    kernel().setSlot(endedSlot(), nullptr);
}

} // namespace
