#include "quorin/application/Application.h"
#include "quorin/application/Message.h"
#include "quorin/platform/NativeMessage.h"
#include "quorin/platform/ThreadQueue.h"
#include "quorin/system/Signal.h"
#include "quorin/system/Thread.h"

#include "support.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using quorin::application::Application;
using quorin::application::Message;
using quorin::application::Messenger;
using quorin::platform::ThreadQueue;
using quorin::system::Signal;
using quorin::system::Thread;
using testing_support::eventually;
using testing_support::messagesInUse;
using testing_support::Recorder;
using testing_support::Watchdog;

// An application whose start is given by the test, and which records the messages addressed
// to itself.
class TestApplication : public Application {
public:
    using Application::Application;

    bool onStart() override {
        ++starts;
        return start ? start() : true;
    }
    bool onQuit() override {
        ++quits;
        return true;
    }
    bool handleMessage(Message* message) override {
        own.push_back(message->getWhat());
        if (message->findParameter("source") != nullptr) {
            sources.push_back(message->findParameter("source")->getPointer());
        }
        return true;
    }

    std::function<bool()> start;
    int starts = 0;
    int quits = 0;
    std::vector<std::int32_t> own;
    std::vector<void*> sources;
};

// Runs `app` on this (the main) thread with a watchdog, so a loop that never ends fails.
bool runGuarded(TestApplication& app, int seconds = 60) {
    Watchdog watchdog([] { return 0L; }, seconds);
    return app.run();
}

TEST(ApplicationTest, IsTheCurrentApplicationWhileItLives) {
    EXPECT_EQ(Application::current(), nullptr);
    {
        TestApplication app;
        EXPECT_EQ(Application::current(), &app);
        EXPECT_EQ(app.getClassPath(), "Object:Handler:Messenger:Application");
        EXPECT_FALSE(app.isLooper());
    }
    EXPECT_EQ(Application::current(), nullptr);
}

// What onStart() starts may post at once (a window closed as soon as it is shown): those posts
// wait for the loop instead of being dropped.
TEST(ApplicationTest, PostsAreRefusedUntilRunAndFromOnStartOnHandledOnTheMainThread) {
    TestApplication app;
    Recorder handler;
    app.addHandler(&handler);
    EXPECT_FALSE(Messenger::post(&handler, 1));
    std::thread poster;
    app.start = [&] {
        EXPECT_TRUE(Messenger::post(&handler, 2));
        poster = std::thread([&] {
            Messenger::post(&handler, 3);
            Messenger::post(&app, Message::Quit);
        });
        poster.join(); // the quit is queued before onStart() returns
        return true;
    };
    EXPECT_TRUE(runGuarded(app));
    EXPECT_EQ(app.starts, 1);
    EXPECT_EQ(app.quits, 1);
    EXPECT_EQ(handler.seen(), (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(handler.threads[0], Thread::current());
    EXPECT_EQ(app.getThread(), Thread::current());
    EXPECT_TRUE(app.own.empty()); // the quit message goes to no handler
}

TEST(ApplicationTest, AFailedStartEndsRunAtOnce) {
    TestApplication app;
    app.start = [] { return false; };
    EXPECT_FALSE(app.run());
    EXPECT_EQ(app.quits, 0);
    EXPECT_EQ(app.getThread(), nullptr);
    EXPECT_FALSE(Messenger::post(&app, 1)) << "refused again after a failed start";
}

// A quit asked for because the program cannot go on ends the loop as the quit message does,
// but run() answers false; the next run() starts afresh.
TEST(ApplicationTest, QuitWithFailureEndsRunWithFalse) {
    TestApplication app;
    app.start = [&] { return app.quitWithFailure(); };
    EXPECT_FALSE(runGuarded(app));
    EXPECT_EQ(app.quits, 1);
    app.start = [&] { return Messenger::post(&app, Message::Quit); };
    EXPECT_TRUE(runGuarded(app));
    EXPECT_EQ(app.quits, 2);
}

// W blocks the loop while a helper posts X, A and B; X then blocks while the helper sends C.
// C overtakes A and B whether they still wait in the queue or the loop has taken them already.
TEST(ApplicationTest, AnUrgentSendOvertakesNormalPostsThatWait) {
    TestApplication app;
    Recorder handler;
    app.addHandler(&handler);
    Signal wReleased, xStarted, cSent;
    handler.onMessage = [&](Message* m) {
        if (m->getWhat() == 'W') {
            wReleased.wait();
        } else if (m->getWhat() == 'X') {
            xStarted.set();
            cSent.wait();
        } else if (m->getWhat() == 'B') {
            Messenger::post(&handler, 'D');
            Messenger::send(&handler, 'E'); // on the loop's thread: runs at once
        } else if (m->getWhat() == 'D') {
            Messenger::post(&app, Message::Quit);
        }
    };
    std::thread helper;
    app.start = [&] {
        helper = std::thread([&] {
            while (app.getThread() == nullptr) {
                std::this_thread::yield();
            }
            Messenger::post(&handler, 'W');
            Messenger::post(&handler, 'X');
            Messenger::post(&handler, 'A');
            Messenger::post(&handler, 'B');
            wReleased.set();
            xStarted.wait();
            Messenger::post(&handler, 'F');
            Messenger::send(&handler, 'C');
            cSent.set();
        });
        return true;
    };
    EXPECT_TRUE(runGuarded(app));
    helper.join();
    EXPECT_EQ(handler.seen(), (std::vector<std::int32_t>{'W', 'X', 'C', 'A', 'B', 'E', 'F', 'D'}));
}

// A long queue is taken in parts; an urgent send still overtakes every part that waits, and
// the normal posts keep their order across the parts.
TEST(ApplicationTest, AnUrgentSendOvertakesALongQueue) {
    constexpr int posts = 1000;
    TestApplication app;
    Recorder handler;
    app.addHandler(&handler);
    Signal wReleased, xStarted, cSent;
    handler.onMessage = [&](Message* m) {
        if (m->getWhat() == -1) {
            wReleased.wait();
        } else if (m->getWhat() == -2) {
            xStarted.set();
            cSent.wait();
        } else if (m->getWhat() == posts - 1) {
            Messenger::post(&app, Message::Quit);
        }
    };
    std::thread helper;
    app.start = [&] {
        helper = std::thread([&] {
            while (app.getThread() == nullptr) {
                std::this_thread::yield();
            }
            Messenger::post(&handler, -1);
            Messenger::post(&handler, -2);
            for (int i = 0; i < posts; ++i) {
                Messenger::post(&handler, i);
            }
            wReleased.set();
            xStarted.wait();
            Messenger::send(&handler, -3);
            cSent.set();
        });
        return true;
    };
    EXPECT_TRUE(runGuarded(app));
    helper.join();
    std::vector<std::int32_t> expected{-1, -2, -3};
    for (int i = 0; i < posts; ++i) {
        expected.push_back(i);
    }
    EXPECT_EQ(handler.seen(), expected);
}

TEST(ApplicationTest, UrgentSendsQueuedTogetherComeLastFirstAheadOfPosts) {
    TestApplication app;
    Recorder handler;
    app.addHandler(&handler);
    Signal released;
    handler.onMessage = [&](Message* m) {
        if (m->getWhat() == 'W') {
            released.wait();
        }
        if (m->getWhat() == 'A') {
            Messenger::post(&app, Message::Quit);
        }
    };
    std::thread helper;
    app.start = [&] {
        helper = std::thread([&] {
            while (app.getThread() == nullptr) {
                std::this_thread::yield();
            }
            Messenger::post(&handler, 'W');
            // Wait until the loop is inside W, so everything below meets a busy loop.
            while (handler.seen().empty()) {
                std::this_thread::yield();
            }
            Messenger::post(&handler, 'A');
            Messenger::send(&handler, 'C');
            Messenger::send(&handler, 'D');
            released.set();
        });
        return true;
    };
    EXPECT_TRUE(runGuarded(app));
    helper.join();
    // Each urgent message goes in front of everything waiting when it arrives.
    EXPECT_EQ(handler.seen(), (std::vector<std::int32_t>{'W', 'D', 'C', 'A'}));
}

TEST(ApplicationTest, OnlyAQuitForTheApplicationItselfEndsTheLoop) {
    TestApplication app;
    Recorder handler;
    app.addHandler(&handler);
    handler.onMessage = [&](Message* m) {
        if (m->getWhat() == Message::Quit) {
            Messenger::post(&app, 'z'); // the application's own handleMessage
            Messenger::post(&app, Message::Quit);
        }
    };
    std::thread helper;
    app.start = [&] {
        helper = std::thread([&] {
            while (app.getThread() == nullptr) {
                std::this_thread::yield();
            }
            Messenger::post(&handler, Message::Quit);
        });
        return true;
    };
    EXPECT_TRUE(runGuarded(app));
    helper.join();
    EXPECT_EQ(handler.seen(), std::vector<std::int32_t>{Message::Quit});
    EXPECT_EQ(app.own, std::vector<std::int32_t>{'z'});
    EXPECT_EQ(app.quits, 1);
}

TEST(ApplicationTest, MessagesBehindTheQuitStayQueuedAndGoBackWithTheApplication) {
    const std::int32_t before = messagesInUse();
    const std::int32_t parametersBefore = testing_support::parametersInUse();
    {
        TestApplication app;
        Recorder handler;
        app.addHandler(&handler);
        handler.onMessage = [&](Message* m) {
            if (m->getWhat() == 1) {
                Messenger::post(&app, Message::Quit);
                Messenger::post(&handler, 2);
                Message withParameters(3, &handler);
                withParameters.addPointer("source", &handler);
                app.postMessage(withParameters);
                Messenger::send(&handler, 4); // on the loop thread: handled at once
            }
        };
        std::thread helper;
        app.start = [&] {
            helper = std::thread([&] {
                while (app.getThread() == nullptr) {
                    std::this_thread::yield();
                }
                Messenger::post(&handler, 1);
            });
            return true;
        };
        EXPECT_TRUE(runGuarded(app));
        helper.join();
        EXPECT_EQ(handler.seen(), (std::vector<std::int32_t>{1, 4}));
        // 2 waits as its code alone and 3 as its record; the quit message went back.
        EXPECT_EQ(messagesInUse(), before + 1);
        EXPECT_EQ(testing_support::parametersInUse(), parametersBefore + 1);
    }
    EXPECT_EQ(messagesInUse(), before);
    EXPECT_EQ(testing_support::parametersInUse(), parametersBefore);
}

// A failed start refuses posts again, and what was posted while onStart() ran goes back at
// once: without a thread, no removal of a handler could reach it any more.
TEST(ApplicationTest, AFailedStartGivesBackWhatWasPostedMeanwhile) {
    const std::int32_t before = messagesInUse();
    const std::int32_t parametersBefore = testing_support::parametersInUse();
    TestApplication app;
    Recorder handler;
    app.addHandler(&handler);
    app.start = [&] {
        EXPECT_TRUE(Messenger::post(&handler, 1));
        Message withParameter(2, &handler);
        withParameter.addPointer("source", &handler);
        EXPECT_TRUE(app.postMessage(withParameter));
        return false;
    };
    EXPECT_FALSE(app.run());
    EXPECT_EQ(messagesInUse(), before);
    EXPECT_EQ(testing_support::parametersInUse(), parametersBefore);
    app.start = [&] { return Messenger::post(&app, Message::Quit); };
    EXPECT_TRUE(runGuarded(app));
    EXPECT_TRUE(handler.seen().empty());
}

// A handler that throws leaves run() as the quit message does, with its exception: posts are
// refused from then on, and what waits behind it is delivered by the next run(), first.
TEST(ApplicationTest, AThrowingHandlerEndsRunAndWhatWaitsBehindItComesNextRun) {
    const std::int32_t before = messagesInUse();
    {
        TestApplication app;
        Recorder handler;
        app.addHandler(&handler);
        handler.onMessage = [](Message* m) {
            if (m->getWhat() == 1) {
                throw std::runtime_error("from a handler");
            }
        };
        app.start = [&] {
            Messenger::post(&handler, 1);
            Messenger::post(&handler, 2);
            Message withParameter(3, &handler);
            withParameter.addPointer("source", &handler);
            app.postMessage(withParameter);
            return true;
        };
        EXPECT_THROW(runGuarded(app), std::runtime_error);
        EXPECT_FALSE(Messenger::post(&handler, 4)) << "no loop takes it";
        EXPECT_EQ(handler.seen(), std::vector<std::int32_t>{1});
        app.start = [&] {
            Messenger::post(&handler, 5);
            return Messenger::post(&app, Message::Quit);
        };
        EXPECT_TRUE(runGuarded(app));
        EXPECT_EQ(handler.seen(), (std::vector<std::int32_t>{1, 2, 3, 5}));
    }
    EXPECT_EQ(messagesInUse(), before);
}

// Two applications run one after the other on one thread, the first with messages left behind
// its quit: the second never sees them, and the first's next run() does.
TEST(ApplicationTest, ApplicationsOnOneThreadKeepTheirOwnMessages) {
    TestApplication first;
    Recorder firstHandler;
    first.addHandler(&firstHandler);
    first.start = [&] {
        Messenger::post(&first, Message::Quit);
        Messenger::post(&firstHandler, 1);
        Messenger::post(&first, [&firstHandler] { firstHandler.codes.push_back(2); });
        return true;
    };
    EXPECT_TRUE(runGuarded(first));
    {
        TestApplication second;
        Recorder secondHandler;
        second.addHandler(&secondHandler);
        second.start = [&] {
            Messenger::post(&secondHandler, 3);
            return Messenger::post(&second, Message::Quit);
        };
        EXPECT_TRUE(runGuarded(second));
        EXPECT_EQ(secondHandler.seen(), std::vector<std::int32_t>{3});
    }
    EXPECT_TRUE(firstHandler.seen().empty());
    first.start = [&] { return Messenger::post(&first, Message::Quit); };
    EXPECT_TRUE(runGuarded(first));
    EXPECT_EQ(firstHandler.seen(), (std::vector<std::int32_t>{1, 2}));
}

// The loop is its thread's message loop: thread messages that the framework did not post there
// (any code, any words, the system's quit too) reach no handler, free nothing and end nothing.
TEST(ApplicationTest, RawThreadMessagesToTheLoopsThreadAreDropped) {
    const std::int32_t before = messagesInUse();
    TestApplication app;
    Recorder member;
    Recorder stranger; // belongs to no messenger
    app.addHandler(&member);
    Message notQueued(9, &stranger); // never given to the framework
    std::thread helper;
    app.start = [&] {
        helper = std::thread([&] {
            const std::uint32_t id = app.getThread()->getId();
            const std::uintptr_t words[] = {0x10, reinterpret_cast<std::uintptr_t>(&member),
                                            reinterpret_cast<std::uintptr_t>(&stranger),
                                            reinterpret_cast<std::uintptr_t>(&notQueued)};
            constexpr std::uint32_t User = quorin::platform::message::User;
            for (std::uint32_t code = User + 100; code <= User + 120; ++code) {
                for (const std::uintptr_t word : words) {
                    EXPECT_TRUE(ThreadQueue::postThread(id, code, word, 7));
                }
            }
            EXPECT_TRUE(ThreadQueue::postThread(id, quorin::platform::message::Quit, 0, 0));
            Messenger::post(&member, 1);
            Messenger::post(&app, Message::Quit);
        });
        return true;
    };
    EXPECT_TRUE(runGuarded(app));
    helper.join();
    EXPECT_EQ(member.seen(), std::vector<std::int32_t>{1});
    EXPECT_EQ(stranger.count, 0);
    EXPECT_EQ(app.quits, 1);
    EXPECT_EQ(messagesInUse(), before);
}

TEST(ApplicationTest, PostMessageWithoutTargetReachesTheApplicationItself) {
    TestApplication app;
    int marker = 0;
    std::thread helper;
    app.start = [&] {
        helper = std::thread([&] {
            while (app.getThread() == nullptr) {
                std::this_thread::yield();
            }
            Message prepared(11);
            prepared.addPointer("source", &marker);
            app.postMessage(prepared);
            app.postMessage(prepared); // unchanged by the first post
            Messenger::post(&app, Message::Quit);
        });
        return true;
    };
    EXPECT_TRUE(runGuarded(app));
    helper.join();
    EXPECT_EQ(app.own, (std::vector<std::int32_t>{11, 11}));
    EXPECT_EQ(app.sources, (std::vector<void*>{&marker, &marker}));
}

// The arguments are copies: the caller's argv may change or go once the application is made.
TEST(ApplicationTest, KeepsACopyOfTheProgramsArguments) {
    std::vector<std::string> texts = {"program", "--check", "", "two words"};
    std::vector<char*> argv;
    for (std::string& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    TestApplication app(static_cast<int>(texts.size()), argv.data());
    for (std::string& text : texts) {
        text.assign(text.size(), '#');
    }
    EXPECT_EQ(app.getArgumentCount(), 4);
    EXPECT_EQ(app.getArgument(0), "program");
    EXPECT_EQ(app.getArgument(1), "--check");
    EXPECT_EQ(app.getArgument(2), "");
    EXPECT_EQ(app.getArgument(3), "two words");
    EXPECT_EQ(app.getArgument(4), "");
    EXPECT_EQ(app.getArgument(-1), "");

    // Still an application like any other: current, and it runs.
    EXPECT_EQ(Application::current(), &app);
    app.start = [&app] { return Messenger::post(&app, Message::Quit); };
    EXPECT_TRUE(runGuarded(app));

    const char* const withNull[] = {"program", nullptr, "after"};
    const struct {
        int argc;
        const char* const* argv;
        int count;
    } cases[] = {{0, withNull, 0}, {-1, withNull, 0}, {2, nullptr, 0}, {3, withNull, 3}};
    for (const auto& c : cases) {
        const TestApplication other(c.argc, c.argv);
        EXPECT_EQ(other.getArgumentCount(), c.count);
    }
    const TestApplication nulls(3, withNull);
    EXPECT_EQ(nulls.getArgument(1), std::string_view());
    EXPECT_EQ(nulls.getArgument(2), "after");

    const TestApplication plain;
    EXPECT_EQ(plain.getArgumentCount(), 0);
}

} // namespace
