/*
 * Checks that callables posted to a looper or an application run on the loop's thread, in order
 * with ordinary messages, and that each record is given back whether it ran, was refused or was
 * left behind. The loop's side writes to a shared log, an order-checking handler or a probe; the
 * test's thread posts, polls until the expected count is reached and then compares. Probes share
 * one counter, so its use count tells how many copies are still alive. Record counts are read
 * before and after each scenario, and what a queued callable refers to has to outlive the loop
 * that holds it.
 */
#include "quorin/application/Application.h"
#include "quorin/application/Callable.h"
#include "quorin/application/Looper.h"
#include "quorin/application/Message.h"
#include "quorin/system/Thread.h"

#include "support.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using quorin::application::Application;
using quorin::application::Callable;
using quorin::application::Looper;
using quorin::application::Message;
using quorin::application::Messenger;
using quorin::system::Thread;
using testing_support::eventually;
using testing_support::messagesInUse;
using testing_support::parametersInUse;
using testing_support::Watchdog;

// What the loop saw, in order: messages as their codes, callables as negative numbers.
struct Log {
    // Appends to both vectors under one lock, so threads[i] is the thread that logged entries[i].
    void add(int entry) {
        std::lock_guard<std::mutex> hold(mutex);
        entries.push_back(entry);
        threads.push_back(Thread::current());
    }
    // Returns a copy taken under the lock, so a test can poll while the loop is still appending.
    std::vector<int> seen() {
        std::lock_guard<std::mutex> hold(mutex);
        return entries;
    }
    std::mutex mutex;
    std::vector<int> entries;
    // Tests read this without the lock, so they do it only once the last expected entry has been
    // seen.
    std::vector<Thread*> threads;
};

class LoggingHandler : public quorin::application::Handler {
public:
    explicit LoggingHandler(Log& log) : log(log) {}
    bool handleMessage(Message* message) override {
        log.add(message->getWhat());
        return true;
    }
    // Held by reference: the log has to outlive the handler, so tests declare it first.
    Log& log;
};

// A looper whose class watches everything that arrives (so callables come as messages).
class WatchingLooper : public Looper {
public:
    // Stops the loop while this class's override and counter still exist. Left to the base
    // destructor, a message arriving meanwhile would no longer reach this queueMessage(), and
    // `invokes` would already be gone.
    ~WatchingLooper() override { stop(); }
    bool queueMessage(Message* message) override {
        if (message->getWhat() == Message::Invoke) {
            ++invokes;
        }
        return Looper::queueMessage(message);
    }
    std::atomic<int> invokes{0};
};

// Posts codes, callables and messages with parameters, alternating, then waits for them.
void postInterleaved(Looper& looper, LoggingHandler& handler, Log& log) {
    Message withParameter(100, &handler);
    withParameter.addInteger("n", 1);
    // The remainder of i picks the kind: 3, 6, ... 30 go as plain codes, 1, 4, ... 28 as callables
    // and 2, 5, ... 29 as messages with a parameter, ten of each.
    for (int i = 1; i <= 30; ++i) {
        switch (i % 3) {
        case 0:
            ASSERT_TRUE(Messenger::post(&handler, i));
            break;
        case 1:
            ASSERT_TRUE(Messenger::post(&looper, [&log, i] { log.add(-i); }));
            break;
        default:
            // One message object serves all ten posts; only its code changes between them.
            withParameter.setWhat(i);
            ASSERT_TRUE(looper.postMessage(withParameter));
            break;
        }
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller still
    // goes on to its own checks and its stop().
    ASSERT_TRUE(eventually([&] { return log.seen().size() == 30; }));
}

TEST(CallableTest, RunsOnTheLoopersThreadInOrderWithItsMessages) {
    const std::int32_t messagesBefore = messagesInUse();
    const std::int32_t callsBefore = Callable::recordsInUse();
    std::vector<int> expected;
    for (int i = 1; i <= 30; ++i) {
        // Callables log the negated number, which gives -1, 2, 3, -4, 5, 6 and so on up to 30.
        expected.push_back(i % 3 == 1 ? -i : i);
    }
    {
        Log log;
        Looper looper;
        LoggingHandler handler(log);
        looper.addHandler(&handler);
        ASSERT_TRUE(looper.start());
        postInterleaved(looper, handler, log);
        EXPECT_EQ(log.seen(), expected);
        for (Thread* thread : log.threads) {
            EXPECT_EQ(thread, looper.getThread());
        }
        looper.stop();
        looper.removeHandler(&handler);
    }
    {
        SCOPED_TRACE("a class that overrides queueMessage()");
        Log log;
        WatchingLooper looper;
        LoggingHandler handler(log);
        looper.addHandler(&handler);
        ASSERT_TRUE(looper.start());
        postInterleaved(looper, handler, log);
        EXPECT_EQ(log.seen(), expected);
        EXPECT_EQ(looper.invokes, 10) << "every callable came through the class's queueMessage()";
        looper.stop();
        looper.removeHandler(&handler);
    }
    // Compared only after both scopes have closed, so records held by a looper, its queue or the
    // handler would show up here.
    EXPECT_EQ(Callable::recordsInUse(), callsBefore);
    EXPECT_EQ(messagesInUse(), messagesBefore);
}

// Several threads post messages and callables at once: each thread's posts arrive in its own
// order, and a callable sees what its poster wrote before posting it.
TEST(CallableTest, PostsFromManyThreadsKeepEachThreadsOrder) {
    constexpr int producers = 4;
    constexpr int perProducer = 2000;
    Looper looper;
    // Only the loop's thread touches `last` and `ordered`; `handled` is atomic because the test
    // thread polls it. The tally is declared after the looper and so is destroyed first, which is
    // why the loop is stopped and the handler removed before the test ends.
    struct Tally : quorin::application::Handler {
        bool handleMessage(Message* message) override {
            // Undoes the poster's numbering: code 4003 is producer 2, index 3.
            const int producer = message->getWhat() / perProducer;
            const int index = message->getWhat() % perProducer;
            // Starting from -1, index 0 passes, and one step back or repeat clears the flag for
            // good. Strictly rising indices below 2000, with 8000 handled in total, leave no room
            // for a lost or doubled post.
            ordered = ordered && index > last[producer];
            last[producer] = index;
            // Counted last, so a test thread that reads the full count also sees the final values
            // of `ordered` and `last`.
            ++handled;
            return true;
        }
        std::array<int, producers> last{-1, -1, -1, -1};
        bool ordered = true;
        std::atomic<int> handled{0};
    } tally;
    looper.addHandler(&tally);
    ASSERT_TRUE(looper.start());
    Watchdog watchdog([&] { return static_cast<long>(tally.handled.load()); }, 60);
    std::vector<std::thread> threads;
    for (int producer = 0; producer < producers; ++producer) {
        // The producer number is captured by value, since the loop variable changes while the
        // threads run.
        threads.emplace_back([&, producer] {
            for (int index = 0; index < perProducer; ++index) {
                const int what = producer * perProducer + index;
                // Even indices go as messages and odd ones as callables, so the two kinds
                // alternate within each thread's sequence.
                if (index % 2 == 0) {
                    ASSERT_TRUE(Messenger::post(&tally, what));
                    continue;
                }
                // Written here, read by the callable on the loop's thread.
                auto written = std::make_unique<int>(what);
                // The unique_ptr makes this lambda move-only, so posting it also needs a callable
                // to be accepted without being copied.
                ASSERT_TRUE(Messenger::post(&looper, [&tally, written = std::move(written)] {
                    // Feeds the number through the same check as a real message, so one sequence
                    // covers both kinds.
                    Message message(*written, &tally);
                    tally.handleMessage(&message);
                }));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    ASSERT_TRUE(eventually([&] { return tally.handled == producers * perProducer; }));
    looper.stop();
    EXPECT_TRUE(tally.ordered);
    looper.removeHandler(&tally);
}

// Counts the copies of itself alive, and whether one was called.
struct Probe {
    // Copies share this counter, so calls on any copy add up, and use_count() is 1 when only the
    // test's own probe remains.
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    void operator()() const { ++*calls; }
};

// A capture too large for the record: it lives on the heap, and goes the same ways.
struct LargeProbe : Probe {
    char padding[Callable::inlineSize * 2] = {};
};

// Each test of this suite runs once with the small probe and once with the large one.
template <typename P>
class RefusedCallableTest : public ::testing::Test {};
using Probes = ::testing::Types<Probe, LargeProbe>;
TYPED_TEST_SUITE(RefusedCallableTest, Probes);

TYPED_TEST(RefusedCallableTest, IsDestroyedWithoutBeingCalled) {
    const std::int32_t callsBefore = Callable::recordsInUse();
    TypeParam probe;
    Looper looper;
    EXPECT_FALSE(Messenger::post(&looper, probe)) << "no thread yet";
    ASSERT_TRUE(looper.start());
    ASSERT_TRUE(Messenger::post(&looper, probe));
    ASSERT_TRUE(eventually([&] { return probe.calls->load() == 1; }));
    looper.stop();
    EXPECT_FALSE(Messenger::post(&looper, probe)) << "stopped";
    EXPECT_FALSE(Messenger::post(static_cast<Looper*>(nullptr), probe));
    {
        Application app;
        EXPECT_FALSE(Messenger::post(&app, probe)) << "not running";
    }
    // Of the five posts only the one made while the loop ran was called; the other four had to
    // destroy their copy.
    EXPECT_EQ(probe.calls->load(), 1);
    EXPECT_EQ(probe.calls.use_count(), 1) << "every refused copy was destroyed";
    EXPECT_EQ(Callable::recordsInUse(), callsBefore);

    void (*none)() = nullptr;
    Callable empty(none);
    EXPECT_FALSE(empty);
    // The looper runs again here, so the refusal below can only come from the null function.
    ASSERT_TRUE(looper.start());
    EXPECT_FALSE(Messenger::post(&looper, none)) << "a null function is refused";
    looper.stop();
}

// A callable that throws ends the loop as a throwing handler does; those behind it are given
// back uncalled by the ending loop.
TYPED_TEST(RefusedCallableTest, ThrowingEndsTheLoopAndTheRestAreDestroyedUncalled) {
    const std::int32_t callsBefore = Callable::recordsInUse();
    TypeParam probe;
    Looper looper;
    ASSERT_TRUE(looper.start());
    std::atomic<bool> release{false};
    // Holds the loop until everything is queued behind the throw.
    ASSERT_TRUE(Messenger::post(&looper, [&release] {
        while (!release) {
            std::this_thread::yield();
        }
    }));
    ASSERT_TRUE(Messenger::post(&looper, [] { throw std::runtime_error("from a callable"); }));
    // Five queued copies and the original bring the use count to 6; it falls back to 1 only when
    // all five are destroyed.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(Messenger::post(&looper, probe));
    }
    release = true;
    ASSERT_TRUE(eventually([&] { return !looper.isRunning(); }));
    // Polled separately, so the test does not rely on the queue being emptied by the moment
    // isRunning() turns false.
    ASSERT_TRUE(eventually([&] { return probe.calls.use_count() == 1; }));
    EXPECT_EQ(probe.calls->load(), 0);
    EXPECT_FALSE(Messenger::post(&looper, probe)) << "the loop has ended";
    looper.stop();
    EXPECT_EQ(Callable::recordsInUse(), callsBefore);

    ASSERT_TRUE(looper.start()) << "starts again";
    ASSERT_TRUE(Messenger::post(&looper, probe));
    ASSERT_TRUE(eventually([&] { return probe.calls->load() == 1; }));
}

class TestApplication : public Application {
public:
    // Runs inside onStart(); left unset, the loop simply starts.
    std::function<bool()> start;
    bool onStart() override { return start ? start() : true; }
};

TEST(CallableTest, RunsInTheApplicationLoopInOrderWithItsMessages) {
    const std::int32_t callsBefore = Callable::recordsInUse();
    const std::int32_t parametersBefore = parametersInUse();
    // Log and probe are declared outside the scope because the callable left behind the quit still
    // refers to the log until the application is gone.
    Log log;
    Probe probe;
    {
        TestApplication app;
        LoggingHandler handler(log);
        app.addHandler(&handler);
        std::thread poster;
        app.start = [&] {
            // From another thread, before the loop runs, and from the loop itself.
            poster = std::thread([&] {
                for (int i = 1; i <= 10; ++i) {
                    if (i % 2 == 0) {
                        Messenger::post(&handler, i);
                    } else {
                        Messenger::post(&app, [&log, &app, &handler, i] {
                            log.add(-i);
                            // When 9 runs, 10 is already waiting, so these land behind it: 10,
                            // -11, 12, then the quit, with -13 never reached.
                            if (i == 9) {
                                Messenger::post(&app, [&log] { log.add(-11); });
                                Messenger::post(&handler, 12);
                                Messenger::post(&app, Message::Quit);
                                Messenger::post(&app, [&log] { log.add(-13); });
                            }
                        });
                    }
                }
            });
            // Joining here puts all ten posts in the queue before the loop takes its first.
            poster.join();
            return true;
        };
        Watchdog watchdog([] { return 0L; }, 60);
        EXPECT_TRUE(app.run());
        EXPECT_EQ(log.seen(), (std::vector<int>{-1, 2, -3, 4, -5, 6, -7, 8, -9, 10, -11, 12}));
        for (Thread* thread : log.threads) {
            EXPECT_EQ(thread, Thread::current());
        }
        EXPECT_FALSE(Messenger::post(&app, probe)) << "refused after the quit";
        app.removeHandler(&handler);
        // The callable behind the quit waits, and goes uncalled with the application.
    }
    // Still 12 after the application is destroyed: -13 was dropped, not run late.
    EXPECT_EQ(log.seen().size(), 12U);
    EXPECT_EQ(probe.calls.use_count(), 1);
    EXPECT_EQ(Callable::recordsInUse(), callsBefore);
    EXPECT_EQ(parametersInUse(), parametersBefore);
}

TEST(CallableTest, ThrowingLeavesTheApplicationLoopAsAThrowingHandlerDoes) {
    const std::int32_t callsBefore = Callable::recordsInUse();
    Probe probe;
    {
        TestApplication app;
        app.start = [&] {
            Messenger::post(&app, [] { throw std::runtime_error("from a callable"); });
            Messenger::post(&app, probe);
            return true;
        };
        Watchdog watchdog([] { return 0L; }, 60);
        try {
            app.run();
            ADD_FAILURE() << "run() returned";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), "from a callable");
        }
        EXPECT_EQ(probe.calls->load(), 0);
    }
    EXPECT_EQ(probe.calls.use_count(), 1) << "the one behind it went with the application";
    EXPECT_EQ(Callable::recordsInUse(), callsBefore);
}

// A copy of the message that carries a callable shares it: each delivery runs it, and the
// callable goes when the last copy does.
TEST(CallableTest, AnInvokeMessageCarriesItsCallableThroughCopies) {
    const std::int32_t callsBefore = Callable::recordsInUse();
    Probe probe;
    Callable callable(probe);
    // The message takes over the record; `callable` is still in scope at the count check below, so
    // it must hold none by then.
    Message* message = Message::newCall(callable.take(), nullptr);
    ASSERT_NE(message->getCallable(), nullptr);
    {
        Message copy(*message);
        ASSERT_EQ(copy.getCallable(), message->getCallable());
        copy.getCallable()->run();
    }
    // The copy is already gone, so this release drops the last share and destroys the probe's
    // copy.
    Message::releaseMessage(message);
    EXPECT_EQ(probe.calls->load(), 1);
    EXPECT_EQ(probe.calls.use_count(), 1);
    EXPECT_EQ(Callable::recordsInUse(), callsBefore);

    // The right code with a pointer to something else must yield no callable, or run() would be
    // called on an object that is not one.
    Message forged(Message::Invoke, nullptr);
    forged.addPointer("callable", &probe);
    EXPECT_EQ(forged.getCallable(), nullptr) << "only a posted callable's message carries one";
}

} // namespace
