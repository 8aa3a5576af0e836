// Handlers and messengers that go away while messages for them wait or posts for them are on
// their way, loopers stopped from several threads, messages the framework did not queue, and
// overridden queueing.
#include "quorin/application/Application.h"
#include "quorin/application/Looper.h"
#include "quorin/application/Message.h"
#include "quorin/platform/ThreadQueue.h"
#include "quorin/system/Signal.h"
#include "quorin/system/Thread.h"

#include "support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

using quorin::application::Application;
using quorin::application::Handler;
using quorin::application::Looper;
using quorin::application::Message;
using quorin::application::Messenger;
using quorin::platform::ThreadQueue;
using quorin::system::Signal;
using quorin::system::Thread;
using testing_support::eventually;
using testing_support::messagesInUse;
using testing_support::Recorder;
using testing_support::Watchdog;

// A handler whose deliveries and end are counted outside it, so they can be read after it is
// gone.
class Victim : public Handler {
public:
    Victim(std::atomic<int>& delivered, std::atomic<int>& destroyed)
        : delivered(delivered), destroyed(destroyed) {}
    ~Victim() override { ++destroyed; }
    bool handleMessage(Message*) override {
        ++delivered;
        return true;
    }

private:
    std::atomic<int>& delivered;
    std::atomic<int>& destroyed;
};

// Removes the victim from its messenger when it gets a message: a legal call, on the
// messenger's own thread, that lets go of the chain's reference, the last one.
class Remover : public Handler {
public:
    bool handleMessage(Message*) override {
        getOwner()->removeHandler(victim);
        return true;
    }
    Handler* victim = nullptr;
};

// From another thread, so that send() queues: a normal post, an urgent send (where it does not
// overtake the rest) and a message with a parameter for the victim, behind the remover's.
void postAroundTheRemoval(Remover* remover, Handler* victim, Messenger* poster, bool urgentToo) {
    std::thread([&] {
        EXPECT_TRUE(Messenger::post(remover, 1));
        EXPECT_TRUE(Messenger::post(victim, 2));
        if (urgentToo) {
            EXPECT_TRUE(Messenger::send(victim, 3));
        }
        Message withParameter(4, victim);
        withParameter.addPointer("source", victim);
        EXPECT_TRUE(poster->postMessage(withParameter));
    }).join();
}

class QuitApplication : public Application {
public:
    bool onStart() override { return start(); }
    std::function<bool()> start;
};

TEST(LifecycleTest, MessagesWaitingForARemovedHandlerAreDropped) {
    for (const bool application : {false, true}) {
        SCOPED_TRACE(application ? "application loop" : "looper");
        const std::int32_t before = messagesInUse();
        std::atomic<int> delivered{0};
        std::atomic<int> destroyed{0};
        auto* victim = new Victim(delivered, destroyed);
        auto* remover = new Remover;
        remover->victim = victim;
        Recorder last;
        if (application) {
            QuitApplication program;
            program.start = [&] {
                program.addHandler(victim);
                program.addHandler(remover);
                victim->release(); // the chain owns both
                remover->release();
                postAroundTheRemoval(remover, victim, &program, false);
                return Messenger::post(&program, Message::Quit);
            };
            Watchdog watchdog([] { return 0L; }, 60);
            EXPECT_TRUE(program.run());
        } else {
            Looper looper;
            Signal gate;
            last.onMessage = [&](Message* m) {
                if (m->getWhat() == 0) {
                    gate.wait();
                }
            };
            looper.addHandler(&last);
            looper.addHandler(victim);
            looper.addHandler(remover);
            victim->release();
            remover->release();
            ASSERT_TRUE(looper.start());
            // Held at the gate, so everything below waits in the queue at once.
            ASSERT_TRUE(Messenger::post(&last, 0));
            postAroundTheRemoval(remover, victim, &looper, true);
            ASSERT_TRUE(Messenger::post(&last, 5));
            gate.set();
            ASSERT_TRUE(eventually([&] { return last.count == 2; }));
            EXPECT_TRUE(looper.stop());
        }
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(delivered, 0) << "a message for a handler that left its messenger";
        EXPECT_EQ(messagesInUse(), before);
    }
}

// Removed from another thread while the loop runs and its messages wait in the thread's queue:
// they must not reach it once it is freed.
TEST(LifecycleTest, MessagesWaitingForAHandlerRemovedFromAnotherThreadAreNotDeliveredLate) {
    const std::int32_t before = messagesInUse();
    std::atomic<int> delivered{0};
    std::atomic<int> destroyed{0};
    std::atomic<int> late{0};
    class Counted : public Victim {
    public:
        Counted(std::atomic<int>& delivered, std::atomic<int>& destroyed, std::atomic<int>& late)
            : Victim(delivered, destroyed), destroyed(destroyed), late(late) {}
        bool handleMessage(Message* message) override {
            late += destroyed.load(); // read through a dangling object, it still tells
            return Victim::handleMessage(message);
        }

    private:
        std::atomic<int>& destroyed;
        std::atomic<int>& late;
    };
    auto* victim = new Counted(delivered, destroyed, late);
    Recorder holder;
    // Holds the loop until the victim is gone, or for a second when its removal waits for the
    // loop (as it must: only the loop can drop what waits in its thread's queue).
    holder.onMessage = [&](Message*) { eventually([&] { return destroyed.load() == 1; }, 1.0); };
    QuitApplication program;
    std::thread remover;
    program.start = [&] {
        program.addHandler(&holder);
        program.addHandler(victim);
        victim->release(); // the chain owns it
        remover = std::thread([&] {
            EXPECT_TRUE(Messenger::post(&holder, 1));
            for (int i = 0; i < 3; ++i) {
                EXPECT_TRUE(Messenger::post(victim, 2));
            }
            Message withParameter(4, victim);
            withParameter.addPointer("source", victim);
            EXPECT_TRUE(program.postMessage(withParameter));
            EXPECT_TRUE(program.removeHandler(victim));
            EXPECT_TRUE(Messenger::post(&program, Message::Quit));
        });
        return true;
    };
    Watchdog watchdog([] { return 0L; }, 60);
    EXPECT_TRUE(program.run());
    remover.join();
    program.removeHandler(&holder);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(late, 0) << "a message delivered to a removed and freed handler";
    EXPECT_EQ(messagesInUse(), before);
}

// A handler destroyed directly while it is in a running looper's chain, with messages for it
// waiting: its destructor leaves the chain, and what waits for it goes with it.
TEST(LifecycleTest, MessagesWaitingForAHandlerDestroyedInItsChainAreDropped) {
    const std::int32_t before = messagesInUse();
    std::atomic<int> delivered{0};
    std::atomic<int> destroyed{0};
    auto victim = std::make_unique<Victim>(delivered, destroyed);
    Recorder last;
    Signal gate;
    last.onMessage = [&](Message* m) {
        if (m->getWhat() == 0) {
            gate.wait();
        }
        if (m->getWhat() == 1) {
            victim.reset();
        }
    };
    Looper looper;
    looper.addHandler(&last);
    looper.addHandler(victim.get());
    ASSERT_TRUE(looper.start());
    Handler* target = victim.get();
    // Held at the gate, so the victim is still there while the posts name it, and every one of
    // them waits in the queue when it goes.
    ASSERT_TRUE(Messenger::post(&last, 0));
    std::thread([&] {
        ASSERT_TRUE(Messenger::post(&last, 1));
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(Messenger::post(target, 2));
        }
        ASSERT_TRUE(Messenger::post(&last, 3));
    }).join();
    gate.set();
    ASSERT_TRUE(eventually([&] { return last.count == 3; }));
    EXPECT_TRUE(looper.stop());
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(messagesInUse(), before);
}

// Two threads stop the same looper at once: one of them gives the thread up, the other
// finds it gone, and both return once it has ended.
TEST(LifecycleTest, TwoStopsAtOnceGiveTheThreadUpOnce) {
    Looper looper;
    for (int round = 0; round < 200; ++round) {
        ASSERT_TRUE(looper.start());
        Thread* thread = looper.getThread();
        thread->retain();
        std::atomic<int> ready{0};
        std::atomic<int> stopped{0};
        auto stopper = [&] {
            ++ready;
            while (ready.load() < 2) {
            }
            if (looper.stop()) {
                ++stopped;
            }
            EXPECT_FALSE(thread->isRunning());
        };
        std::thread a(stopper);
        std::thread b(stopper);
        a.join();
        b.join();
        EXPECT_GE(stopped, 1);
        EXPECT_EQ(looper.getThread(), nullptr);
        EXPECT_EQ(thread->getCount(), 1) << "only the test's reference is left";
        thread->release();
    }
}

// A looper subclass that stops its looper in its own destructor, as the header asks.
class StoppingLooper : public Looper {
public:
    ~StoppingLooper() override { stop(); }
};

// A thread posts without pause while the looper it posts to is destroyed: every post that
// answered true is delivered, and no poster calls into the object while its parts go.
TEST(LifecycleTest, EveryPostThatAnswersTrueIsDeliveredWhileTheLooperGoes) {
    const std::int32_t before = messagesInUse();
    Recorder handler; // outlives every looper it belongs to
    Looper bystander; // postMessage() is called on a messenger other than the target's
    for (int cycle = 0; cycle < 100; ++cycle) {
        auto* looper = new StoppingLooper;
        looper->addHandler(&handler);
        ASSERT_TRUE(looper->start());
        const int delivered = handler.count;
        std::atomic<int> accepted{0};
        std::atomic<bool> done{false};
        std::thread poster([&] {
            Message withParameter(3, &handler);
            withParameter.addPointer("source", &handler);
            while (!done.load(std::memory_order_relaxed)) {
                accepted += Messenger::post(&handler, 1) ? 1 : 0;
                accepted += Messenger::send(&handler, 2) ? 1 : 0;
                accepted += bystander.postMessage(withParameter) ? 1 : 0;
            }
        });
        ASSERT_TRUE(eventually([&] { return accepted.load() >= 1 + cycle % 16; }));
        looper->release();
        done = true;
        poster.join();
        EXPECT_EQ(handler.getOwner(), nullptr);
        EXPECT_FALSE(Messenger::post(&handler, 1));
        ASSERT_EQ(handler.count - delivered, accepted.load()) << "cycle " << cycle;
    }
    EXPECT_EQ(messagesInUse(), before);
}

// Messages on a looper's thread queue that the framework did not put there are not its
// records: a raw thread message with the looper's codes reaches no handler and frees nothing.
TEST(LifecycleTest, RawThreadMessagesWithTheLoopersCodesAreDropped) {
    const std::int32_t before = messagesInUse();
    Looper looper;
    Recorder member;
    Recorder stranger; // belongs to no messenger
    looper.addHandler(&member);
    ASSERT_TRUE(looper.start());
    const std::uint32_t id = looper.getThread()->getId();
    constexpr std::uint32_t User = quorin::platform::message::User;
    struct Case {
        std::uint32_t code;
        std::uintptr_t word;
    };
    Message notQueued(9, &stranger); // never given to the framework
    for (const Case& c :
         {Case{User + 102, reinterpret_cast<std::uintptr_t>(&stranger)},
          Case{User + 102, reinterpret_cast<std::uintptr_t>(&member)}, Case{User + 102, 0x10},
          Case{User + 100, 0x10}, Case{User + 100, reinterpret_cast<std::uintptr_t>(&notQueued)}}) {
        ASSERT_TRUE(ThreadQueue::postThread(id, c.code, c.word, 7));
    }
    ASSERT_TRUE(Messenger::post(&member, 1));
    ASSERT_TRUE(eventually([&] { return member.count == 1; }));
    // And some left behind in the queue when the loop ends.
    ASSERT_TRUE(ThreadQueue::postThread(id, User + 100, 0x10, 0));
    ASSERT_TRUE(
        ThreadQueue::postThread(id, User + 100, reinterpret_cast<std::uintptr_t>(&notQueued), 0));
    EXPECT_TRUE(looper.stop());
    EXPECT_EQ(stranger.count, 0);
    EXPECT_EQ(member.seen(), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(messagesInUse(), before);
}

// A messenger class may watch what arrives by overriding queueMessage(): post() reaches it as
// postMessage() does.
TEST(LifecycleTest, PostReachesAnOverriddenQueueMessage) {
    class WatchingLooper : public Looper {
    public:
        bool queueMessage(Message* message) override {
            seen.push_back(message->getWhat());
            return Looper::queueMessage(message);
        }
        std::vector<std::int32_t> seen; // filled on the posting thread, the test's
    };
    class WatchingApplication : public Application {
    public:
        bool onStart() override {
            post(this, 1);
            postMessage(Message(2, this));
            post(this, Message::Quit);
            return true;
        }
        bool queueMessage(Message* message) override {
            seen.push_back(message->getWhat());
            return Application::queueMessage(message);
        }
        std::vector<std::int32_t> seen;
    };

    WatchingLooper looper;
    Recorder handler;
    looper.addHandler(&handler);
    ASSERT_TRUE(looper.start());
    EXPECT_TRUE(Messenger::post(&handler, 1));
    EXPECT_TRUE(looper.postMessage(Message(2, &handler)));
    ASSERT_TRUE(eventually([&] { return handler.count == 2; }));
    EXPECT_TRUE(looper.stop());
    EXPECT_EQ(looper.seen, (std::vector<std::int32_t>{1, 2}));

    WatchingApplication program;
    {
        Watchdog watchdog([] { return 0L; }, 60);
        EXPECT_TRUE(program.run());
    }
    EXPECT_EQ(program.seen, (std::vector<std::int32_t>{1, 2, Message::Quit}));
}

// postMessage() of a message without a target goes to the messenger itself. A thread posts
// so without pause while the application runs, ends its loop and is destroyed: what is taken
// before the quit is handled, and once the loop has ended posts are refused, not queued into
// what is going away.
TEST(LifecycleTest, TargetlessPostsAfterTheLoopEndedAreRefused) {
    // The last handler of the chain: the destruction lets go of it at its very end, while the
    // object is still a messenger, and the poster stops there.
    class Stopper : public Handler {
    public:
        explicit Stopper(std::function<void()> stop) : stop(std::move(stop)) {}
        ~Stopper() override { stop(); }
        std::function<void()> stop;
    };
    class CountingApplication : public QuitApplication {
    public:
        bool handleMessage(Message* message) override {
            handled += message->getWhat() == 5 ? 1 : 0;
            return true;
        }
        int handled = 0;
    };
    const std::int32_t before = messagesInUse();
    for (int cycle = 0; cycle < 50; ++cycle) {
        auto* program = new CountingApplication;
        std::atomic<int> accepted{0};
        std::atomic<int> refused{0};
        std::atomic<bool> done{false};
        std::thread poster;
        program->start = [&] {
            poster = std::thread([&] {
                const Message message(5, nullptr);
                while (!done.load(std::memory_order_relaxed)) {
                    ++(program->postMessage(message) ? accepted : refused);
                }
            });
            while (accepted.load() < 1 + cycle % 8) {
                std::this_thread::yield();
            }
            return Messenger::post(program, Message::Quit);
        };
        auto* stopper = new Stopper([&] {
            done = true;
            poster.join();
        });
        program->addHandler(stopper);
        stopper->release();
        {
            Watchdog watchdog([] { return 0L; }, 60);
            ASSERT_TRUE(program->run());
        }
        const int handled = program->handled;
        const int refusedBefore = refused.load();
        ASSERT_TRUE(eventually([&] { return refused.load() >= refusedBefore + 2; }));
        EXPECT_GE(handled, 1 + cycle % 8);
        program->release();
        EXPECT_FALSE(poster.joinable());
    }
    EXPECT_EQ(messagesInUse(), before);
}

} // namespace
