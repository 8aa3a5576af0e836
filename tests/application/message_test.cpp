/*
 * Checks that messages and their parameters keep their values, references and pool counts through
 * copying, assignment, retain and release, and hand-over between threads. Messages come in two
 * ways: as stack objects, whose destructor gives the parameters back, and from newMessage(), whose
 * record lives until releaseMessage() has been called once for each reference. The pool counters
 * cover the whole process, so tests read them first and compare against that start. The last test
 * needs absolute numbers instead and skips itself when the pool is not in its first state.
 */
#include "quorin/application/Handler.h"
#include "quorin/application/Message.h"
#include "quorin/application/MessageQueue.h"
#include "quorin/platform/Kernel.h"

#include "support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using quorin::application::Handler;
using quorin::application::Message;
using quorin::application::MessageQueue;
using testing_support::messagesInUse;
using testing_support::parametersInUse;

TEST(MessageTest, FindParameterMatchesTheFirstOfANameOverFortyEightBytes) {
    Message message(7);
    EXPECT_EQ(message.findParameter("view"), nullptr);

    // Two addresses tell the equal names apart: both parameters are stored, and the lookup must
    // answer with the one added earlier.
    int first = 0, second = 0;
    message.addPointer("view", &first);
    message.addPointer("view", &second);
    ASSERT_NE(message.findParameter("view"), nullptr);
    EXPECT_EQ(message.findParameter("view")->getPointer(), &first);
    // Lookup is case-sensitive and compares whole names, so neither another case nor a prefix
    // matches.
    EXPECT_EQ(message.findParameter("View"), nullptr);
    EXPECT_EQ(message.findParameter("vie"), nullptr);

    // A 60-character name keeps its first 48 bytes: any name sharing them matches.
    const std::string longName(60, 'n');
    Message::Parameter* stored = message.addInteger(longName.c_str(), 5);
    const std::string sameStart = std::string(48, 'n') + "different tail";
    EXPECT_EQ(message.findParameter(sameStart.c_str()), stored);
    // The cut applies to both sides, yet 47 characters are still one short of the 48 stored, so
    // this is a different name.
    EXPECT_EQ(message.findParameter(std::string(47, 'n').c_str()), nullptr);
    EXPECT_EQ(stored->getName(), std::string(48, 'n').c_str());
    // Two under "view" and one long name: adding a duplicate neither replaces nor merges.
    EXPECT_EQ(message.getParameters().getCount(), 3);
}

// Every kind keeps its value through a copy; reading as another kind answers zero.
TEST(MessageTest, CopiesKeepEveryKindAndTheOrder) {
    int target = 0;
    Message original(42);
    original.addPointer("pointer", &target);
    original.addInteger("integer", -123456);
    // The top bit is set, so the value does not fit a signed 32-bit integer and would show up as
    // changed if it were stored as one with a range check or clamp.
    original.addUnsigned("unsigned", 0xfedcba98u);
    // The double right after 1/3 needs its full precision; a detour through float or short decimal
    // text would lose the last bit. The check below compares bytes for the same reason.
    const double awkward = std::nextafter(1.0 / 3.0, 1.0);
    original.addDouble("double", awkward);
    original.addDouble("negative zero", -0.0);
    original.addRect("rect", 1.5f, 2.5f, 3.5f, 4.5f);
    original.addPoint("point", -1.0f, 2.0f);
    original.addColor("color", 0.1f, 0.2f, 0.3f, 0.4f);
    original.addSize("size", 300.0f, 256.0f);

    Message copy(original);
    EXPECT_EQ(copy.getWhat(), 42);
    // A copy starts with a reference count of its own.
    EXPECT_EQ(copy.getCount(), 1u);
    std::vector<std::string> names;
    for (Message::Parameter* p : copy.getParameters()) {
        names.push_back(p->getName().getText());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"pointer", "integer", "unsigned", "double",
                                               "negative zero", "rect", "point", "color", "size"}));
    EXPECT_EQ(copy.findParameter("pointer")->getPointer(), &target);
    EXPECT_EQ(copy.findParameter("integer")->getInteger(), -123456);
    EXPECT_EQ(copy.findParameter("unsigned")->getUnsigned(), 0xfedcba98u);
    const double copied = copy.findParameter("double")->getDouble();
    EXPECT_EQ(std::memcmp(&copied, &awkward, sizeof copied), 0);
    // -0.0 == 0.0 holds, so an equality check would miss a lost sign.
    EXPECT_TRUE(std::signbit(copy.findParameter("negative zero")->getDouble()));
    EXPECT_EQ(copy.findParameter("rect")->getFloat(3), 4.5f);
    EXPECT_EQ(copy.findParameter("point")->getFloat(0), -1.0f);
    EXPECT_EQ(copy.findParameter("point")->getFloat(2), 0.0f); // two words only
    EXPECT_EQ(copy.findParameter("color")->getFloat(2), 0.3f);
    EXPECT_EQ(copy.findParameter("size")->getFloat(1), 256.0f);
    EXPECT_EQ(copy.findParameter("integer")->getKind(), Message::IntegerKind);
    EXPECT_EQ(copy.findParameter("integer")->getPointer(), nullptr);
    EXPECT_EQ(copy.findParameter("pointer")->getInteger(), 0);

    // The copy's parameters are its own records.
    EXPECT_NE(copy.findParameter("integer"), original.findParameter("integer"));
    // Clearing the copy must leave all nine parameters of the original in place, which shared
    // records would not.
    copy.clearParameters();
    EXPECT_EQ(original.getParameters().getCount(), 9);

    // Assignment replaces the parameters.
    Message assigned(1);
    // After the assignment the count must be 9, not 10: the old parameter goes rather than staying
    // beside the new ones.
    assigned.addInteger("old", 1);
    assigned = original;
    EXPECT_EQ(assigned.getWhat(), 42);
    EXPECT_EQ(assigned.findParameter("old"), nullptr);
    EXPECT_EQ(assigned.getParameters().getCount(), 9);
}

TEST(MessageTest, AnObjectParameterHoldsAReferenceInEveryCopy) {
    // The object starts with one reference, held by this test. Each message carrying it adds one
    // and drops it when the message ends, so the count runs 1, 2, 3, 2, 1, and the final release()
    // gives up the test's own.
    auto* object = new quorin::object::Object();
    {
        Message original(1);
        original.addObject("object", object);
        EXPECT_EQ(object->getCount(), 2);
        Message* pooled = Message::newMessage(original);
        EXPECT_EQ(object->getCount(), 3);
        EXPECT_EQ(pooled->findParameter("object")->getObject(), object);
        Message::releaseMessage(pooled);
        EXPECT_EQ(object->getCount(), 2);
    }
    EXPECT_EQ(object->getCount(), 1);
    object->release();
}

TEST(MessageTest, ReleaseHonoursTheCountAndReturnsParametersToo) {
    const std::int32_t messagesBefore = messagesInUse();
    const std::int32_t parametersBefore = parametersInUse();
    Message* message = Message::newMessage(3, nullptr);
    // A null pointer is a valid value and takes a parameter record like any other.
    message->addPointer("source", nullptr);
    message->addDouble("value", 2.0);
    EXPECT_EQ(messagesInUse(), messagesBefore + 1);
    EXPECT_EQ(parametersInUse(), parametersBefore + 2);

    // With two references the first release only lowers the count; the second returns the message
    // and both its parameters to the pools.
    message->retain();
    EXPECT_EQ(message->getCount(), 2u);
    Message::releaseMessage(message);
    EXPECT_EQ(message->getCount(), 1u); // still alive
    EXPECT_EQ(messagesInUse(), messagesBefore + 1);
    Message::releaseMessage(message);
    EXPECT_EQ(messagesInUse(), messagesBefore);
    EXPECT_EQ(parametersInUse(), parametersBefore);
    Message::releaseMessage(nullptr); // harmless
}

TEST(MessageTest, StackAndEmbeddedMessagesGiveTheirParametersBack) {
    const std::int32_t parametersBefore = parametersInUse();
    {
        Message message(5);
        message.addPointer("a", nullptr);
        message.addPointer("b", nullptr);
        EXPECT_EQ(parametersInUse(), parametersBefore + 2);
    }
    EXPECT_EQ(parametersInUse(), parametersBefore);
}

// Records are made on one thread and given back on another, as posting does, in rounds: each
// is counted once, the threads' cached records go back when the threads end, and the pools
// stop growing once they hold what one round needs.
TEST(MessageTest, RecordsCrossingThreadsAreCountedOnceAndReused) {
    const Message::PoolUse before = Message::poolUse();
    std::int32_t blocksAfterWarmUp = 0;
    for (int round = 0; round < 20; ++round) {
        std::vector<Message*> made;
        std::thread maker([&] {
            for (int i = 0; i < 1000; ++i) {
                Message* message = Message::newMessage(i, nullptr);
                message->addInteger("i", i);
                made.push_back(message);
            }
        });
        // Joining before reading the vector makes a lock unnecessary, and the maker's own cache
        // has ended by the time the counts are checked.
        maker.join();
        ASSERT_EQ(messagesInUse(), before.messages + 1000);
        ASSERT_EQ(parametersInUse(), before.parameters + 1000);
        for (Message* message : made) {
            Message::releaseMessage(message);
        }
        ASSERT_EQ(messagesInUse(), before.messages);
        ASSERT_EQ(parametersInUse(), before.parameters);
        // Rounds 0 to 3 are the warm-up; the 16 rounds after them take 1000 messages each and must
        // not add a block.
        if (round == 3) {
            blocksAfterWarmUp = Message::poolUse().messageBlocks;
        }
    }
    EXPECT_EQ(Message::poolUse().messageBlocks, blocksAfterWarmUp);
}

// A thread's last steps, run after its cache of records has ended (the end of a slot made after
// the cache's), still take and give back records: they go to the pools, nothing touches the
// cache that has gone, and the counts stay right.
std::atomic<int> lastStepsRun{0};

TEST(MessageTest, RecordsUsedAfterTheThreadsCacheEndedGoToThePools) {
    using quorin::platform::kernel;
    // The cache's slot is made before the one below, so its end runs first where ends run in
    // the order the slots were made.
    Message::releaseMessage(Message::newMessage(1, nullptr));
    const Message::PoolUse before = Message::poolUse();
    const int slot = kernel().allocateSlot([](void*) {
        // Each pass takes and returns both kinds of record, so neither count may differ from the
        // start once the worker is joined.
        for (int i = 0; i < 3; ++i) {
            Message* message = Message::newMessage(2, nullptr);
            message->addInteger("i", i);
            Message::releaseMessage(message);
        }
        lastStepsRun.fetch_add(1);
    });
    ASSERT_GE(slot, 0);
    for (int round = 0; round < 4; ++round) {
        std::thread worker([slot] {
            Message* message = Message::newMessage(3, nullptr); // makes the thread's cache
            message->addInteger("i", 3);
            Message::releaseMessage(message);
            // The callback ignores the value, but thread-specific storage such as POSIX keys runs
            // a destructor only for a non-null one, so some address has to be stored.
            kernel().setSlot(slot, &lastStepsRun);
        });
        worker.join();
    }
    // One run for each of the four workers. Without this check the counts below would also match
    // if the callback had never run.
    EXPECT_EQ(lastStepsRun.load(), 4);
    EXPECT_EQ(messagesInUse(), before.messages);
    EXPECT_EQ(parametersInUse(), before.parameters);
}

TEST(MessageTest, AClearedQueueReleasesItsMessages) {
    const std::int32_t before = messagesInUse();
    Message* kept = Message::newMessage(2, nullptr);
    // The second reference belongs to the test. The queue's destructor drops the other one, so the
    // count goes from 2 to 1 and the record outlives the queue.
    kept->retain();
    {
        MessageQueue queue;
        queue.getQueue().pushBack(Message::newMessage(1, nullptr));
        queue.getQueue().pushBack(kept);
        EXPECT_EQ(queue.getQueue().getCount(), 2);
    }
    EXPECT_EQ(messagesInUse(), before + 1); // the retained one lives on
    EXPECT_EQ(kept->getCount(), 1u);
    // A message that survives its queue must not keep pointing at it.
    EXPECT_EQ(kept->queue, nullptr);
    Message::releaseMessage(kept);
    EXPECT_EQ(messagesInUse(), before);
}

TEST(MessageTest, TheSixtyFifthRecordOfAFreshPoolAddsASecondBlock) {
    const Message::PoolUse fresh = Message::poolUse();
    // The numbers below hold only from one block with no message in use, so the test is skipped
    // when earlier tests in the process left the pool otherwise.
    if (fresh.messages != 0 || fresh.messageBlocks != 1) {
        GTEST_SKIP() << "the pool was used before this test in this process";
    }
    std::vector<Message*> taken;
    // Messages 0 to 63 fill the first block exactly; the next one, the 65th, has to bring the
    // second.
    for (int i = 0; i < 64; ++i) {
        taken.push_back(Message::newMessage(i, nullptr));
    }
    EXPECT_EQ(Message::poolUse().messageBlocks, 1);
    taken.push_back(Message::newMessage(64, nullptr));
    EXPECT_EQ(Message::poolUse().messageBlocks, 2);
    for (Message* message : taken) {
        Message::releaseMessage(message);
    }
    EXPECT_EQ(Message::poolUse().messages, 0);
    EXPECT_EQ(Message::poolUse().messageBlocks, 2); // records are never given back
}

} // namespace
