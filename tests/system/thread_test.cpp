#include "quorin/object/Exception.h"
#include "quorin/system/Signal.h"
#include "quorin/system/Thread.h"
#include "quorin/system/Ticker.h"
#include "tests/support/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using quorin::system::Signal;
using quorin::system::Thread;

using quorin::testing::eventually;

// A body that reports what it saw and can be held inside run() until released.
class GateThread : public Thread {
public:
    explicit GateThread(std::atomic<int>* destroyed = nullptr, Signal* externalGate = nullptr)
        : opener(externalGate != nullptr ? externalGate : &gate), destroyed(destroyed) {}
    ~GateThread() override {
        if (destroyed != nullptr) {
            ++*destroyed;
        }
    }

    bool run() override {
        ranOn = Thread::current();
        started = true;
        opener->wait();
        ++runs;
        if (throwKind == 1) {
            throw quorin::object::Exception("from run");
        }
        if (throwKind == 2) {
            throw 42;
        }
        return true;
    }

    Signal gate;
    Signal* opener;
    std::atomic<bool> started{false};
    std::atomic<int> runs{0};
    std::atomic<Thread*> ranOn{nullptr};
    int throwKind = 0;

private:
    std::atomic<int>* destroyed;
};

TEST(ThreadTest, StartWaitReturnsOnceRunHasBegun) {
    GateThread thread;
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(thread.getId(), 0u);
    ASSERT_TRUE(thread.start(true));
    EXPECT_TRUE(thread.isRunning()); // the body has begun; run() may not have yet
    ASSERT_TRUE(eventually([&] { return thread.started.load(); }));
    EXPECT_NE(thread.getId(), 0u);
    EXPECT_EQ(thread.getCount(), 3); // creator, running body, registry

    EXPECT_TRUE(thread.start(true)); // already started: nothing happens
    EXPECT_EQ(thread.getCount(), 3);

    // Held at the gate, the body cannot end before join() has looked at it.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        thread.gate.set();
    });
    EXPECT_TRUE(thread.join());
    opener.join();
    EXPECT_EQ(thread.runs, 1);
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(thread.getId(), 0u);
    EXPECT_EQ(thread.getCount(), 1);
    EXPECT_EQ(thread.ranOn.load(), &thread);
    EXPECT_FALSE(thread.join()); // ended: nothing to wait for
}

TEST(ThreadTest, StartWithoutWaitingStillRuns) {
    GateThread thread;
    thread.gate.set();
    ASSERT_TRUE(thread.start(false));
    thread.join(); // waits, or finds the body entirely done
    EXPECT_EQ(thread.runs, 1);
    EXPECT_EQ(thread.getCount(), 1);
}

TEST(ThreadTest, JoinRefusesANeverStartedThreadAndTheThreadItself) {
    GateThread never;
    EXPECT_FALSE(never.join());

    class SelfJoin : public Thread {
    public:
        bool run() override {
            answer = join() ? 1 : 0;
            return true;
        }
        std::atomic<int> answer{-1};
    } self;
    self.start(true);
    ASSERT_TRUE(eventually([&] { return self.answer != -1; }));
    EXPECT_EQ(self.answer, 0);
    self.join();
}

// Runs `join` on a framework thread and on a thread the framework did not start, and answers
// what each join answered. A join that does not answer within the bound has blocked for good,
// and cannot be taken back: the process ends.
template <typename Join>
std::vector<int> joinAnswers(Join join) {
    class Joiner : public Thread {
    public:
        explicit Joiner(Join& join) : join(join) {}
        bool run() override {
            answer = join() ? 1 : 0;
            return true;
        }
        Join& join;
        std::atomic<int> answer{-1};
    } framework(join);
    std::atomic<int> outsider{-1};
    framework.start(false);
    std::thread foreign([&] { outsider = join() ? 1 : 0; });
    if (!eventually([&] { return framework.answer != -1 && outsider != -1; })) {
        std::fprintf(stderr, "join() waits for a thread the framework did not start\n");
        std::abort();
    }
    framework.join();
    foreign.join();
    return {framework.answer, outsider.load()};
}

// A thread the framework did not start ends when its starter lets it, so join() cannot wait
// for it: a worker joining the main thread while the main thread waits for that worker would
// never end.
TEST(ThreadTest, JoinAnswersFalseAtOnceForAnAdoptedThread) {
    Signal gate;
    std::atomic<Thread*> foreign{nullptr};
    std::thread adopted([&] {
        foreign = Thread::current();
        gate.wait(); // alive until the joins have answered
    });
    ASSERT_TRUE(eventually([&] { return foreign.load() != nullptr; }));
    for (Thread* joined : {Thread::mainThread(), foreign.load()}) {
        SCOPED_TRACE(joined == Thread::mainThread() ? "the main thread" : "a foreign thread");
        EXPECT_EQ(joinAnswers([joined] { return joined->join(); }), (std::vector<int>{0, 0}));
    }
    gate.set();
    adopted.join();
}

TEST(ThreadTest, AnExceptionFromRunEndsTheThreadNormally) {
    for (int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        GateThread thread;
        thread.throwKind = kind;
        thread.start(true);
        thread.gate.set();
        thread.join();
        EXPECT_EQ(thread.runs, 1);
        EXPECT_FALSE(thread.isRunning());
        EXPECT_FALSE(thread.isLinked()); // left the registry
        EXPECT_EQ(thread.getCount(), 1);
    }
}

TEST(ThreadTest, AnEndedThreadCanStartAgain) {
    GateThread thread;
    thread.gate.set();
    for (int round = 1; round <= 3; ++round) {
        ASSERT_TRUE(thread.start(true));
        // The body may be over before join() looks; either way it is entirely done after.
        thread.join();
        EXPECT_EQ(thread.runs, round);
        EXPECT_EQ(thread.getCount(), 1);
        EXPECT_FALSE(thread.isRunning());
    }
}

TEST(ThreadTest, ABodyWhoseCreatorLetGoDestroysItsObject) {
    std::atomic<int> destroyed{0};
    Signal gate; // outside the object, which is gone as soon as the body ends
    auto* thread = new GateThread(&destroyed, &gate);
    thread->start(true);
    thread->release(); // the running body and the registry keep it alive
    EXPECT_EQ(destroyed, 0);
    gate.set();
    EXPECT_TRUE(eventually([&] { return destroyed == 1; }));
}

// The body's last release destroys the object on its own thread. A destructor that waits
// for another thread to end (a ticker or looper the object owns) must not do so while the
// thread machinery is locked: that thread's own end, and every new thread, would wait for it.
TEST(ThreadTest, AnObjectDestroyedByItsBodyMayWaitForAnotherThreadsEnd) {
    class Owner : public GateThread {
    public:
        Owner(std::atomic<int>* destroyed, Signal* gate) : GateThread(destroyed, gate) {}
        ~Owner() override {
            ticker.stop();
            // A thread started now must find out who it is, too.
            std::thread([this] { fresh = Thread::current() != nullptr; }).join();
        }
        bool run() override {
            ticker.setPeriod(1);
            ticker.start();
            return GateThread::run();
        }
        quorin::system::Ticker ticker;
        bool fresh = false;
    };
    std::atomic<int> destroyed{0};
    Signal gate;
    auto* owner = new Owner(&destroyed, &gate);
    owner->start(true);
    owner->release(); // the body's reference is the last one now
    gate.set();
    if (!eventually([&] { return destroyed == 1; })) {
        std::fputs("the thread destroyed by its own body never finished its destructor\n", stderr);
        std::_Exit(1);
    }
}

TEST(ThreadTest, ForeignThreadsAreAdoptedOnce) {
    Thread* first = nullptr;
    Thread* second = nullptr;
    std::thread foreign([&] {
        first = Thread::current();
        second = Thread::current();
    });
    foreign.join();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, Thread::current());
    EXPECT_FALSE(first->isRunning()); // an adopted thread's running signal stays clear
    EXPECT_EQ(first->getCount(), 2);  // its adoption and the registry
}

TEST(ThreadTest, TheCurrentThreadOfAFrameworkThreadIsItsObject) {
    GateThread thread;
    thread.start(true);
    ASSERT_TRUE(eventually([&] { return thread.ranOn.load() != nullptr; }));
    EXPECT_EQ(thread.ranOn.load(), &thread);
    thread.gate.set();
    thread.join();
}

TEST(ThreadTest, ClassPath) {
    Thread thread;
    EXPECT_STREQ(thread.getClassPath().getText(), "Object:Thread");
}

} // namespace
