#include "quorin/application/Handler.h"
#include "quorin/application/Message.h"
#include "quorin/application/MessageQueue.h"
#include "quorin/platform/Kernel.h"

#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <unordered_map>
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

// Parameters of many messages: names short, at the length kept in a parameter's own slot (14),
// just past it, and up to and past the 48 bytes kept, with duplicates, in numbers that cross
// every size of storage (the record's two slots, each block size, the heap and the end of the
// index). Every answer is checked against a plain list of what was added.
struct Added {
    std::string kept; // the first 48 bytes of the name
    std::int32_t value;
};

std::string nameOf(int i) {
    // Lengths 1 to 60 (a name starts with its number, so a short one is a little longer): 14
    // and 15 and 47, 48, 49 come round often. Every seventh name is one given before, so
    // lookups must find the first of it.
    static const std::size_t lengths[] = {4, 14, 15, 1, 13, 16, 46, 47, 48, 49, 60, 30, 8};
    if (i % 7 == 6) {
        return nameOf(i / 2);
    }
    std::string name = std::to_string(i) + ":";
    while (name.size() < lengths[i % 13]) {
        name += static_cast<char>('a' + (i + static_cast<int>(name.size())) % 26);
    }
    return name;
}

// The number of the first of names 0 to `upTo` that is `name`.
int firstNamed(int upTo, const std::string& name) {
    for (int i = 0; i <= upTo; ++i) {
        if (nameOf(i) == name) {
            return i;
        }
    }
    return -1;
}

// The parameters in order, names and values; and a lookup of every name added answers the first
// parameter under it.
void expectAsAdded(const Message& message, const std::vector<Added>& model) {
    ASSERT_EQ(message.getParameters().getCount(), static_cast<std::int32_t>(model.size()));
    std::size_t i = 0;
    for (const Message::Parameter* p : message.getParameters()) {
        ASSERT_LT(i, model.size());
        ASSERT_EQ(std::string(p->getName().getText()), model[i].kept) << "parameter " << i;
        ASSERT_EQ(p->getInteger(), model[i].value) << "parameter " << i;
        ++i;
    }
    ASSERT_EQ(i, model.size());
    if (!model.empty()) {
        ASSERT_EQ(message.getParameters().last()->getInteger(), model.back().value);
    }
    std::unordered_map<std::string, std::int32_t> firstValues;
    for (const Added& added : model) {
        firstValues.emplace(added.kept, added.value);
    }
    for (const Added& added : model) {
        const Message::Parameter* found = message.findParameter(added.kept.c_str());
        ASSERT_NE(found, nullptr) << added.kept;
        ASSERT_EQ(found->getInteger(), firstValues[added.kept])
            << "the first parameter named " << added.kept;
    }
    EXPECT_EQ(message.findParameter("not one of them"), nullptr);
    EXPECT_EQ(message.findParameter(""), nullptr);
}

TEST(MessageParametersTest, ManyParametersKeepTheirNamesOrderAndFirstMatch) {
    const std::int32_t before = parametersInUse();
    // 20,000 of these names take more slots than the index names (32,768): lookups of the last
    // ones go on past it.
    for (const int total : {2, 3, 8, 9, 28, 29, 64, 112, 113, 448, 449, 1200, 20000}) {
        SCOPED_TRACE(total);
        Message message(1);
        std::vector<Added> model;
        for (int i = 0; i < total; ++i) {
            const std::string name = nameOf(i);
            Message::Parameter* added = message.addInteger(name.c_str(), i * 3 + 1);
            ASSERT_EQ(added->getInteger(), i * 3 + 1);
            ASSERT_EQ(message.getParameters().last(), added);
            model.push_back({name.substr(0, Message::nameSize), i * 3 + 1});
        }
        expectAsAdded(message, model);
        EXPECT_EQ(parametersInUse(), before + total);
    }
    EXPECT_EQ(parametersInUse(), before);
}

// Names are matched over their kept bytes, whatever storage the message has come to: a name
// that differs only past 48 bytes matches, a prefix or one byte more does not.
TEST(MessageParametersTest, NamesAtAndPastTheKeptLengthsMatchInEveryStorage) {
    Message unnamed(1);
    unnamed.addInteger("", 0);
    EXPECT_EQ(unnamed.findParameter("x"), nullptr);
    EXPECT_EQ(unnamed.findParameter(""), unnamed.getParameters().first());
    unnamed.addInteger(nullptr, 1); // no name: the empty one
    EXPECT_EQ(unnamed.findParameter("")->getInteger(), 0);
    EXPECT_EQ(unnamed.findParameter(nullptr), nullptr);
    for (const int filler : {0, 1, 10, 40, 200}) {
        SCOPED_TRACE(filler);
        Message message(1);
        for (int i = 0; i < filler; ++i) {
            message.addInteger(("filler " + std::to_string(i)).c_str(), -1);
        }
        const std::string fourteen(14, 'f'), fifteen(15, 'f'), full(48, 'x');
        message.addInteger(fourteen.c_str(), 14);
        message.addInteger(fifteen.c_str(), 15);
        message.addInteger((full + "tail").c_str(), 48);
        message.addInteger("view", 4);
        EXPECT_EQ(message.findParameter(fourteen.c_str())->getInteger(), 14);
        EXPECT_EQ(message.findParameter(fifteen.c_str())->getInteger(), 15);
        EXPECT_EQ(message.findParameter(std::string(13, 'f').c_str()), nullptr);
        EXPECT_EQ(message.findParameter(std::string(16, 'f').c_str()), nullptr);
        EXPECT_EQ(message.findParameter(full.c_str())->getInteger(), 48);
        EXPECT_EQ(message.findParameter((full + "other tail").c_str())->getInteger(), 48);
        EXPECT_EQ(message.findParameter(std::string(47, 'x').c_str()), nullptr);
        EXPECT_EQ(message.findParameter("View"), nullptr);
        EXPECT_EQ(message.findParameter("vie"), nullptr);
        const Message::Parameter* kept = message.findParameter(full.c_str());
        EXPECT_EQ(std::string(kept->getName().getText()), full);
        EXPECT_TRUE(kept->isNamed((full + "?").c_str()));
        EXPECT_FALSE(kept->isNamed(full.substr(1).c_str()));
        EXPECT_TRUE(message.findParameter(fifteen.c_str())->isNamed(fifteen.c_str()));
        EXPECT_FALSE(message.findParameter(fifteen.c_str())->isNamed(fourteen.c_str()));
    }
}

// A copy has its own parameters however many there are: it can grow and be looked up in
// without touching the original, an ObjectKind parameter is retained once per copy, and
// assigning over a message with many parameters gives its storage back.
TEST(MessageParametersTest, CopiesOfEveryStorageAreWholeAndIndependent) {
    auto* object = new quorin::object::Object();
    const std::int32_t before = parametersInUse();
    for (const int total : {1, 2, 5, 20, 100, 400, 1000}) {
        SCOPED_TRACE(total);
        Message original(9);
        std::vector<Added> model;
        for (int i = 0; i < total; ++i) {
            const std::string name = nameOf(i);
            original.addInteger(name.c_str(), i);
            model.push_back({name.substr(0, Message::nameSize), i});
        }
        original.addObject("object", object);
        model.push_back({"object", 0});
        EXPECT_EQ(object->getCount(), 2);

        Message* pooled = Message::newMessage(original);
        Message onStack(original);
        Message copyOfCopy(*pooled);
        EXPECT_EQ(object->getCount(), 5);
        for (const Message* copy :
             {const_cast<const Message*>(pooled), static_cast<const Message*>(&onStack),
              static_cast<const Message*>(&copyOfCopy)}) {
            EXPECT_EQ(copy->getWhat(), 9);
            EXPECT_EQ(copy->findParameter("object")->getObject(), object);
            EXPECT_NE(copy->findParameter("object"), original.findParameter("object"));
            // Past the original's object parameter, the model reads it as 0.
            std::size_t i = 0;
            for (const Message::Parameter* p : copy->getParameters()) {
                ASSERT_EQ(std::string(p->getName().getText()), model[i].kept);
                ++i;
            }
            EXPECT_EQ(i, model.size());
        }

        // Growing a copy (moving it to larger storage) leaves the original as it was.
        for (int i = 0; i < 300; ++i) {
            onStack.addInteger(("more " + std::to_string(i)).c_str(), i);
        }
        EXPECT_EQ(onStack.findParameter("more 299")->getInteger(), 299);
        EXPECT_EQ(original.findParameter("more 0"), nullptr);
        EXPECT_EQ(original.getParameters().getCount(), total + 1);
        EXPECT_EQ(onStack.findParameter(model[0].kept.c_str())->getInteger(), 0);

        Message::releaseMessage(pooled);
        EXPECT_EQ(object->getCount(), 4);
        // Assignment replaces the parameters and gives the old storage back.
        copyOfCopy = Message(3);
        EXPECT_EQ(copyOfCopy.getParameters().getCount(), 0);
        EXPECT_EQ(copyOfCopy.findParameter("object"), nullptr);
        onStack = original;
        EXPECT_EQ(onStack.findParameter("more 0"), nullptr);
        EXPECT_EQ(onStack.getParameters().getCount(), total + 1);
        EXPECT_EQ(object->getCount(), 3);
        const Message& same = onStack;
        onStack = same; // to itself: nothing changes
        EXPECT_EQ(onStack.getParameters().getCount(), total + 1);
        EXPECT_EQ(object->getCount(), 3);
    }
    EXPECT_EQ(parametersInUse(), before);
    EXPECT_EQ(object->getCount(), 1);
    object->release();
}

// A pooled record that carried many parameters comes back empty, whichever way it was given
// back (released, or cleared and kept), and what it carried went back to the pools: rounds of
// the same traffic take no more blocks once the first rounds have grown them.
TEST(MessageParametersTest, ARecordReusedAfterManyParametersStartsEmptyAndBlocksAreReused) {
    const Message::PoolUse before = Message::poolUse();
    std::int32_t blocksAfterWarmUp = 0;
    for (int round = 0; round < 30; ++round) {
        std::vector<Message*> made;
        for (const int total : {3, 10, 50, 200, 40}) {
            Message* message = Message::newMessage(round, nullptr);
            for (int i = 0; i < total; ++i) {
                message->addInteger(nameOf(i).c_str(), i);
            }
            made.push_back(message);
            made.push_back(Message::newMessage(*message));
        }
        // One cleared and filled again: back to a record's own slots, then growing anew.
        Message* reused = made.front();
        reused->clearParameters();
        EXPECT_TRUE(reused->getParameters().isEmpty());
        EXPECT_EQ(reused->findParameter(nameOf(0).c_str()), nullptr);
        reused->addPointer("view", reused);
        EXPECT_EQ(reused->findParameter("view")->getPointer(), reused);
        EXPECT_EQ(reused->getParameters().getCount(), 1);
        for (Message* message : made) {
            Message::releaseMessage(message);
        }
        // The records come back empty from the pool.
        for (int i = 0; i < 10; ++i) {
            made[static_cast<std::size_t>(i)] = Message::newMessage(i, nullptr);
            ASSERT_TRUE(made[static_cast<std::size_t>(i)]->getParameters().isEmpty());
            ASSERT_EQ(made[static_cast<std::size_t>(i)]->findParameter(nameOf(0).c_str()), nullptr);
        }
        for (int i = 0; i < 10; ++i) {
            Message::releaseMessage(made[static_cast<std::size_t>(i)]);
        }
        ASSERT_EQ(messagesInUse(), before.messages);
        ASSERT_EQ(parametersInUse(), before.parameters);
        if (round == 3) {
            blocksAfterWarmUp = Message::poolUse().parameterBlocks;
        }
    }
    EXPECT_EQ(Message::poolUse().parameterBlocks, blocksAfterWarmUp);
}

// Many parameters made on one thread and given back on another, as a post does, through the
// threads' caches of blocks: counted once, none lost, and found whole on the far side.
TEST(MessageParametersTest, MessagesWithManyParametersCrossThreads) {
    const Message::PoolUse before = Message::poolUse();
    for (int round = 0; round < 5; ++round) {
        std::vector<Message*> made;
        std::thread maker([&] {
            for (int i = 0; i < 300; ++i) {
                Message* message = Message::newMessage(i, nullptr);
                for (int j = 0; j < i % 70; ++j) {
                    message->addInteger(nameOf(j).c_str(), j);
                }
                made.push_back(message);
            }
        });
        maker.join();
        std::thread taker([&] {
            for (Message* message : made) {
                const int total = message->getWhat() % 70;
                EXPECT_EQ(message->getParameters().getCount(), total);
                if (total > 0) {
                    const std::string last = nameOf(total - 1);
                    EXPECT_EQ(message->findParameter(last.c_str())->getInteger(),
                              firstNamed(total - 1, last));
                }
                Message::releaseMessage(message);
            }
        });
        taker.join();
        ASSERT_EQ(messagesInUse(), before.messages);
        ASSERT_EQ(parametersInUse(), before.parameters);
    }
}

} // namespace
