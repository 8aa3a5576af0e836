#include "quorin/application/Handler.h"
#include "quorin/application/Message.h"
#include "quorin/application/Messenger.h"
#include "quorin/system/Thread.h"

#include "support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

using quorin::application::Handler;
using quorin::application::Message;
using quorin::application::Messenger;
using quorin::system::Thread;
using testing_support::messagesInUse;
using testing_support::Recorder;

// A messenger that keeps what it is given, marking urgent ones.
class Collector : public Messenger {
public:
    ~Collector() override {
        for (auto& [message, urgent] : taken) {
            Message::releaseMessage(message);
        }
    }
    bool queueUrgentMessage(Message* message) override {
        taken.emplace_back(message, true);
        return true;
    }
    bool queueMessage(Message* message) override {
        taken.emplace_back(message, false);
        return true;
    }
    bool isLooper() const override { return false; }

    std::vector<std::pair<Message*, bool>> taken;
};

TEST(MessengerTest, ItsOwnLinkIsNotCountedAndItRefusesItself) {
    Collector messenger;
    EXPECT_EQ(messenger.getCount(), 1);
    EXPECT_EQ(messenger.getOwner(), &messenger);
    EXPECT_EQ(messenger.getPreferred(), &messenger);
    EXPECT_EQ(messenger.getHandlers().first(), &messenger);
    EXPECT_FALSE(messenger.addHandler(&messenger));
    EXPECT_FALSE(messenger.removeHandler(&messenger));
    EXPECT_EQ(messenger.getHandlers().getCount(), 1);
    EXPECT_EQ(messenger.getClassPath(), "Object:Handler:Messenger");
}

TEST(MessengerTest, AddAndRemoveCountAndSetTheOwner) {
    Collector messenger;
    auto* handler = new Recorder;
    ASSERT_TRUE(messenger.addHandler(handler));
    EXPECT_EQ(handler->getOwner(), &messenger);
    EXPECT_EQ(handler->getCount(), 2);
    handler->release(); // the chain keeps it
    EXPECT_EQ(handler->getCount(), 1);
    handler->retain();
    ASSERT_TRUE(messenger.removeHandler(handler));
    EXPECT_EQ(handler->getOwner(), nullptr);
    EXPECT_EQ(handler->getCount(), 1);
    EXPECT_EQ(messenger.getPreferred(), &messenger);
    handler->release();
}

TEST(MessengerTest, AHandlerDestroyedInAChainLeavesIt) {
    Collector messenger;
    {
        Recorder onStack;
        messenger.addHandler(&onStack);
        EXPECT_EQ(messenger.getHandlers().getCount(), 2);
    }
    EXPECT_EQ(messenger.getHandlers().getCount(), 1);

    // Even one whose only reference is the chain's, destroyed directly.
    auto* orphan = new Recorder;
    messenger.addHandler(orphan);
    orphan->release();
    delete orphan;
    EXPECT_EQ(messenger.getHandlers().getCount(), 1);
}

TEST(MessengerTest, DestructionReleasesItsHandlersAndLeavesSurvivorsWithoutOwner) {
    auto* messenger = new Collector;
    auto* dropped = new Recorder;
    std::atomic<bool> watchedGone{false};
    struct Watched : Recorder {
        std::atomic<bool>* gone;
        ~Watched() override { *gone = true; }
    };
    auto* watched = new Watched;
    watched->gone = &watchedGone;
    messenger->addHandler(dropped);
    messenger->addHandler(watched);
    watched->release(); // only the chain holds it
    messenger->release();
    EXPECT_TRUE(watchedGone);
    EXPECT_EQ(dropped->getOwner(), nullptr);
    EXPECT_EQ(dropped->getCount(), 1);
    dropped->release();
}

TEST(MessengerTest, PostingNeedsAnOwnerWithAThread) {
    Collector messenger;
    Recorder handler, stray;
    messenger.addHandler(&handler);
    const std::int32_t before = messagesInUse();

    EXPECT_FALSE(Messenger::post(&handler, 1)); // no thread yet
    EXPECT_FALSE(Messenger::post(&stray, 1));   // no owner
    EXPECT_FALSE(Messenger::send(&stray, 1));
    EXPECT_FALSE(Messenger::post(nullptr, 1));
    Message prepared(9, &handler);
    EXPECT_FALSE(messenger.postMessage(prepared));
    EXPECT_EQ(messagesInUse(), before); // refused posts take no record

    // Any thread will do for a messenger that only collects.
    Thread other;
    messenger.setThread(&other);
    EXPECT_TRUE(Messenger::post(&handler, 1));
    EXPECT_TRUE(Messenger::send(&handler, 2)); // not its thread: queued urgently
    ASSERT_EQ(messenger.taken.size(), 2u);
    EXPECT_EQ(messenger.taken[0].first->getWhat(), 1);
    EXPECT_FALSE(messenger.taken[0].second);
    EXPECT_EQ(messenger.taken[1].first->getTarget(), &handler);
    EXPECT_TRUE(messenger.taken[1].second);
    EXPECT_EQ(messenger.taken[1].first->getCount(), 1u);
    EXPECT_EQ(handler.count, 0);
}

TEST(MessengerTest, SendOnTheOwnersThreadRunsTheTargetAtOnce) {
    Collector messenger;
    Recorder handler;
    messenger.addHandler(&handler);
    messenger.setThread(Thread::current());
    const std::int32_t before = messagesInUse();
    Handler* seenTarget = nullptr;
    handler.onMessage = [&](Message* m) { seenTarget = m->getTarget(); };
    EXPECT_TRUE(Messenger::send(&handler, 77));
    EXPECT_EQ(handler.count, 1); // before send() returned
    EXPECT_EQ(seenTarget, &handler);
    EXPECT_EQ(handler.seen(), std::vector<std::int32_t>{77});
    EXPECT_TRUE(messenger.taken.empty());
    EXPECT_EQ(messagesInUse(), before);
}

TEST(MessengerTest, PostMessageCopiesAndRoutesByTarget) {
    Collector messenger, other;
    Recorder mine, theirs;
    messenger.addHandler(&mine);
    other.addHandler(&theirs);
    messenger.setThread(Thread::current());

    Message prepared(5); // no target: goes to the preferred handler, the messenger itself
    prepared.addPointer("source", &mine);
    EXPECT_TRUE(messenger.postMessage(prepared));
    ASSERT_EQ(messenger.taken.size(), 1u);
    Message* copy = messenger.taken[0].first;
    EXPECT_EQ(copy->getTarget(), &messenger);
    EXPECT_EQ(copy->findParameter("source")->getPointer(), &mine);
    // The caller's message is untouched and can go again.
    EXPECT_EQ(prepared.getTarget(), nullptr);
    EXPECT_EQ(prepared.getParameters().getCount(), 1);
    EXPECT_TRUE(messenger.postMessage(prepared));
    EXPECT_EQ(messenger.taken.size(), 2u);

    // A target of another messenger goes to that messenger, which needs a thread of its own.
    prepared.setTarget(&theirs);
    EXPECT_FALSE(messenger.postMessage(prepared));
    other.setThread(Thread::current());
    EXPECT_TRUE(messenger.postMessage(prepared));
    ASSERT_EQ(other.taken.size(), 1u);
    EXPECT_EQ(other.taken[0].first->getTarget(), &theirs);

    prepared.setTarget(&mine);
    EXPECT_TRUE(other.postMessage(prepared));
    EXPECT_EQ(messenger.taken.size(), 3u);
}

// Threads that post and end, one after the other, started through std::thread rather than the
// framework: each gives its count slot back when it ends, so the next one takes it again and
// the slots do not grow with the number of threads. (On Windows such a thread's thread_local
// storage is gone before its thread_local destructors run.)
// Every poster reads its target's owner, and the loop writes the derived class's state as it
// handles the target's messages: on one cache line they would take it from each other with
// every message.
template <typename Field>
struct DerivedHandler : Handler {
    Field first{};
};

TEST(MessengerTest, ADerivedHandlersFieldsStartOnTheLineAfterTheHandlersOwn) {
    DerivedHandler<char> withChar;
    DerivedHandler<std::atomic<long>> withCounter;
    DerivedHandler<void*> withPointer;
    const struct {
        const char* name;
        const Handler* handler;
        const void* field;
    } cases[] = {{"char", &withChar, &withChar.first},
                 {"atomic counter", &withCounter, &withCounter.first},
                 {"pointer", &withPointer, &withPointer.first}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto base = reinterpret_cast<std::uintptr_t>(c.handler);
        const auto field = reinterpret_cast<std::uintptr_t>(c.field);
        EXPECT_EQ(base % 64, 0U);
        EXPECT_GE(field - base, 64U);
    }
}

TEST(MessengerTest, PostingThreadsThatEndGiveTheirSlotBack) {
    Collector messenger;
    Recorder handler;
    messenger.addHandler(&handler);
    Thread deliverer;
    messenger.setThread(&deliverer);
    ASSERT_TRUE(Messenger::post(&handler, 0)); // this thread's own slot
    const std::int32_t before = Messenger::postSlotCount();
    for (int i = 0; i < 50; ++i) {
        std::thread poster([&] { EXPECT_TRUE(Messenger::post(&handler, i)); });
        poster.join();
    }
    EXPECT_EQ(messenger.taken.size(), 51u);
    EXPECT_LE(Messenger::postSlotCount(), before + 1);
}

} // namespace
