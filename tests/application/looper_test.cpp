#include "quorin/application/Looper.h"
#include "quorin/application/Message.h"
#include "quorin/platform/EventSource.h"
#include "quorin/platform/ThreadQueue.h"
#include "quorin/system/Signal.h"
#include "quorin/system/Thread.h"

#include "support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using quorin::application::Looper;
using quorin::application::Message;
using quorin::application::Messenger;
using quorin::platform::NativeMessage;
using quorin::platform::ThreadQueue;
using quorin::system::Signal;
using quorin::system::Thread;
using testing_support::eventually;
using testing_support::messagesInUse;
using testing_support::Recorder;

TEST(LooperTest, StartedItHandlesPostsOnItsOwnThread) {
    Looper looper;
    Recorder handler;
    looper.addHandler(&handler);
    EXPECT_FALSE(looper.isRunning());
    EXPECT_FALSE(Messenger::post(&handler, 1)); // no thread yet
    EXPECT_FALSE(looper.stop());

    ASSERT_TRUE(looper.start());
    EXPECT_TRUE(looper.isRunning());
    EXPECT_FALSE(looper.start()); // it has a thread already
    EXPECT_EQ(looper.getThread()->getClassPath(), "Object:Thread:LooperThread");
    EXPECT_EQ(looper.getClassPath(), "Object:Handler:Messenger:Looper");
    EXPECT_TRUE(looper.isLooper());

    EXPECT_TRUE(Messenger::post(&handler, 1));
    ASSERT_TRUE(eventually([&] { return handler.count == 1; }));
    EXPECT_EQ(handler.threads[0], looper.getThread());
    EXPECT_NE(handler.threads[0], Thread::current());

    EXPECT_TRUE(looper.stop());
    EXPECT_FALSE(looper.isRunning());
    EXPECT_EQ(looper.getThread(), nullptr);
    EXPECT_FALSE(Messenger::post(&handler, 2));
}

TEST(LooperTest, SendQueuesFromOutsideAndRunsAtOnceInside) {
    Looper looper;
    Recorder first, second;
    looper.addHandler(&first);
    looper.addHandler(&second);
    std::atomic<bool> ranInline{false};
    first.onMessage = [&](Message* m) {
        if (m->getWhat() == 2) {
            const int before = second.count;
            Messenger::send(&second, 20);
            ranInline = second.count == before + 1;
        }
    };
    ASSERT_TRUE(looper.start());
    // From outside, send() and post() keep posting order: a looper has no urgent lane.
    EXPECT_TRUE(Messenger::post(&first, 1));
    EXPECT_TRUE(Messenger::send(&first, 2));
    EXPECT_TRUE(Messenger::post(&first, 3));
    ASSERT_TRUE(eventually([&] { return first.count == 3 && second.count == 1; }));
    EXPECT_EQ(first.seen(), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_TRUE(ranInline);
    EXPECT_EQ(first.threads[1], looper.getThread());
}

TEST(LooperTest, StopFromAHandlerEndsTheLoopAfterItAndReleasesWhatIsLeft) {
    const std::int32_t before = messagesInUse();
    const std::int32_t parametersBefore = testing_support::parametersInUse();
    auto* looper = new Looper;
    Recorder handler;
    looper->addHandler(&handler);
    std::atomic<bool> stopReturned{false};
    handler.onMessage = [&](Message* m) {
        if (m->getWhat() == 1) {
            stopReturned = looper->stop(); // returns at once on the looper's own thread
            // Queued behind the quit message: never handled, given back when the loop ends.
            for (int i = 0; i < 10; ++i) {
                Messenger::post(&handler, 100 + i);
            }
            Message withParameter(200, &handler);
            withParameter.addPointer("source", &handler);
            looper->postMessage(withParameter);
        }
    };
    ASSERT_TRUE(looper->start());
    ASSERT_TRUE(Messenger::post(&handler, 1));
    ASSERT_TRUE(eventually([&] { return !looper->isRunning(); }));
    EXPECT_TRUE(stopReturned);
    EXPECT_EQ(handler.seen(), std::vector<std::int32_t>{1});
    EXPECT_EQ(messagesInUse(), before);
    EXPECT_EQ(testing_support::parametersInUse(), parametersBefore);

    // The ended loop refuses posts and gives their records back.
    EXPECT_NE(looper->getThread(), nullptr); // kept until the next stop()
    EXPECT_FALSE(Messenger::post(&handler, 3));
    EXPECT_EQ(messagesInUse(), before);

    looper->release(); // stop() again, which gives up the ended thread
    EXPECT_EQ(handler.getOwner(), nullptr);
}

TEST(LooperTest, DestroyingARunningLooperHandlesWhatWasQueuedThenEnds) {
    const std::int32_t before = messagesInUse();
    Recorder handler;
    Signal gate;
    handler.onMessage = [&](Message* m) {
        if (m->getWhat() == 0) {
            gate.wait();
        }
    };
    auto* looper = new Looper;
    looper->addHandler(&handler);
    ASSERT_TRUE(looper->start());
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(Messenger::post(&handler, i));
    }
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate.set();
    });
    // The destructor's stop() queues the quit message behind the 50 and waits for the thread.
    looper->release();
    opener.join();
    EXPECT_EQ(handler.getOwner(), nullptr);
    EXPECT_EQ(handler.count, 50);
    EXPECT_EQ(messagesInUse(), before);
}

// The last reference of a looper may go on its own thread, from one of its handlers: the loop
// then must not touch the object again, must not deliver what was queued behind (some of it
// is for the looper itself), and the thread must end and give up its object.
TEST(LooperTest, ALooperReleasedByItsOwnHandlerEndsItsThreadWithoutTouchingIt) {
    class SelfReleasing : public Looper {
    public:
        bool handleMessage(Message* message) override {
            if (message->getWhat() == 1) {
                release();
            }
            return true;
        }
    };
    struct Case {
        const char* name;
        bool byTheLooperItself; // else by another handler of the looper
    };
    for (const Case& c :
         {Case{"the looper's own handleMessage", true}, Case{"a handler of the looper", false}}) {
        SCOPED_TRACE(c.name);
        const std::int32_t before = messagesInUse();
        auto* looper = new SelfReleasing;
        Recorder handler;
        Signal gate;
        handler.onMessage = [&](Message* m) {
            if (m->getWhat() == 0) {
                gate.wait();
            } else if (m->getWhat() == 1) {
                looper->release();
            }
        };
        looper->addHandler(&handler);
        ASSERT_TRUE(looper->start());
        Thread* thread = looper->getThread();
        thread->retain();
        // Held at the gate, so all of these wait behind the message that lets the looper go.
        ASSERT_TRUE(Messenger::post(&handler, 0));
        ASSERT_TRUE(Messenger::post(
            c.byTheLooperItself ? static_cast<quorin::application::Handler*>(looper) : &handler,
            1));
        for (int i = 2; i < 6; ++i) {
            ASSERT_TRUE(Messenger::post(looper, i));
            ASSERT_TRUE(Messenger::post(&handler, i));
        }
        Message withParameter(6, &handler);
        withParameter.addPointer("source", &handler);
        ASSERT_TRUE(looper->postMessage(withParameter));
        gate.set();

        ASSERT_TRUE(eventually([&] { return !thread->isRunning(); }));
        thread->join(); // the body may still be on its way out
        EXPECT_TRUE(eventually([&] { return thread->getCount() == 1; }))
            << "the looper's and the body's references are given up";
        const std::vector<std::int32_t> handled =
            c.byTheLooperItself ? std::vector<std::int32_t>{0} : std::vector<std::int32_t>{0, 1};
        EXPECT_EQ(handler.seen(), handled);
        EXPECT_EQ(handler.getOwner(), nullptr);
        EXPECT_EQ(messagesInUse(), before);
        thread->release();
    }
}

// A post reads its target's owner and then calls into it: a looper destroyed on another
// thread meanwhile must either still take the post or make it answer false.
TEST(LooperTest, PostsRacingTheLoopersDestructionAreTakenOrRefused) {
    const std::int32_t before = messagesInUse();
    Recorder handler; // outlives every looper it belongs to
    Looper bystander; // postMessage() is called on a messenger other than the target's
    for (int cycle = 0; cycle < 200; ++cycle) {
        auto* looper = new Looper;
        looper->addHandler(&handler);
        ASSERT_TRUE(looper->start());
        std::atomic<int> posts{0};
        std::atomic<bool> done{false};
        std::thread poster([&] {
            Message withParameter(3, &handler);
            withParameter.addPointer("source", &handler);
            while (!done.load(std::memory_order_relaxed)) {
                Messenger::post(&handler, 1);
                Messenger::send(&handler, 2);
                bystander.postMessage(withParameter);
                posts.fetch_add(1, std::memory_order_relaxed);
            }
        });
        ASSERT_TRUE(eventually([&] { return posts.load() >= 1 + cycle % 8; }));
        looper->release();
        const int after = posts.load();
        ASSERT_TRUE(eventually([&] { return posts.load() >= after + 2; }));
        done = true;
        poster.join();
        EXPECT_EQ(handler.getOwner(), nullptr);
        EXPECT_FALSE(Messenger::post(&handler, 1));
    }
    EXPECT_EQ(messagesInUse(), before);
}

TEST(LooperTest, ALooperStartsAgainAfterStop) {
    Looper looper;
    Recorder handler;
    looper.addHandler(&handler);
    for (int round = 1; round <= 3; ++round) {
        ASSERT_TRUE(looper.start());
        EXPECT_TRUE(Messenger::post(&handler, round));
        ASSERT_TRUE(eventually([&] { return handler.count == round; }));
        EXPECT_TRUE(looper.stop());
    }
    EXPECT_EQ(handler.seen(), (std::vector<std::int32_t>{1, 2, 3}));
}

TEST(LooperTest, AHandlerMayKeepAMessagePastItsCall) {
    Looper looper;
    Recorder handler;
    looper.addHandler(&handler);
    Message* kept = nullptr;
    int marker = 0;
    std::atomic<bool> stillIntact{false};
    handler.onMessage = [&](Message* m) {
        if (m->getWhat() == 1) {
            m->retain();
            kept = m;
        } else if (m->getWhat() == 2) {
            // Other messages came and went in between; the kept one is still ours.
            stillIntact =
                kept->getWhat() == 1 && kept->findParameter("source")->getPointer() == &marker;
            Message::releaseMessage(kept);
        }
    };
    const std::int32_t before = messagesInUse();
    ASSERT_TRUE(looper.start());
    Message prepared(1, &handler);
    prepared.addPointer("source", &marker);
    looper.postMessage(prepared);
    for (int i = 0; i < 200; ++i) {
        Messenger::post(&handler, 10);
    }
    Messenger::post(&handler, 2);
    ASSERT_TRUE(eventually([&] { return handler.count == 202; }));
    EXPECT_TRUE(stillIntact);
    looper.stop();
    EXPECT_EQ(messagesInUse(), before);
}

// A message that is only a code reaches the loop without its record, and the loop hands the
// handler a record of its own: that one too must stay intact while the handler keeps it, and
// a message the poster keeps must arrive as the very record the poster holds.
TEST(LooperTest, BareMessagesAreKeptIntactAndKeptOnesTravelAsTheyAre) {
    Looper looper;
    Recorder handler;
    looper.addHandler(&handler);
    Message* kept = nullptr;
    std::atomic<Message*> arrived{nullptr};
    std::atomic<bool> stillIntact{false};
    handler.onMessage = [&](Message* m) {
        if (m->getWhat() == 1) {
            m->retain();
            kept = m;
        } else if (m->getWhat() == 2) {
            stillIntact = kept->getWhat() == 1 && kept->getTarget() == &handler &&
                          kept->getParameters().isEmpty();
            Message::releaseMessage(kept);
        } else if (m->getWhat() == 3) {
            arrived = m;
        }
    };
    const std::int32_t before = messagesInUse();
    ASSERT_TRUE(looper.start());
    Messenger::post(&handler, 1);
    for (int i = 0; i < 200; ++i) {
        Messenger::post(&handler, 10);
    }
    Messenger::post(&handler, 2);
    Message* held = Message::newMessage(3, &handler);
    held->retain();
    ASSERT_TRUE(looper.queueMessage(held));
    ASSERT_TRUE(eventually([&] { return handler.count == 203; }));
    looper.stop(); // the loop's last release is done once its thread has ended
    EXPECT_TRUE(stillIntact);
    EXPECT_EQ(arrived.load(), held);
    EXPECT_EQ(held->getCount(), 1u); // the loop gave up its reference
    Message::releaseMessage(held);
    EXPECT_EQ(messagesInUse(), before);
}

// A stand-in window system: window messages posted to the looper's queue reach its
// procedure, on the looper's thread, in order with the looper's own messages.
class FakeWindows : public quorin::platform::EventSource {
public:
    int descriptor() override { return -1; }
    void pump(ThreadQueue&) override {}
    bool takePaint(NativeMessage&) override { return false; }
    void dispatch(const NativeMessage& message) override {
        codes.push_back(static_cast<std::int32_t>(message.code));
        threads.push_back(Thread::current());
    }
    std::vector<std::int32_t> codes;
    std::vector<Thread*> threads;
};

TEST(LooperTest, WindowMessagesAreDispatchedInOrderWithTheLoopersOwn) {
    Looper looper;
    Recorder handler;
    looper.addHandler(&handler);
    FakeWindows windows;
    auto* window = reinterpret_cast<quorin::platform::NativeWindow*>(&windows);
    std::vector<std::int32_t> order;
    handler.onMessage = [&](Message* m) {
        order.push_back(m->getWhat());
        ThreadQueue& queue = ThreadQueue::current();
        if (m->getWhat() == 1) {
            queue.setEventSource(&windows);
            queue.post({window, 0x300, 0, 0});
            Messenger::post(&handler, 2);
            queue.post({window, 0x301, 0, 0});
        } else if (m->getWhat() == 2) {
            order.push_back(static_cast<std::int32_t>(windows.codes.size()));
        } else if (m->getWhat() == 3) {
            queue.setEventSource(nullptr);
        }
    };
    ASSERT_TRUE(looper.start());
    Messenger::post(&handler, 1);
    ASSERT_TRUE(eventually([&] { return handler.count == 2; }));
    Messenger::post(&handler, 3);
    ASSERT_TRUE(eventually([&] { return handler.count == 3; }));
    looper.stop();
    EXPECT_EQ(windows.codes, (std::vector<std::int32_t>{0x300, 0x301}));
    EXPECT_EQ(order, (std::vector<std::int32_t>{1, 2, 1, 3})); // 2 came after 0x300 only
    EXPECT_EQ(windows.threads[0], handler.threads[0]);
}

} // namespace
