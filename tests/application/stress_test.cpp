// Eight producers post to one loop at once, mixing post(), postMessage() with parameters and
// send(); every message must be handled exactly once, normal posts in each producer's order,
// and every record must go back to its pool.
#include "quorin/application/Application.h"
#include "quorin/application/Looper.h"
#include "quorin/application/Message.h"

#include "support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using quorin::application::Application;
using quorin::application::Handler;
using quorin::application::Looper;
using quorin::application::Message;
using quorin::application::Messenger;
using testing_support::Watchdog;

constexpr int producers = 8;
constexpr int perProducer = QUORIN_STRESS_MESSAGES;
// A producer waits while this many of its messages are still unhandled, so the records in
// flight, and with them the pools, stay bounded however the threads are scheduled.
constexpr int window = 256;

enum Way { ByPost = 1, ByPostMessage = 2, BySend = 3 };

Way wayFor(int i) {
    return i % 8 == 0 ? ByPostMessage : i % 16 == 5 ? BySend : ByPost;
}

// The handler of one producer's messages; checks them on the loop's thread.
class Tally : public Handler {
public:
    Tally(bool sendsKeepOrder, std::atomic<int>& total, std::function<void()> whenAllDone)
        : sendsKeepOrder(sendsKeepOrder), total(total), whenAllDone(std::move(whenAllDone)),
          seen(perProducer, 0) {}

    bool handleMessage(Message* message) override {
        const int what = message->getWhat();
        const int way = what >> 20;
        const int sequence = what & 0xfffff;
        if (sequence >= perProducer || seen[sequence]++ != 0) {
            ++wrong;
        }
        if (way != BySend || sendsKeepOrder) {
            if (sequence <= lastOrdered) {
                ++outOfOrder;
            }
            lastOrdered = sequence;
        }
        if (way == ByPostMessage) {
            const Message::Parameter* source = message->findParameter("source");
            const Message::Parameter* number = message->findParameter("sequence");
            if (source == nullptr || source->getPointer() != this || number == nullptr ||
                number->getInteger() != sequence) {
                ++wrong;
            }
        }
        // A loop may hand the same record to message after message; whatever a handler adds
        // to one must be gone by the next.
        if (way != ByPostMessage && !message->getParameters().isEmpty()) {
            ++wrong;
        }
        message->addInteger("handled", sequence);
        handled.fetch_add(1, std::memory_order_release);
        if (total.fetch_add(1, std::memory_order_acq_rel) + 1 == producers * perProducer &&
            whenAllDone) {
            whenAllDone();
        }
        return true;
    }

    // Checked after the loop has ended.
    int missing() const {
        int count = 0;
        for (unsigned char s : seen) {
            count += s == 0 ? 1 : 0;
        }
        return count;
    }

    const bool sendsKeepOrder;
    std::atomic<int>& total;
    std::function<void()> whenAllDone;
    std::vector<unsigned char> seen;
    int lastOrdered = -1;
    int outOfOrder = 0;
    int wrong = 0;
    std::atomic<int> handled{0};
};

void produce(Messenger& messenger, Tally& tally) {
    for (int i = 0; i < perProducer; ++i) {
        while (i - tally.handled.load(std::memory_order_acquire) > window) {
            std::this_thread::yield();
        }
        const Way way = wayFor(i);
        const std::int32_t what = (way << 20) | i;
        bool posted = false;
        if (way == ByPostMessage) {
            Message prepared(what, &tally);
            prepared.addPointer("source", &tally);
            prepared.addInteger("sequence", i);
            posted = messenger.postMessage(prepared);
        } else if (way == BySend) {
            posted = Messenger::send(&tally, what);
        } else {
            posted = Messenger::post(&tally, what);
        }
        if (!posted) {
            ADD_FAILURE() << "post " << i << " refused";
            return;
        }
    }
}

void expectAllHandledOnce(const std::vector<std::unique_ptr<Tally>>& tallies) {
    for (const auto& tally : tallies) {
        EXPECT_EQ(tally->missing(), 0);
        EXPECT_EQ(tally->wrong, 0);
        EXPECT_EQ(tally->outOfOrder, 0);
    }
}

// The pools grow with the records in flight, which the window bounds, not with the number
// of messages posted.
void expectPoolsBounded(const Message::PoolUse& before) {
    const Message::PoolUse after = Message::poolUse();
    EXPECT_EQ(after.messages, before.messages);
    EXPECT_EQ(after.parameters, before.parameters);
    // Blocks of 64, 64, 128, ...: seven hold 4096 records, twice what can be in flight.
    EXPECT_LE(after.messageBlocks, std::max(before.messageBlocks, 7));
    EXPECT_LE(after.parameterBlocks, std::max(before.parameterBlocks, 7));
}

TEST(MessagingStress, EightProducersIntoOneLooper) {
    const Message::PoolUse before = Message::poolUse();
    std::atomic<int> total{0};
    std::vector<std::unique_ptr<Tally>> tallies;
    {
        Looper looper;
        for (int p = 0; p < producers; ++p) {
            tallies.push_back(std::make_unique<Tally>(true, total, nullptr));
            looper.addHandler(tallies.back().get());
        }
        ASSERT_TRUE(looper.start());
        Watchdog watchdog([&] { return static_cast<long>(total.load()); }, 30);
        std::vector<std::thread> threads;
        for (int p = 0; p < producers; ++p) {
            threads.emplace_back([&, p] { produce(looper, *tallies[p]); });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        ASSERT_TRUE(testing_support::eventually([&] { return total == producers * perProducer; }));
        EXPECT_TRUE(looper.stop());
        // The looper goes first: it lets go of the tallies, which the vector then destroys.
    }
    expectAllHandledOnce(tallies);
    expectPoolsBounded(before);
}

TEST(MessagingStress, EightProducersIntoTheApplicationLoop) {
    const Message::PoolUse before = Message::poolUse();
    std::atomic<int> total{0};
    std::vector<std::unique_ptr<Tally>> tallies;
    {
        Application app;
        for (int p = 0; p < producers; ++p) {
            // Sends go ahead of what waits, so only normal posts keep their order here.
            tallies.push_back(std::make_unique<Tally>(
                false, total, [&app] { Messenger::post(&app, Message::Quit); }));
            app.addHandler(tallies.back().get());
        }
        std::vector<std::thread> threads;
        // The producers start once the loop takes posts, that is once run() has set its thread.
        for (int p = 0; p < producers; ++p) {
            threads.emplace_back([&, p] {
                while (app.getThread() == nullptr) {
                    std::this_thread::yield();
                }
                produce(app, *tallies[p]);
            });
        }
        Watchdog watchdog([&] { return static_cast<long>(total.load()); }, 30);
        EXPECT_TRUE(app.run());
        for (std::thread& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(total, producers * perProducer);
    }
    expectAllHandledOnce(tallies);
    expectPoolsBounded(before);
}

// One message at a time, each posted when the loop has just run dry, is spinning, is about to
// sleep, or sleeps: normal and urgent posts alike must wake it every time.
TEST(MessagingStress, TheApplicationLoopWakesForEveryPost) {
    constexpr int rounds = 20000;
    Application app;
    std::atomic<int> handled{0};
    class Counter : public Handler {
    public:
        explicit Counter(std::atomic<int>& handled) : handled(handled) {}
        bool handleMessage(Message*) override {
            handled.fetch_add(1, std::memory_order_release);
            return true;
        }
        std::atomic<int>& handled;
    } counter(handled);
    app.addHandler(&counter);
    std::thread poster([&] {
        while (app.getThread() == nullptr) {
            std::this_thread::yield();
        }
        for (int i = 0; i < rounds; ++i) {
            // Pauses swept across the loop's spin time (tens of microseconds) land the post on
            // every stage of going idle: still spinning, deciding to sleep, asleep.
            const auto until = std::chrono::steady_clock::now() +
                               std::chrono::nanoseconds(30'000 + (i * 7919) % 40'000);
            while (std::chrono::steady_clock::now() < until) {
            }
            if (i % 3 == 0) {
                Messenger::send(&counter, i);
            } else {
                Messenger::post(&counter, i);
            }
            while (handled.load(std::memory_order_acquire) != i + 1) {
                std::this_thread::yield();
            }
        }
        Messenger::post(&app, Message::Quit);
    });
    Watchdog watchdog([&] { return static_cast<long>(handled.load()); }, 10);
    EXPECT_TRUE(app.run());
    poster.join();
    EXPECT_EQ(handled, rounds);
}

} // namespace
