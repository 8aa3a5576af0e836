// The window layer's own contract: handles, sinks, the queue, painting, geometry and calls from
// other threads, on a real X server.

#include "tests/platform/Recorder.h"

#include "quorin/platform/ErrorSink.h"
#include "quorin/platform/Kernel.h"
#include "quorin/platform/Platform.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace quorin::testing {
namespace {

namespace msg = platform::message;
using platform::display;

void countCall(void* context) {
    ++*static_cast<std::atomic<int>*>(context);
}

TEST_F(DisplayTest, CreationGivesCreatedMovedResizedAndAMissMeansDestroyed) {
    RecordingSink* events = sink();
    platform::NativeWindow* window = topLevel(100, 80, false, events);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(events->window, window) << "created() names the handle createWindow answers";
    std::vector<Recorded> seen = recorder.of(window);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].kind, Recorded::Created);
    EXPECT_EQ(seen[1].kind, Recorded::Moved);
    // A Wayland client is never told where its top-level windows are: their origin is (0, 0)
    // and the position asked for is the compositor's to ignore.
    const int origin = std::strcmp(platform::backendName(), "wayland") == 0 ? 0 : 40;
    EXPECT_EQ(seen[1].x, origin);
    EXPECT_EQ(seen[1].y, origin);
    EXPECT_EQ(seen[2].kind, Recorded::Resized);
    EXPECT_EQ(seen[2].x, 100);
    EXPECT_EQ(seen[2].y, 80);
    EXPECT_FALSE(display().isVisible(window));

    platform::NativeWindow* inner = child(window, 1, 2, 30, 20);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(display().getParent(inner), window);
    EXPECT_EQ(display().getWindowThreadId(window), platform::kernel().currentThreadId());
    platform::WindowRect client;
    ASSERT_TRUE(display().getClientRect(inner, client));
    EXPECT_EQ(client, (platform::WindowRect{0, 0, 30, 20}));

    ASSERT_TRUE(display().destroyWindow(window));
    made.clear();
    std::vector<Recorded> destroyed;
    for (const Recorded& each : recorder.all()) {
        if (each.kind == Recorded::Destroyed) {
            destroyed.push_back(each);
        }
    }
    ASSERT_EQ(destroyed.size(), 2u);
    EXPECT_EQ(destroyed[0].window, window) << "the parent first";
    EXPECT_EQ(destroyed[1].window, inner);
    std::atomic<int> calls{0};
    for (platform::NativeWindow* gone : {window, inner}) {
        EXPECT_FALSE(display().isWindow(gone));
        EXPECT_FALSE(display().destroyWindow(gone));
        EXPECT_FALSE(display().invalidate(gone, nullptr));
        EXPECT_FALSE(display().update(gone));
        EXPECT_FALSE(display().runOnOwner(gone, &countCall, &calls));
        EXPECT_FALSE(display().setGeometry(gone, 0, 0, 10, 10, true, true));
        EXPECT_FALSE(display().setTitle(gone, "x"));
        EXPECT_EQ(display().getSystemId(gone), 0u);
        EXPECT_EQ(display().getWindowThreadId(gone), 0u);
    }
    EXPECT_EQ(calls.load(), 0);

    // Handles are never handed out again, and a window needs a sink.
    platform::NativeWindow* next = topLevel(10, 10, false);
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, window);
    EXPECT_NE(next, inner);
    platform::WindowOptions options;
    options.width = 10;
    options.height = 10;
    EXPECT_EQ(display().createWindow(options, nullptr), nullptr);
}

// A parent must be the calling thread's: the child's events would come to another connection.
// What a window's thread offers as the clipboard and as the selection, it reads back whole,
// each apart from the other; a new offer replaces the old. (No NUL inside: the Win32
// clipboard's text ends at the first.)
TEST_F(DisplayTest, ClipboardTextComesBackWholeAndEachSelectionApart) {
    if (std::string(platform::backendName()) == "wayland") {
        GTEST_SKIP() << "the Wayland backend has no clipboard yet";
    }
    ASSERT_NE(topLevel(), nullptr);
    platform::Display& display = platform::display();
    const std::string first("caf\xC3\xA9 \xE2\x86\x92 tail");
    ASSERT_TRUE(
        display.setClipboardText(platform::Selection::Clipboard, first.data(), first.size()));
    std::string read;
    ASSERT_TRUE(display.getClipboardText(platform::Selection::Clipboard, read));
    EXPECT_EQ(read, first);
    if (display.setClipboardText(platform::Selection::Primary, "other", 5)) {
        ASSERT_TRUE(display.getClipboardText(platform::Selection::Primary, read));
        EXPECT_EQ(read, "other");
        ASSERT_TRUE(display.getClipboardText(platform::Selection::Clipboard, read));
        EXPECT_EQ(read, first);
    }
    ASSERT_TRUE(display.setClipboardText(platform::Selection::Clipboard, "new", 3));
    ASSERT_TRUE(display.getClipboardText(platform::Selection::Clipboard, read));
    EXPECT_EQ(read, "new");
}

TEST_F(DisplayTest, AChildOfAnotherThreadsWindowIsRefused) {
    platform::NativeWindow* window = topLevel(100, 80, false);
    ASSERT_NE(window, nullptr);
    platform::NativeWindow* foreign = window;
    std::thread other([&] {
        RecordingSink events;
        platform::WindowOptions options;
        options.parent = window;
        options.width = 10;
        options.height = 10;
        foreign = display().createWindow(options, &events);
    });
    other.join();
    EXPECT_EQ(foreign, nullptr);
}

// runOnOwner runs the task on the owner and waits for it; at once on the owner itself. Two
// owners that call each other from inside such a task do not wait for each other for ever.
TEST_F(DisplayTest, RunOnOwnerRunsTheTaskOnTheOwnerWhileTheCallerWaits) {
    platform::NativeWindow* window = topLevel(100, 80, false);
    ASSERT_NE(window, nullptr);
    std::atomic<int> calls{0};
    ASSERT_TRUE(display().runOnOwner(window, &countCall, &calls));
    EXPECT_EQ(calls.load(), 1) << "the owner runs it at once";

    struct Call {
        std::uint32_t ranOn = 0;
        platform::NativeWindow* back = nullptr;
        std::uint32_t backRanOn = 0;
    } call;
    std::atomic<bool> otherReady{false};
    std::atomic<bool> done{false};
    platform::NativeWindow* otherWindow = nullptr;
    std::uint32_t otherThread = 0;
    std::thread other([&] {
        RecordingSink events;
        platform::WindowOptions options;
        options.width = 10;
        options.height = 10;
        options.visible = false;
        otherWindow = display().createWindow(options, &events);
        otherThread = platform::kernel().currentThreadId();
        otherReady = true;
        // Calls the test's window, whose task calls back into this thread's window.
        call.back = otherWindow;
        display().runOnOwner(
            window,
            [](void* context) {
                auto* self = static_cast<Call*>(context);
                self->ranOn = platform::kernel().currentThreadId();
                display().runOnOwner(
                    self->back,
                    [](void* inner) {
                        static_cast<Call*>(inner)->backRanOn = platform::kernel().currentThreadId();
                    },
                    self);
            },
            &call);
        done = true;
        display().destroyWindow(otherWindow);
    });
    ASSERT_TRUE(pumpUntil([&] { return done.load(); }));
    other.join();
    EXPECT_EQ(call.ranOn, platform::kernel().currentThreadId());
    EXPECT_EQ(call.backRanOn, otherThread);
}

TEST_F(DisplayTest, ExposedComesOnlyWhenTheQueueHoldsNothingElse) {
    platform::NativeWindow* window = topLevel(100, 80);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(shownAndActive(window));
    recorder.clear();
    const platform::WindowRect part{10, 10, 20, 30};
    EXPECT_TRUE(display().invalidate(window, &part));
    const std::uint32_t self = platform::kernel().currentThreadId();
    for (std::uint32_t i = 0; i < 3; ++i) {
        platform::ThreadQueue::postThread(self, msg::User + 10 + i, 0, 0);
    }
    platform::ThreadQueue& queue = platform::ThreadQueue::current();
    ASSERT_TRUE(eventually([&] {
        platform::NativeMessage message;
        while (queue.peek(message, true)) {
            if (message.window == nullptr) {
                Recorded taken;
                taken.kind = Recorded::ThreadMessage;
                taken.code = message.code;
                recorder.add(taken);
            }
            queue.dispatch(message);
        }
        return recorder.count(window, Recorded::Exposed) == 1;
    }));
    std::vector<Recorded> seen = recorder.all();
    ASSERT_EQ(seen.size(), 4u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(seen[i].kind, Recorded::ThreadMessage);
        EXPECT_EQ(seen[i].code, msg::User + 10 + i);
    }
    EXPECT_EQ(seen[3].kind, Recorded::Exposed);
    EXPECT_EQ(seen[3].area, part);
    // The region was emptied before the call: nothing is left to paint.
    EXPECT_TRUE(display().update(window));
    EXPECT_EQ(recorder.count(window, Recorded::Exposed), 1);
}

// The update region is one rectangle around all that was invalidated, inside the client area;
// update() paints it at once, and only once.
TEST_F(DisplayTest, TheUpdateRegionIsKeptAsItsBoundingBox) {
    platform::NativeWindow* window = topLevel(200, 150);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(shownAndActive(window));
    ASSERT_TRUE(display().update(window));
    recorder.clear();
    const platform::WindowRect first{10, 10, 20, 20};
    const platform::WindowRect second{100, 80, 120, 90};
    ASSERT_TRUE(display().invalidate(window, &first));
    ASSERT_TRUE(display().invalidate(window, &second));
    ASSERT_TRUE(display().update(window));
    std::vector<Recorded> painted = recorder.of(window, Recorded::Exposed);
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0].area, (platform::WindowRect{10, 10, 120, 90}));
    ASSERT_TRUE(display().update(window));
    EXPECT_EQ(recorder.count(window, Recorded::Exposed), 1);

    const platform::WindowRect beyond{150, 100, 400, 300};
    ASSERT_TRUE(display().invalidate(window, &beyond));
    ASSERT_TRUE(display().update(window));
    painted = recorder.of(window, Recorded::Exposed);
    ASSERT_EQ(painted.size(), 2u);
    EXPECT_EQ(painted[1].area, (platform::WindowRect{150, 100, 200, 150})) << "clipped";
    const platform::WindowRect outside{300, 300, 400, 400};
    ASSERT_TRUE(display().invalidate(window, &outside));
    ASSERT_TRUE(display().update(window));
    EXPECT_EQ(recorder.count(window, Recorded::Exposed), 2);
}

TEST_F(DisplayTest, InvalidateFromAnotherThreadWakesTheOwner) {
    platform::NativeWindow* window = topLevel(100, 80);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(shownAndActive(window));
    ASSERT_TRUE(display().update(window));
    recorder.clear();
    std::thread other([&] { display().invalidate(window, nullptr); });
    other.join();
    // The owner sleeps in get() until the wake-up; the paint then comes by itself, behind
    // whatever the window system may still have had to say.
    platform::ThreadQueue& queue = platform::ThreadQueue::current();
    platform::NativeMessage message;
    while (recorder.count(window, Recorded::Exposed) == 0) {
        ASSERT_TRUE(queue.get(message));
        queue.dispatch(message);
    }
    std::vector<Recorded> painted = recorder.of(window, Recorded::Exposed);
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0].area, (platform::WindowRect{0, 0, 100, 80}));
    EXPECT_EQ(painted[0].threadId, platform::kernel().currentThreadId());
}

// Counts the close requests of its window.
struct CloseCounter final : RecordingSink {
    void closeRequested() override { ++closes; }
    std::atomic<int> closes{0};
};

// Events that come one at a time, each right after the owner has served the one before, find
// it on its way back to sleep on its connection, again and again. An event the backend has read
// from the connection but not yet queued would wait there for the next one, and the last one
// for ever. Several owners at once, each sent to by a connection of its own, so the moment is
// met often.
TEST_F(DisplayTest, EveryEventReachesAnOwnerThatSleepsBetweenThem) {
    constexpr int owners = 4;
    constexpr int requests = 1500;
    struct Owner {
        CloseCounter events;
        std::atomic<std::uintptr_t> xid{0};
        std::atomic<std::uint32_t> threadId{0};
        std::atomic<bool> sent{false};
        std::thread thread;
    };
    Owner all[owners];
    for (Owner& owner : all) {
        owner.thread = std::thread([&owner] {
            platform::WindowOptions options;
            options.className = "quorin::test::close-counter";
            options.title = "owner";
            options.width = 40;
            options.height = 40;
            options.visible = false;
            platform::NativeWindow* window = display().createWindow(options, &owner.events);
            platform::ThreadQueue& queue = platform::ThreadQueue::current();
            owner.threadId = platform::kernel().currentThreadId();
            owner.xid = display().getSystemId(window);
            platform::NativeMessage message;
            while (queue.get(message)) {
                queue.dispatch(message);
            }
            display().destroyWindow(window);
        });
    }
    std::vector<std::thread> senders;
    for (Owner& owner : all) {
        senders.emplace_back([&owner] {
            TestConnection server;
            if (!server.isOpen() || !eventually([&] { return owner.xid.load() != 0; })) {
                return;
            }
            for (int request = 0; request < requests; ++request) {
                server.requestClose(owner.xid.load());
                // Watched closely, so the next one comes while the owner is on its way back.
                auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (owner.events.closes.load() == request &&
                       std::chrono::steady_clock::now() < until) {
                    std::this_thread::yield();
                }
                if (owner.events.closes.load() == request) {
                    return;
                }
            }
            owner.sent = true;
        });
    }
    for (std::thread& sender : senders) {
        sender.join();
    }
    for (Owner& owner : all) {
        EXPECT_TRUE(owner.sent.load())
            << owner.events.closes.load() << " of " << requests << " arrived";
        EXPECT_EQ(owner.events.closes.load(), requests);
        // A sender that gave up at once leaves an owner that may still be making its window,
        // with no queue to post to yet.
        EXPECT_TRUE(eventually([&] { return owner.threadId.load() != 0; }));
        platform::ThreadQueue::postThread(owner.threadId.load(), msg::Quit, 0, 0);
        owner.thread.join();
    }
}

#if !defined(_WIN32)
// Paints asked for from another thread, each right after the owner has served the one before,
// find it on its way back to sleep, again and again: none may wait there unseen. Several owners
// at once, so the moment is met often.
TEST_F(DisplayTest, EveryPaintReachesAnOwnerThatSleepsBetweenThem) {
    constexpr int owners = 4;
    constexpr int requests = 1500;
    struct PaintCounter final : RecordingSink {
        void exposed(const platform::WindowRect&) override { ++paints; }
        std::atomic<int> paints{0};
    };
    struct Owner {
        PaintCounter events;
        std::atomic<platform::NativeWindow*> window{nullptr};
        std::atomic<std::uint32_t> threadId{0};
        std::atomic<bool> sent{false};
        std::thread thread;
    };
    Owner all[owners];
    for (Owner& owner : all) {
        owner.thread = std::thread([&owner] {
            platform::WindowOptions options;
            options.className = "quorin::test::paint-counter";
            options.width = 40;
            options.height = 40;
            platform::NativeWindow* window = display().createWindow(options, &owner.events);
            platform::ThreadQueue& queue = platform::ThreadQueue::current();
            owner.threadId = platform::kernel().currentThreadId();
            platform::NativeMessage message;
            // The first paint of the new window comes before the test's own.
            while (owner.events.paints.load() == 0 && queue.get(message)) {
                queue.dispatch(message);
            }
            owner.window = window;
            while (queue.get(message)) {
                queue.dispatch(message);
            }
            display().destroyWindow(window);
        });
    }
    std::vector<std::thread> senders;
    for (Owner& owner : all) {
        senders.emplace_back([&owner] {
            if (!eventually([&] { return owner.window.load() != nullptr; })) {
                return;
            }
            const int before = owner.events.paints.load();
            for (int request = 0; request < requests; ++request) {
                const platform::WindowRect area{0, 0, 1 + request % 40, 1};
                display().invalidate(owner.window.load(), &area);
                auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (owner.events.paints.load() == before + request &&
                       std::chrono::steady_clock::now() < until) {
                    std::this_thread::yield();
                }
                if (owner.events.paints.load() == before + request) {
                    return;
                }
            }
            owner.sent = true;
        });
    }
    for (std::thread& sender : senders) {
        sender.join();
    }
    for (Owner& owner : all) {
        EXPECT_TRUE(owner.sent.load()) << owner.events.paints.load() << " paints arrived";
        platform::ThreadQueue::postThread(owner.threadId.load(), msg::Quit, 0, 0);
        owner.thread.join();
    }
}
#endif

// The title and the geometry set from another thread are set by the owner, whose sink hears
// of the new place and size before the call returns; what did not change is not reported.
TEST_F(DisplayTest, TitleAndGeometryFromAnotherThreadAreServedByTheOwner) {
    platform::NativeWindow* window = topLevel(100, 80);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(shownAndActive(window));
    recorder.clear();
    std::atomic<bool> done{false};
    std::atomic<int> resizedBeforeReturn{-1};
    std::thread other([&] {
        display().setTitle(window, "from afar");
        display().setGeometry(window, 0, 0, 150, 90, false, true);
        resizedBeforeReturn = recorder.count(window, Recorded::Resized);
        done = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return done.load(); }));
    other.join();
    char text[32];
    EXPECT_EQ(display().getTitle(window, text, sizeof text), 9);
    EXPECT_STREQ(text, "from afar");
    EXPECT_EQ(resizedBeforeReturn.load(), 1);
    std::vector<Recorded> sizes = recorder.of(window, Recorded::Resized);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].x, 150);
    EXPECT_EQ(sizes[0].y, 90);
    EXPECT_EQ(sizes[0].threadId, platform::kernel().currentThreadId());
    EXPECT_EQ(recorder.count(window, Recorded::Moved), 0) << "the place did not change";
    platform::WindowRect client;
    ASSERT_TRUE(display().getClientRect(window, client));
    EXPECT_EQ(client, (platform::WindowRect{0, 0, 150, 90}));

#if !defined(_WIN32)
    if (hasServer()) {
        TestConnection server;
        ASSERT_TRUE(server.isOpen());
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        ASSERT_TRUE(server.geometry(display().getSystemId(window), x, y, width, height));
        EXPECT_EQ(width, 150);
        EXPECT_EQ(height, 90);
    }
#endif

    // A move alone.
    recorder.clear();
    ASSERT_TRUE(display().setGeometry(window, 60, 70, 1, 1, true, false));
    std::vector<Recorded> seen = recorder.of(window);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, Recorded::Moved);
    EXPECT_EQ(seen[0].x, 60);
    EXPECT_EQ(seen[0].y, 70);
}

// The size limits bound a top-level window whoever sizes it, and reach the window manager at
// once (as the window's normal hints on X11). On X11 the frame is the window manager's: the
// outer size is the client size.
TEST_F(DisplayTest, SizeLimitsHoldTopLevelWindowsAndReachTheWindowManager) {
    platform::NativeWindow* window = topLevel(100, 80);
    ASSERT_NE(window, nullptr);
    platform::WindowRect rect;
#if !defined(_WIN32)
    // The defaults: 1 to 32767.
    ASSERT_TRUE(display().setGeometry(window, 0, 0, 40000, 0, false, true));
    ASSERT_TRUE(display().getClientRect(window, rect));
    EXPECT_EQ(rect.width(), 32767);
    EXPECT_EQ(rect.height(), 1);
#endif

    recorder.clear();
    ASSERT_TRUE(display().setSizeLimits(window, 120, 90, 300, 200));
    ASSERT_TRUE(display().getWindowRect(window, rect));
    EXPECT_GE(rect.width(), 120) << "brought inside the limits";
    EXPECT_LE(rect.width(), 300);
    EXPECT_GE(rect.height(), 90);
    EXPECT_LE(rect.height(), 200);
    EXPECT_EQ(recorder.count(window, Recorded::Resized), 1);

    ASSERT_TRUE(display().setGeometry(window, 0, 0, 50, 500, false, true));
    ASSERT_TRUE(display().getWindowRect(window, rect));
    EXPECT_EQ(rect.width(), 120);
    EXPECT_EQ(rect.height(), 200);

#if !defined(_WIN32)
    ASSERT_TRUE(display().getClientRect(window, rect));
    EXPECT_EQ(rect, (platform::WindowRect{0, 0, 120, 200}));
    if (hasServer()) {
        TestConnection server;
        ASSERT_TRUE(server.isOpen());
        XSizeHints hints{};
        long supplied = 0;
        ASSERT_NE(XGetWMNormalHints(server.get(),
                                    static_cast<::Window>(display().getSystemId(window)), &hints,
                                    &supplied),
                  0);
        EXPECT_NE(hints.flags & PMinSize, 0);
        EXPECT_NE(hints.flags & PMaxSize, 0);
        EXPECT_EQ(hints.min_width, 120);
        EXPECT_EQ(hints.min_height, 90);
        EXPECT_EQ(hints.max_width, 300);
        EXPECT_EQ(hints.max_height, 200);
    }
#endif

    platform::NativeWindow* view = child(window, 0, 0, 20, 20);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(display().setSizeLimits(view, 1, 1, 10, 10)) << "a child has none";
}

#if !defined(_WIN32)
std::mutex linesLock;
std::vector<std::string> lines;

void captureLine(const char* line) {
    std::lock_guard<std::mutex> held(linesLock);
    lines.emplace_back(line);
}

// A window another client destroys is gone with its children: one line says so, the top-level
// window's sink gets one close request (so a program ends as from the close box), and neither
// is painted again; the handles stay valid until the program destroys them.
TEST_F(DisplayTest, AWindowDestroyedByAnotherClientAsksOnceToClose) {
    platform::NativeWindow* window = topLevel(100, 80);
    ASSERT_NE(window, nullptr);
    platform::NativeWindow* view = child(window, 5, 5, 40, 30);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(shownAndActive(window));
    recorder.clear();
    {
        std::lock_guard<std::mutex> held(linesLock);
        lines.clear();
    }
    platform::ErrorSink::Handler before = platform::ErrorSink::setHandler(&captureLine);
    TestConnection server;
    ASSERT_TRUE(server.isOpen());
    const auto xid = static_cast<::Window>(display().getSystemId(window));
    XDestroyWindow(server.get(), xid);
    server.sync();
    ASSERT_TRUE(pumpUntil([&] { return recorder.count(window, Recorded::CloseRequested) == 1; }));
    // Requests made for them meanwhile go nowhere and say nothing more.
    EXPECT_TRUE(display().invalidate(window, nullptr));
    EXPECT_TRUE(display().invalidate(view, nullptr));
    EXPECT_TRUE(display().setTitle(window, "after"));
    EXPECT_TRUE(display().update(window));
    pumpUntil([] { return false; }, 0.3);
    platform::ErrorSink::setHandler(before);

    EXPECT_EQ(recorder.count(window, Recorded::CloseRequested), 1);
    EXPECT_EQ(recorder.count(view, Recorded::CloseRequested), 0);
    EXPECT_EQ(recorder.count(window, Recorded::Exposed), 0);
    EXPECT_EQ(recorder.count(view, Recorded::Exposed), 0);
    EXPECT_TRUE(display().isWindow(window));
    std::lock_guard<std::mutex> held(linesLock);
    ASSERT_EQ(lines.size(), 1u);
    char expected[80];
    std::snprintf(expected, sizeof expected, "X11: window 0x%lx was destroyed by another client",
                  static_cast<unsigned long>(xid));
    EXPECT_EQ(lines[0], expected);
}

// X11 window names: WM_CLASS from the class name, WM_NAME from the title, for children too.
TEST_F(DisplayTest, WindowsAreFiledUnderTheirClassAndTitle) {
    platform::NativeWindow* window = topLevel(100, 80, false);
    ASSERT_NE(window, nullptr);
    platform::NativeWindow* view = child(window, 0, 0, 20, 20);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(display().setTitle(window, "renamed"));
    TestConnection server;
    ASSERT_TRUE(server.isOpen());
    struct Case {
        platform::NativeWindow* window;
        const char* name;
    };
    for (const Case& each : {Case{window, "renamed"}, Case{view, "view"}}) {
        const auto xid = static_cast<::Window>(display().getSystemId(each.window));
        XClassHint hint{};
        ASSERT_NE(XGetClassHint(server.get(), xid, &hint), 0);
        EXPECT_STREQ(hint.res_class, "quorin::test::recorder");
        XFree(hint.res_name);
        XFree(hint.res_class);
        char* name = nullptr;
        ASSERT_NE(XFetchName(server.get(), xid, &name), 0);
        EXPECT_STREQ(name, each.name);
        XFree(name);
    }
}

#endif

} // namespace
} // namespace quorin::testing
