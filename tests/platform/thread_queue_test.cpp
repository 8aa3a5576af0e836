// The per-thread message queue, driven through framework threads (whose body makes the queue)
// and through a fake window system plugged in as the queue's event source.
#include "quorin/platform/EventSource.h"
#include "quorin/platform/Kernel.h"
#include "quorin/platform/ThreadQueue.h"
#include "quorin/system/Signal.h"
#include "quorin/system/Thread.h"
#include "tests/support/Affinity.h"
#include "tests/support/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using quorin::platform::EventSource;
using quorin::platform::NativeMessage;
using quorin::platform::NativeWindow;
using quorin::platform::ThreadQueue;
using quorin::system::Signal;
using quorin::system::Thread;
namespace message = quorin::platform::message;

using quorin::testing::eventually;

NativeWindow* fakeWindow(int n) {
    return reinterpret_cast<NativeWindow*>(static_cast<std::uintptr_t>(0x1000 + 16 * n));
}

// A thread whose body is `body`, given the thread's own queue.
class QueueThread : public Thread {
public:
    explicit QueueThread(std::function<void(ThreadQueue&)> body) : body(std::move(body)) {}
    bool run() override {
        body(ThreadQueue::current());
        return true;
    }

private:
    std::function<void(ThreadQueue&)> body;
};

// Takes messages until the quit message and records them.
struct Recorder {
    std::mutex mutex;
    std::vector<NativeMessage> seen;
    std::atomic<int> count{0};

    void loop(ThreadQueue& queue) {
        NativeMessage m;
        while (queue.get(m)) {
            std::lock_guard<std::mutex> hold(mutex);
            seen.push_back(m);
            ++count;
        }
    }
};

TEST(ThreadQueueTest, PostsReachAFreshThreadInOrderAndQuitEndsTheLoop) {
    Recorder recorder;
    QueueThread thread([&](ThreadQueue& q) { recorder.loop(q); });
    ASSERT_TRUE(thread.start(true));
    const std::uint32_t id = thread.getId();
    // The body made the queue before start() returned, so the first post already lands.
    for (std::uint32_t i = 0; i < 100; ++i) {
        ASSERT_TRUE(ThreadQueue::postThread(id, message::User + i, i, -static_cast<long>(i)));
    }
    ASSERT_TRUE(ThreadQueue::postThread(id, message::Quit, 0, 0));
    // Answers false when the loop has ended already; either way it has ended once this returns.
    thread.join();
    ASSERT_EQ(recorder.seen.size(), 100u);
    for (std::uint32_t i = 0; i < 100; ++i) {
        EXPECT_EQ(recorder.seen[i].code, message::User + i);
        EXPECT_EQ(recorder.seen[i].value, i);
        EXPECT_EQ(recorder.seen[i].data, -static_cast<long>(i));
        EXPECT_EQ(recorder.seen[i].window, nullptr);
    }
    // The thread is gone and so is its queue.
    EXPECT_FALSE(ThreadQueue::postThread(id, message::User, 0, 0));
}

TEST(ThreadQueueTest, PostingToAThreadWithoutAQueueIsRefused) {
    EXPECT_FALSE(ThreadQueue::postThread(0, message::User, 0, 0));
    EXPECT_FALSE(ThreadQueue::postThread(0xfffffff0u, message::User, 0, 0));

    // A thread the framework did not start has no queue until it asks for one.
    std::uint32_t foreignId = 0;
    Signal asked, posted;
    bool refusedBefore = false, acceptedAfter = false;
    std::thread foreign([&] {
        foreignId = quorin::platform::kernel().currentThreadId();
        asked.set();
        posted.wait();
        ThreadQueue& q = ThreadQueue::current();
        acceptedAfter = ThreadQueue::postThread(foreignId, message::User, 7, 0);
        NativeMessage m;
        acceptedAfter = acceptedAfter && q.peek(m, true) && m.value == 7u;
    });
    asked.wait();
    refusedBefore = !ThreadQueue::postThread(foreignId, message::User, 0, 0);
    posted.set();
    foreign.join();
    EXPECT_TRUE(refusedBefore);
    EXPECT_TRUE(acceptedAfter);
    // Its queue ended with it.
    EXPECT_FALSE(ThreadQueue::postThread(foreignId, message::User, 0, 0));
}

// Runs `body` on a thread of its own, with a queue nobody else has used.
void onFreshThread(const std::function<void(ThreadQueue&)>& body) {
    std::thread fresh([&] { body(ThreadQueue::current()); });
    fresh.join();
}

TEST(ThreadQueueTest, PeekKeepsOrTakesAndCloseRefusesLaterPosts) {
    onFreshThread([](ThreadQueue& q) {
        const std::uint32_t self = quorin::platform::kernel().currentThreadId();
        NativeMessage m;
        EXPECT_FALSE(q.peek(m, true));
        ASSERT_TRUE(q.post({fakeWindow(1), 0x0f, 1, 2}));
        ASSERT_TRUE(ThreadQueue::postThread(self, message::User, 3, 4));

        ASSERT_TRUE(q.peek(m, false));
        EXPECT_EQ(m.window, fakeWindow(1));
        ASSERT_TRUE(q.peek(m, true)); // the same one again, now taken
        EXPECT_EQ(m.window, fakeWindow(1));
        EXPECT_EQ(m.code, 0x0fu);

        // One thread message stays queued across close(); nothing new gets in.
        ASSERT_TRUE(ThreadQueue::postThread(self, message::User + 1, 5, 6));
        q.close();
        EXPECT_FALSE(ThreadQueue::postThread(self, message::User + 2, 0, 0));
        EXPECT_FALSE(q.post({nullptr, message::User + 2, 0, 0}));
        ASSERT_TRUE(q.get(m));
        EXPECT_EQ(m.code, message::User);
        ASSERT_TRUE(q.peek(m, true));
        EXPECT_EQ(m.code, message::User + 1);
        // Closed and empty: nothing can come any more, so get() does not wait.
        EXPECT_FALSE(q.get(m));
        EXPECT_FALSE(q.peek(m, true));
    });
}

// A fake window system: native events arrive through a kernel waker (the descriptor the queue
// sleeps on), paints are asked for from any thread, and window messages are dispatched to a
// list.
class FakeSource : public EventSource {
public:
    FakeSource() : waker(quorin::platform::kernel().createWaker()) {}
    ~FakeSource() override { quorin::platform::kernel().destroyWaker(waker); }

    int descriptor() override {
        return useDescriptor ? quorin::platform::kernel().wakerDescriptor(waker) : -1;
    }
    void pump(ThreadQueue& queue) override {
        ++pumps;
        if (quorin::platform::kernel().clearWaker(waker)) {
            queue.post({fakeWindow(2), 0x200, static_cast<std::uintptr_t>(events.load()), 0});
        }
    }
    bool takePaint(NativeMessage& m) override {
        if (!paintWanted.exchange(false)) {
            return false;
        }
        m = {fakeWindow(3), 0x0f, 0, 0};
        return true;
    }
    void dispatch(const NativeMessage& m) override { dispatched.push_back(m); }

    // Any thread: a native event arrives.
    void arrive() {
        ++events;
        quorin::platform::kernel().raiseWaker(waker);
    }

    bool useDescriptor = true;
    quorin::platform::NativeWaker* waker;
    std::atomic<int> events{0};
    std::atomic<int> pumps{0};
    std::atomic<bool> paintWanted{false};
    std::vector<NativeMessage> dispatched;
};

TEST(ThreadQueueTest, ASleepingOwnerWakesForNativeEventsAndForWake) {
    FakeSource source;
    Recorder recorder;
    std::atomic<ThreadQueue*> queue{nullptr};
    QueueThread thread([&](ThreadQueue& q) {
        q.setEventSource(&source);
        queue = &q;
        recorder.loop(q);
        q.setEventSource(nullptr);
    });
    thread.start(true);
    ASSERT_TRUE(eventually([&] { return queue.load() != nullptr; }));

    // Nothing queued: the owner sleeps on the source's descriptor and wakes when it is readable.
    source.arrive();
    ASSERT_TRUE(eventually([&] { return recorder.count == 1; }));
    // A paint wanted from another thread shows once the owner is told to look again.
    source.paintWanted = true;
    queue.load()->wake();
    ASSERT_TRUE(eventually([&] { return recorder.count == 2; }));

    ASSERT_TRUE(ThreadQueue::postThread(thread.getId(), message::Quit, 0, 0));
    thread.join();
    ASSERT_EQ(recorder.seen.size(), 2u);
    EXPECT_EQ(recorder.seen[0].window, fakeWindow(2));
    EXPECT_EQ(recorder.seen[0].code, 0x200u);
    EXPECT_EQ(recorder.seen[1].window, fakeWindow(3));
    EXPECT_EQ(recorder.seen[1].code, 0x0fu);
    EXPECT_GE(source.pumps, 2);
}

// A loop that reads a batch in place: the edits of a handler reach what is still ahead of it,
// and a take from inside a handler (a loop in a loop) settles the batch, so nothing comes twice.
TEST(ThreadQueueTest, ALentBatchIsMendedByEditsAndSettledByAnyOtherTake) {
    onFreshThread([](ThreadQueue& q) {
        const std::uint32_t self = quorin::platform::kernel().currentThreadId();
        for (std::uint32_t i = 0; i < 6; ++i) {
            ASSERT_TRUE(ThreadQueue::postOwn(self, message::User + i, i, 0));
        }
        ThreadQueue::Batch rest;
        NativeMessage m;
        ASSERT_TRUE(q.get(m, rest));
        EXPECT_EQ(m.code, message::User + 0);
        EXPECT_TRUE(rest.isOwn(m));
        ASSERT_TRUE(rest.take(m));
        EXPECT_EQ(m.code, message::User + 1);

        // Posted after the swap: the edit puts it behind the lent ones.
        ASSERT_TRUE(ThreadQueue::postThread(self, message::User + 6, 6, 0));
        struct Edit {
            std::vector<std::uint32_t> visited;
        } edit;
        q.editQueued(
            [](NativeMessage& each, void* context) {
                static_cast<Edit*>(context)->visited.push_back(each.code - message::User);
                if (each.code == message::User + 3) {
                    each.code = message::User + 33;
                }
            },
            &edit);
        EXPECT_EQ(edit.visited, (std::vector<std::uint32_t>{2, 3, 4, 5, 6}));
        ASSERT_TRUE(rest.take(m));
        EXPECT_EQ(m.code, message::User + 2);
        ASSERT_TRUE(rest.take(m));
        EXPECT_EQ(m.code, message::User + 33);

        // A nested take goes on where the batch stopped and leaves the batch used up.
        ASSERT_TRUE(q.get(m));
        EXPECT_EQ(m.code, message::User + 4);
        EXPECT_FALSE(rest.take(m));
        ASSERT_TRUE(q.get(m, rest));
        EXPECT_EQ(m.code, message::User + 5);
        ASSERT_TRUE(rest.take(m));
        EXPECT_EQ(m.code, message::User + 6);
        EXPECT_FALSE(rest.isOwn(m));
        EXPECT_FALSE(rest.take(m));

        // The quit message is handed out in place like any other; the loop tells it.
        ASSERT_TRUE(ThreadQueue::postThread(self, message::User + 7, 0, 0));
        ASSERT_TRUE(ThreadQueue::postThread(self, message::Quit, 0, 0));
        ASSERT_TRUE(ThreadQueue::postThread(self, message::User + 8, 0, 0));
        ASSERT_TRUE(q.get(m, rest));
        ASSERT_TRUE(rest.take(m));
        EXPECT_TRUE(ThreadQueue::isQuit(m));
        ASSERT_TRUE(rest.take(m));
        EXPECT_EQ(m.code, message::User + 8);
    });
}

// A loop's own flag, set by another thread and woken through the address, ends get()'s wait
// (asleep or spinning) without a message in the queue; with the flag down, a wake-up alone
// does not.
TEST(ThreadQueueTest, AWatchedFlagEndsTheWaitAndAWakeAloneDoesNot) {
    std::atomic<bool> flag{false};
    std::atomic<int> emptyOnes{0};
    Signal ready;
    ThreadQueue::Address address;
    std::vector<NativeMessage> seen;
    QueueThread thread([&](ThreadQueue& q) {
        q.watch(&flag);
        address = q.address();
        ready.set();
        NativeMessage m;
        while (q.get(m)) {
            if (m.window == nullptr && m.code == 0) {
                ++emptyOnes;
                flag.store(false);
                continue;
            }
            seen.push_back(m);
        }
        q.watch(nullptr);
    });
    ASSERT_TRUE(thread.start(true));
    ready.wait();
    for (int round = 1; round <= 3; ++round) {
        // Long enough apart for the loop to be asleep at times, spinning at others.
        std::this_thread::sleep_for(std::chrono::milliseconds(round == 2 ? 0 : 5));
        flag.store(true);
        ThreadQueue::wake(address);
        ASSERT_TRUE(eventually([&] { return emptyOnes.load() == round; }));
    }
    ThreadQueue::wake(address); // the flag is down: the loop only looks again
    ASSERT_TRUE(ThreadQueue::postOwn(address, message::User, 1, 0));
    ASSERT_TRUE(ThreadQueue::postThread(thread.getId(), message::Quit, 0, 0));
    // Answers false when the loop has ended already; either way it has ended once this returns.
    thread.join();
    EXPECT_EQ(emptyOnes.load(), 3);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].value, 1u);
    ThreadQueue::wake(address); // ended: nothing happens
}

// An address outlives its thread: posts through it then answer false and reach nobody else,
// even when the thread's record has gone to a new thread.
TEST(ThreadQueueTest, PostsThroughTheAddressOfAnEndedThreadAreRefused) {
    EXPECT_FALSE(ThreadQueue::postOwn(ThreadQueue::Address{}, message::User, 0, 0));
    ThreadQueue::Address ended;
    onFreshThread([&](ThreadQueue& q) {
        ended = q.address();
        ASSERT_TRUE(ThreadQueue::postOwn(ended, message::User, 5, 0));
        NativeMessage m;
        ASSERT_TRUE(q.peek(m, true));
        EXPECT_EQ(m.value, 5u);
        EXPECT_TRUE(ThreadQueue::isOwn(m));
    });
    EXPECT_FALSE(ThreadQueue::postOwn(ended, message::User, 0, 0));
    onFreshThread([&](ThreadQueue& q) {
        const bool sameId = q.address().threadId == ended.threadId;
        if (!sameId) {
            EXPECT_FALSE(ThreadQueue::postOwn(ended, message::User, 0, 0));
            NativeMessage m;
            EXPECT_FALSE(q.peek(m, true));
        }
    });
}

TEST(ThreadQueueTest, PaintComesOnlyWhenNothingElseWaitsAndDispatchGoesToTheSource) {
    onFreshThread([](ThreadQueue& q) {
        FakeSource source;
        source.useDescriptor = false;
        q.setEventSource(&source);
        source.paintWanted = true;
        ASSERT_TRUE(q.post({nullptr, message::User, 1, 0}));
        ASSERT_TRUE(q.post({fakeWindow(1), 0x201, 2, 0}));

        NativeMessage m;
        ASSERT_TRUE(q.get(m));
        EXPECT_EQ(m.value, 1u);
        ASSERT_TRUE(q.get(m));
        EXPECT_EQ(m.value, 2u);
        // Only now the paint; peeking without taking leaves it for get().
        ASSERT_TRUE(q.peek(m, false));
        EXPECT_EQ(m.window, fakeWindow(3));
        ASSERT_TRUE(q.get(m));
        EXPECT_EQ(m.window, fakeWindow(3));
        EXPECT_FALSE(q.peek(m, true));

        q.dispatch({fakeWindow(4), 0x202, 0, 0});
        q.dispatch({nullptr, message::User, 0, 0}); // a thread message has no procedure
        ASSERT_EQ(source.dispatched.size(), 1u);
        EXPECT_EQ(source.dispatched[0].window, fakeWindow(4));
        q.setEventSource(nullptr);
        q.dispatch({fakeWindow(4), 0x202, 0, 0});
        EXPECT_EQ(source.dispatched.size(), 1u);
    });
}

TEST(ThreadQueueTest, AQuitMessageForAWindowDoesNotEndTheLoop) {
    onFreshThread([](ThreadQueue& q) {
        ASSERT_TRUE(q.post({fakeWindow(1), message::Quit, 0, 0}));
        ASSERT_TRUE(q.post({nullptr, message::Quit, 0, 0}));
        NativeMessage m;
        EXPECT_TRUE(q.get(m));
        EXPECT_EQ(m.window, fakeWindow(1));
        EXPECT_FALSE(q.get(m));
    });
}

// Fails the test and ends the process when `done` does not hold and `progress` stays the same
// for ten seconds: a lost wake-up leaves the threads asleep for good, and nothing could join
// them.
template <typename Done, typename Progress>
void waitOrAbort(Done done, Progress progress) {
    auto last = progress();
    for (int still = 0; !done(); ++still) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (progress() != last) {
            last = progress();
            still = 0;
        }
        if (still == 10000) {
            ADD_FAILURE() << "no progress for 10 s: a wake-up was lost";
            std::abort();
        }
    }
}

// Busy-waits for a pause that sweeps across the owner's spin time (tens of microseconds) as `i`
// grows, so posts land on an owner that still spins, is deciding to sleep, or sleeps.
void pause(int i) {
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::nanoseconds(30'000 + (i * 7919) % 40'000);
    while (std::chrono::steady_clock::now() < until) {
    }
}

// Keeps the calling thread on the processor it runs on now.
void stayOnThisProcessor() {
    ASSERT_TRUE(quorin::test::pinToProcessor(quorin::test::currentProcessor()));
}

// Two threads answer each other, each pausing before it answers; with `oneProcessor` both run
// on the same processor, where an owner never spins and every answer goes through a sleep.
void pingPong(bool oneProcessor) {
    constexpr int rounds = 10000;
    std::atomic<int> processor{-1};
    std::atomic<std::uint32_t> pongId{0};
    std::atomic<int> returned{0};
    QueueThread pong([&](ThreadQueue& q) {
        if (oneProcessor) {
            stayOnThisProcessor();
            processor = quorin::test::currentProcessor();
        }
        NativeMessage m;
        while (q.get(m)) {
            pause(static_cast<int>(m.value) * 3);
            ThreadQueue::postThread(static_cast<std::uint32_t>(m.data), message::User, m.value, 0);
        }
    });
    QueueThread ping([&](ThreadQueue& q) {
        if (oneProcessor) {
            while (processor.load() < 0) {
                std::this_thread::yield();
            }
            quorin::test::pinToProcessor(processor.load());
        }
        const auto self = static_cast<std::intptr_t>(quorin::platform::kernel().currentThreadId());
        NativeMessage m;
        for (int i = 0; i < rounds; ++i) {
            ThreadQueue::postThread(pongId, message::User, static_cast<std::uintptr_t>(i), self);
            if (!q.get(m) || m.value != static_cast<std::uintptr_t>(i)) {
                return;
            }
            ++returned;
            pause(i);
        }
    });
    pong.start(true);
    pongId = pong.getId();
    ping.start(true);
    waitOrAbort([&] { return returned == rounds || !ping.isRunning(); },
                [&] { return returned.load(); });
    EXPECT_EQ(returned, rounds);
    ping.join();
    ThreadQueue::postThread(pong.getId(), message::Quit, 0, 0);
    pong.join();
}

TEST(ThreadQueueStress, PingPongNeverLosesAWakeUp) {
    pingPong(false);
}

TEST(ThreadQueueStress, PingPongOnOneProcessorNeverLosesAWakeUp) {
    pingPong(true);
}

TEST(ThreadQueueStress, ManyProducersKeepTheirOrder) {
    constexpr int producers = 4;
    constexpr int perProducer = 50'000;
    std::vector<std::uintptr_t> next(producers, 0);
    std::atomic<int> taken{0};
    std::atomic<bool> ordered{true};
    QueueThread consumer([&](ThreadQueue& q) {
        NativeMessage m;
        while (q.get(m)) {
            const auto producer = static_cast<std::size_t>(m.data);
            if (m.value != next[producer]++) {
                ordered = false;
            }
            ++taken;
        }
    });
    consumer.start(true);
    const std::uint32_t id = consumer.getId();
    std::vector<std::thread> threads;
    std::atomic<int> refused{0};
    for (int p = 0; p < producers; ++p) {
        threads.emplace_back([&, p] {
            for (int i = 0; i < perProducer; ++i) {
                if (!ThreadQueue::postThread(id, message::User, static_cast<std::uintptr_t>(i),
                                             p)) {
                    ++refused;
                }
                if ((i % 4096) == 0) {
                    // Let the consumer catch up and fall asleep now and then.
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    waitOrAbort([&] { return taken == producers * perProducer; }, [&] { return taken.load(); });
    ThreadQueue::postThread(id, message::Quit, 0, 0);
    consumer.join();
    EXPECT_EQ(refused, 0);
    EXPECT_TRUE(ordered);
    for (int p = 0; p < producers; ++p) {
        EXPECT_EQ(next[p], static_cast<std::uintptr_t>(perProducer));
    }
}

} // namespace
