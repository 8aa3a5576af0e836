// Top-level windows, child views and OpenGL views on a real X server, with real input.

#include "tests/support/DisplaySupport.h"
#include "tests/support/ProcessSupport.h"

#include "quorin/application/Application.h"
#include "quorin/application/Message.h"
#include "quorin/graphics3d/Context.h"
#include "quorin/gui/OpenGL.h"
#include "quorin/gui/Window.h"
#include "quorin/platform/Display.h"
#include "quorin/platform/VirtualKey.h"
#include "quorin/system/Thread.h"

#include <GL/gl.h>
#if !defined(_WIN32)
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#endif

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quorin::testing {
namespace {

using graphics::Point;
using graphics::Rect;
using gui::Size;
using gui::View;

// A window that counts what its hooks get.
class TestWindow : public gui::Window {
public:
    TestWindow() { setSize({200, 160}); }
    // A subclass hides the window in its own destructor: the window's thread may call its
    // hooks until then.
    ~TestWindow() override { hide(); }
    bool keyDown(int) override { return ++keyDowns, true; }
    bool keyUp(int) override { return ++keyUps, true; }
    bool keyChar(int character, std::uint32_t) override {
        ++chars;
        return lastChar = character, true;
    }
    bool mouseWheel(float delta, std::uint32_t buttons) override {
        wheelDelta = delta;
        wheelButtons = buttons;
        ++wheels;
        return Window::mouseWheel(delta, buttons);
    }
    bool paint(gui::Context&, const Rect& update) override {
        std::lock_guard<std::mutex> held(lock);
        painted.push_back(update);
        return true;
    }
    bool mouseButton(Point, std::uint32_t button) override {
        std::lock_guard<std::mutex> held(lock);
        buttons.push_back(button);
        return true;
    }
    std::vector<Rect> paints() {
        std::lock_guard<std::mutex> held(lock);
        return painted;
    }
    std::vector<std::uint32_t> buttonBits() {
        std::lock_guard<std::mutex> held(lock);
        return buttons;
    }

    std::atomic<int> keyDowns{0};
    std::atomic<int> keyUps{0};
    std::atomic<int> lastChar{0};
    std::atomic<int> chars{0};
    std::atomic<int> wheels{0};
    std::atomic<float> wheelDelta{0};
    std::atomic<std::uint32_t> wheelButtons{0};

private:
    std::mutex lock;
    std::vector<Rect> painted;
    std::vector<std::uint32_t> buttons;
};

// A window whose close box only counts.
class StubbornWindow : public TestWindow {
public:
    bool closeRequested() override { return ++closeRequests, true; }
    std::atomic<int> closeRequests{0};
};

class TestView : public View {
public:
    explicit TestView(const Rect& frame) : View(frame) {}
    bool mouseEntered(Point, std::uint32_t) override { return ++entered, true; }
    bool mouseLeft() override { return ++left, true; }
    bool mouseMoved(Point, std::uint32_t) override { return ++moved, movedAnswer.load(); }
    bool keyDown(int key) override {
        lastKey = key;
        ++keyDowns;
        return keyAnswer.load();
    }
    bool focusLost() override { return ++focusLosses, true; }
    bool mouseWheel(float, std::uint32_t) override { return ++wheels, false; }
    bool mouseButton(Point, std::uint32_t button) override {
        lastButton = button;
        ++clicks;
        return true;
    }
    bool resized(Size size) override {
        lastWidth = size.width;
        lastHeight = size.height;
        ++resizes;
        return true;
    }
    bool paint(gui::Context&, const Rect&) override { return ++paints, true; }
    std::atomic<int> entered{0};
    std::atomic<int> left{0};
    std::atomic<int> moved{0};
    std::atomic<int> clicks{0};
    std::atomic<int> resizes{0};
    std::atomic<int> paints{0};
    std::atomic<std::uint32_t> lastButton{0};
    std::atomic<float> lastWidth{0};
    std::atomic<float> lastHeight{0};
    std::atomic<bool> movedAnswer{true};
    std::atomic<bool> keyAnswer{true};
    std::atomic<int> keyDowns{0};
    std::atomic<int> lastKey{0};
    std::atomic<int> focusLosses{0};
    std::atomic<int> wheels{0};
};

// Clears to one colour (0xRRGGBB).
class ClearView : public gui::OpenGL {
public:
    explicit ClearView(const Rect& frame, std::uint32_t colour = 0x00FF00)
        : OpenGL(frame), colour(colour) {
        colorBits = 24;
        alphaBits = 8;
        depthBits = 24;
        stencilBits = 8;
    }
    bool attach() override {
        bool attachedNow = OpenGL::attach();
        attached.store(attachedNow, std::memory_order_release);
        return attachedNow;
    }
    void render() override {
        auto channel = [&](int shift) {
            return static_cast<float>((colour >> shift) & 0xFF) / 255;
        };
        glClearColor(channel(16), channel(8), channel(0), 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
#if defined(_WIN32)
        // What this frame holds at the probe, read back before the swap (GL counts rows from
        // the bottom).
        unsigned char rgb[3] = {};
        glReadPixels(probeX.load(), viewport[3] - 1 - probeY.load(), 1, 1, GL_RGB, GL_UNSIGNED_BYTE,
                     rgb);
        front = static_cast<long>(rgb[0]) << 16 | static_cast<long>(rgb[1]) << 8 | rgb[2];
#endif
        viewportWidth = viewport[2];
        ++frames;
    }
    const std::uint32_t colour;
    std::atomic<int> probeX{0};
    std::atomic<int> probeY{0};
    std::atomic<long> front{-1};
    std::atomic<int> frames{0};
    std::atomic<int> viewportWidth{0};
    std::atomic<bool> attached{false};
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!platform::display().isAvailable()) {
            GTEST_SKIP() << "no X display";
        }
        ASSERT_TRUE(server.isOpen());
    }
    std::uintptr_t xid(platform::NativeWindow* handle) {
        return platform::display().getSystemId(handle);
    }
    // The colour a view's child window shows at a point, as 0xRRGGBB: the X server's image of
    // the window. On Windows, what the view's next frame holds there, read back through its
    // own context before the swap: under Wine neither GDI nor the front buffer shows what
    // OpenGL put on a child window (both read black).
    long shownPixel(ClearView* view, int x, int y) {
#if defined(_WIN32)
        view->probeX = x;
        view->probeY = y;
        view->front = -1;
        view->invalidate();
        eventually([&] { return view->front.load() != -1; }, 2.0);
        return view->front.load();
#else
        return server.pixel(xid(view->getHandle()), x, y);
#endif
    }
    // Waits until a view's child window is on the screen (views attach after show() returns).
    bool viewable(View* view) {
        return eventually([&] {
            platform::NativeWindow* handle = view->getHandle();
            return handle != nullptr && server.isViewable(xid(handle));
        });
    }
    // Moves the pointer to a point of a window's client area.
    void pointAt(platform::NativeWindow* handle, int x, int y) {
        int left = 0;
        int top = 0;
        ASSERT_TRUE(server.origin(xid(handle), left, top));
        server.movePointer(left + x, top + y);
    }

    TestConnection server;
};

TEST_F(WindowTest, ShowHideShowRunsANewThreadEachTime) {
    TestWindow window;
    EXPECT_FALSE(window.hide());
    ASSERT_TRUE(window.show());
    EXPECT_TRUE(window.isOpen());
    EXPECT_TRUE(window.isRunning());
    EXPECT_FALSE(window.show());
    std::uint32_t first = platform::display().getWindowThreadId(window.getHandle());
    EXPECT_NE(first, 0u);

    ASSERT_TRUE(window.hide());
    EXPECT_EQ(window.getFrame().width, 200.0f);
    EXPECT_EQ(window.getFrame().height, 160.0f);
    EXPECT_FALSE(window.isOpen());
    EXPECT_FALSE(window.isRunning());
    EXPECT_EQ(window.getHandle(), nullptr);

    ASSERT_TRUE(window.show());
    EXPECT_TRUE(window.isOpen());
    EXPECT_NE(platform::display().getWindowThreadId(window.getHandle()), 0u);
    EXPECT_TRUE(window.hide());
}

TEST_F(WindowTest, TheCloseBoxClosesWithTheDefaultHookAndEndsTheThread) {
    TestWindow window;
    ASSERT_TRUE(window.show());
    server.requestClose(xid(window.getHandle()));
    EXPECT_TRUE(eventually([&] { return !window.isOpen() && !window.isRunning(); }));
    EXPECT_TRUE(window.show()) << "opens again after closing itself";
    EXPECT_TRUE(window.hide());
}

TEST_F(WindowTest, AnOverriddenCloseHookKeepsTheWindowOpen) {
    StubbornWindow window;
    ASSERT_TRUE(window.show());
    server.requestClose(xid(window.getHandle()));
    EXPECT_TRUE(eventually([&] { return window.closeRequests.load() == 1; }));
    EXPECT_TRUE(window.isOpen());
    EXPECT_TRUE(window.hide());
}

TEST_F(WindowTest, ViewsGetChildWindowsWhenTheWindowOpensOrAtOnce) {
    TestWindow window;
    auto* early = new TestView({0, 0, 50, 50});
    ASSERT_TRUE(window.addView(early));
    EXPECT_EQ(early->getHandle(), nullptr);
    ASSERT_TRUE(window.show());
    EXPECT_TRUE(eventually([&] { return early->getHandle() != nullptr; }));

    auto* late = new TestView({60, 0, 50, 50});
    ASSERT_TRUE(window.addView(late));
    EXPECT_NE(late->getHandle(), nullptr) << "added to an open window: created at once";
    EXPECT_EQ(platform::display().getParent(late->getHandle()), window.getHandle());

    TestWindow other;
    EXPECT_FALSE(other.addView(late)) << "belongs to a window already";
    EXPECT_FALSE(other.removeView(late));
    EXPECT_EQ(late->getWindow(), &window);

    platform::NativeWindow* lateHandle = late->getHandle();
    EXPECT_TRUE(window.removeView(late));
    EXPECT_FALSE(platform::display().isWindow(lateHandle));
    EXPECT_EQ(late->getWindow(), nullptr);
    late->release();

    ASSERT_TRUE(window.hide());
    EXPECT_EQ(early->getHandle(), nullptr) << "detached when the window closes";
    early->release();
}

// A window whose loop ends, by an exception from one of its handlers, before its close
// request reaches the looper: nothing will ever answer that request.
class ThrowingWindow : public TestWindow {
public:
    static constexpr std::int32_t Throw = 77;
    bool handleMessage(application::Message* message) override {
        if (message->getWhat() == Throw) {
            throw std::runtime_error("a hook failed");
        }
        return TestWindow::handleMessage(message);
    }
    bool queueUrgentMessage(application::Message* message) override {
        if (message->getWhat() == WINDOW_CLOSE && application::Messenger::post(this, Throw)) {
            eventually([&] { return !isRunning(); });
        }
        return TestWindow::queueUrgentMessage(message);
    }
};

TEST_F(WindowTest, HideReturnsWhenTheLoopEndedBeforeTheCloseCameThrough) {
    ThrowingWindow window;
    ASSERT_TRUE(window.show());
    const int threadsOpen = countOwnThreads(); // the window's among them
    std::atomic<bool> returned{false};
    std::thread closer([&] {
        window.hide();
        returned = true;
    });
    if (!eventually([&] { return returned.load(); })) {
        std::fputs("hide() waits for a close request that was never delivered\n", stderr);
        std::_Exit(1);
    }
    closer.join();
    EXPECT_FALSE(window.isOpen());
    EXPECT_FALSE(window.isRunning());
    EXPECT_EQ(window.getHandle(), nullptr);
    // The thread that ended by itself may still be taking down its thread-local state, which
    // a join of an ended thread does not wait for.
    EXPECT_TRUE(eventually([&] { return countOwnThreads() < threadsOpen; }));
    EXPECT_TRUE(window.show()) << "opens again";
    EXPECT_TRUE(window.hide());
}

// After a handler of the window throws, the loop ends and the native window goes with the
// thread: the window is closed from then on, and opens again.
TEST_F(WindowTest, AWindowWhoseLoopEndedByAnExceptionClosesAndOpensAgain) {
    ThrowingWindow window;
    for (const bool hideFirst : {true, false}) {
        SCOPED_TRACE(hideFirst ? "hide() first" : "show() at once");
        ASSERT_TRUE(window.show());
        ASSERT_TRUE(application::Messenger::post(&window, ThrowingWindow::Throw));
        ASSERT_TRUE(eventually([&] { return !window.isRunning(); }));
        if (hideFirst) {
            EXPECT_TRUE(window.hide());
            EXPECT_FALSE(window.isOpen());
            EXPECT_EQ(window.getHandle(), nullptr);
            EXPECT_FALSE(window.hide()) << "closed already";
        }
        ASSERT_TRUE(window.show());
        EXPECT_TRUE(window.isOpen());
        EXPECT_TRUE(window.isRunning());
        EXPECT_NE(window.getHandle(), nullptr);
        EXPECT_TRUE(window.hide());
    }
}

// A callable posted to a window runs on the window's thread, in order with the window's
// messages; one that throws ends the loop as a throwing hook does.
class RecordingWindow : public TestWindow {
public:
    bool handleMessage(application::Message* message) override {
        if (message->getWhat() > 0 && message->getWhat() < 100) {
            record(message->getWhat());
            return true;
        }
        return TestWindow::handleMessage(message);
    }
    void record(int entry) {
        std::lock_guard<std::mutex> held(entriesLock);
        entries.push_back(entry);
        onOwnThread =
            onOwnThread && system::Thread::current() == getThread() && getHandle() != nullptr;
    }
    std::vector<int> seen() {
        std::lock_guard<std::mutex> held(entriesLock);
        return entries;
    }
    std::mutex entriesLock;
    std::vector<int> entries;
    bool onOwnThread = true;
};

TEST_F(WindowTest, PostedCallablesRunOnTheWindowsThreadInOrderWithItsMessages) {
    RecordingWindow window;
    EXPECT_FALSE(application::Messenger::post(&window, [] {})) << "not shown yet";
    ASSERT_TRUE(window.show());
    std::thread other([&] {
        for (int i = 1; i <= 20; ++i) {
            if (i % 2 == 0) {
                ASSERT_TRUE(application::Messenger::post(&window, i));
            } else {
                ASSERT_TRUE(
                    application::Messenger::post(&window, [&window, i] { window.record(-i); }));
            }
        }
    });
    other.join();
    ASSERT_TRUE(eventually([&] { return window.seen().size() == 20; }));
    std::vector<int> expected;
    for (int i = 1; i <= 20; ++i) {
        expected.push_back(i % 2 == 0 ? i : -i);
    }
    EXPECT_EQ(window.seen(), expected);
    EXPECT_TRUE(window.onOwnThread);

    ASSERT_TRUE(application::Messenger::post(&window, [] { throw std::runtime_error("failed"); }));
    ASSERT_TRUE(eventually([&] { return !window.isRunning(); }));
    EXPECT_FALSE(application::Messenger::post(&window, [] {}));
    ASSERT_TRUE(window.show()) << "opens again";
    ASSERT_TRUE(application::Messenger::post(&window, [&window] { window.record(-99); }));
    ASSERT_TRUE(eventually([&] { return window.seen().size() == 21; }));
    EXPECT_TRUE(window.hide());
    EXPECT_FALSE(application::Messenger::post(&window, [] {})) << "hidden";
}

// Two threads close the same window at once: it closes once, its thread is given up once.
TEST_F(WindowTest, TwoHidesAtOnceCloseTheWindowOnce) {
    TestWindow window;
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(window.show());
        std::atomic<int> ready{0};
        std::atomic<int> closed{0};
        auto closer = [&] {
            ++ready;
            while (ready.load() < 2) {
            }
            closed += window.hide() ? 1 : 0;
        };
        std::thread a(closer);
        std::thread b(closer);
        a.join();
        b.join();
        EXPECT_EQ(closed, 1);
        EXPECT_FALSE(window.isOpen());
        EXPECT_FALSE(window.isRunning());
        EXPECT_EQ(window.getThread(), nullptr);
    }
}

// A thread posts without pause to a view of a window that is destroyed: every post that
// answered true is delivered.
TEST_F(WindowTest, EveryPostThatAnswersTrueIsDeliveredWhileTheWindowGoes) {
    class CountingView : public TestView {
    public:
        CountingView() : TestView({0, 0, 20, 20}) {}
        bool handleMessage(application::Message*) override { return ++handled, true; }
        std::atomic<int> handled{0};
    };
    auto* view = new CountingView; // outlives every window it belongs to
    for (int cycle = 0; cycle < 10; ++cycle) {
        auto* window = new TestWindow; // hides itself in its destructor
        window->addView(view);
        ASSERT_TRUE(window->show());
        const int before = view->handled;
        std::atomic<int> accepted{0};
        std::atomic<bool> done{false};
        std::thread poster([&] {
            while (!done.load(std::memory_order_relaxed)) {
                accepted += application::Messenger::post(view, 1) ? 1 : 0;
                accepted += application::Messenger::send(view, 2) ? 1 : 0;
            }
        });
        ASSERT_TRUE(eventually([&] { return accepted.load() >= 100; }));
        window->release();
        done = true;
        poster.join();
        EXPECT_EQ(view->handled - before, accepted.load()) << "cycle " << cycle;
        EXPECT_FALSE(application::Messenger::post(view, 1));
    }
    view->release();
}

// A window whose close box asks the application to quit, as a program's main window does.
class QuittingWindow : public TestWindow {
public:
    bool closeRequested() override {
        posted = application::Messenger::post(application::Application::current(),
                                              application::Message::Quit);
        ++closeRequests;
        return true;
    }
    std::atomic<int> closeRequests{0};
    std::atomic<bool> posted{false};
};

class ScriptedApplication : public application::Application {
public:
    bool onStart() override { return start(); }
    bool onQuit() override { return ++quits, quit(); }
    std::function<bool()> start;
    std::function<bool()> quit;
    std::atomic<int> quits{0};
};

// The close box pressed as soon as the window is mapped, while onStart() is still busy: the
// request waits for the loop, which then ends.
TEST_F(WindowTest, ACloseRequestWhileOnStartStillRunsEndsTheLoopOnceItRuns) {
    QuittingWindow window;
    ScriptedApplication program;
    program.start = [&] {
        if (!window.show()) {
            return false;
        }
        const std::uintptr_t top = xid(window.getHandle());
        EXPECT_TRUE(eventually([&] { return server.isViewable(top); }));
        server.requestClose(top);
        // Still starting when the request has come and been answered.
        EXPECT_TRUE(eventually([&] { return window.closeRequests.load() == 1; }));
        return true;
    };
    program.quit = [&] { return window.hide(); };
    std::atomic<int> ran{-1};
    std::thread loop([&] { ran = program.run() ? 1 : 0; });
    const bool ended = eventually([&] { return ran.load() != -1; });
    if (!ended) {
        application::Messenger::post(&program, application::Message::Quit);
    }
    loop.join();
    EXPECT_TRUE(ended) << "the close request was dropped";
    EXPECT_TRUE(window.posted.load());
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(program.quits.load(), 1);
    EXPECT_FALSE(window.isOpen());
}

// The paint-view and resize-view messages may come from any thread with any pointer: only a
// view of the window is painted or told its size.
TEST_F(WindowTest, PaintAndResizeViewMessagesActOnlyOnTheWindowsOwnViews) {
    TestWindow window;
    auto* view = new TestView({0, 0, 50, 50});
    ASSERT_TRUE(window.addView(view));
    auto* elsewhere = new TestView({0, 0, 20, 20});
    auto* freed = new TestView({0, 0, 20, 20});
    void* stale = freed;
    freed->release();
    ASSERT_TRUE(window.show());
    ASSERT_TRUE(viewable(view));
    const struct {
        const char* what;
        void* pointer;
    } strangers[] = {
        {"a freed view", stale},
        {"a view of no window", elsewhere},
        {"the window itself", &window},
        {"a small number", reinterpret_cast<void*>(std::uintptr_t{0x40})},
        {"null", nullptr},
    };
    auto postFor = [&](std::int32_t code, void* pointer) {
        application::Message message(code, &window);
        message.addPointer("view", pointer);
        return window.postMessage(message);
    };
    const int paints = view->paints.load();
    const int resizes = view->resizes.load();
    for (const auto& stranger : strangers) {
        EXPECT_TRUE(postFor(gui::Window::WINDOW_PAINT_VIEW, stranger.pointer)) << stranger.what;
        EXPECT_TRUE(postFor(gui::Window::WINDOW_RESIZE_VIEW, stranger.pointer)) << stranger.what;
    }
    // Handled in order: once the window's own view has its answers, so have the others.
    ASSERT_TRUE(postFor(gui::Window::WINDOW_PAINT_VIEW, view));
    ASSERT_TRUE(postFor(gui::Window::WINDOW_RESIZE_VIEW, view));
    EXPECT_TRUE(eventually([&] { return view->resizes.load() > resizes; }));
    EXPECT_GT(view->paints.load(), paints);
    EXPECT_EQ(elsewhere->paints.load(), 0);
    EXPECT_EQ(elsewhere->resizes.load(), 0);
    EXPECT_EQ(view->lastWidth.load(), 50.0f);
    EXPECT_TRUE(window.isRunning());
    EXPECT_TRUE(window.hide());
    elsewhere->release();
    view->release();
}

#if !defined(_WIN32)
// Limits set on an open window reach the window manager at once, not at the next move.
TEST_F(WindowTest, SizeLimitsChangedWhileOpenReachTheWindowManager) {
    TestWindow window;
    ASSERT_TRUE(window.show());
    const auto top = static_cast<::Window>(xid(window.getHandle()));
    auto hints = [&](XSizeHints& read) {
        long supplied = 0;
        return XGetWMNormalHints(server.get(), top, &read, &supplied) != 0;
    };
    window.setMinimumSize({150, 120});
    EXPECT_TRUE(eventually([&] {
        XSizeHints read{};
        return hints(read) && read.min_width == 150 && read.min_height == 120;
    })) << "minimum";
    window.setMaximumSize({640, 480});
    EXPECT_TRUE(eventually([&] {
        XSizeHints read{};
        return hints(read) && read.max_width == 640 && read.max_height == 480 &&
               read.min_width == 150;
    })) << "maximum";
    EXPECT_EQ(window.getFrame().width, 200.0f) << "the size within the limits stays";
    EXPECT_TRUE(window.hide());
}
#else
// The limits reach the system each time it asks for them, as its own record: the backend's
// procedure hands the window the framework's record and copies the answer back.
TEST_F(WindowTest, SizeLimitsChangedWhileOpenAnswerTheSystemsRequest) {
    TestWindow window;
    ASSERT_TRUE(window.show());
    HWND top = reinterpret_cast<HWND>(xid(window.getHandle()));
    window.setMinimumSize({150, 120});
    window.setMaximumSize({640, 480});
    MINMAXINFO limits{};
    limits.ptMinTrackSize = {1, 1};
    limits.ptMaxTrackSize = {9999, 9999};
    SendMessageA(top, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, 150);
    EXPECT_EQ(limits.ptMinTrackSize.y, 120);
    EXPECT_EQ(limits.ptMaxTrackSize.x, 640);
    EXPECT_EQ(limits.ptMaxTrackSize.y, 480);
    // The system holds a resize to them: the outer size of a request below the minimum.
    SetWindowPos(top, nullptr, 0, 0, 50, 50, SWP_NOZORDER | SWP_NOMOVE);
    RECT outer{};
    ASSERT_TRUE(GetWindowRect(top, &outer));
    EXPECT_EQ(outer.right - outer.left, 150);
    EXPECT_EQ(outer.bottom - outer.top, 120);
    EXPECT_TRUE(window.hide());
}
#endif

struct AnchorCase {
    std::uint32_t mask;
    Rect expected; // after the client area grows by 10 x 20
};

const AnchorCase anchorCases[] = {
    {0, {20, 30, 40, 50}},
    {View::AnchorLeft, {20, 30, 40, 50}},
    {View::AnchorRight, {30, 30, 40, 50}},
    {View::AnchorLeft | View::AnchorRight, {20, 30, 50, 50}},
    {View::AnchorTop, {20, 30, 40, 50}},
    {View::AnchorBottom, {20, 50, 40, 50}},
    {View::AnchorTop | View::AnchorBottom, {20, 30, 40, 70}},
    {0x33, {20, 30, 50, 70}},
};

TEST_F(WindowTest, SetSizeWhileClosedReanchorsAtOnce) {
    TestWindow window;
    std::vector<TestView*> views;
    for (const AnchorCase& each : anchorCases) {
        auto* view = new TestView({20, 30, 40, 50});
        view->setAutoresizeMask(each.mask);
        window.addView(view);
        views.push_back(view);
    }
    window.setSize({210, 180});
    for (std::size_t i = 0; i < views.size(); ++i) {
        EXPECT_EQ(views[i]->getFrame(), anchorCases[i].expected) << "mask " << anchorCases[i].mask;
        const Rect& bounds = views[i]->getBounds();
        EXPECT_EQ(bounds.width, anchorCases[i].expected.width);
        EXPECT_EQ(bounds.height, anchorCases[i].expected.height);
    }
    for (TestView* view : views) {
        view->release();
    }
}

TEST_F(WindowTest, AResizeByTheWindowSystemReanchorsTheChildWindows) {
    TestWindow window;
    std::vector<TestView*> views;
    for (const AnchorCase& each : anchorCases) {
        auto* view = new TestView({20, 30, 40, 50});
        view->setAutoresizeMask(each.mask);
        window.addView(view);
        views.push_back(view);
    }
    ASSERT_TRUE(window.show());
    // Moving first: the frame it leaves behind is the base of the next re-anchoring.
    server.moveResize(xid(window.getHandle()), 100, 90, 210, 180);
    ASSERT_TRUE(eventually([&] {
        platform::WindowRect client;
        int x = 0;
        int y = 0;
        return platform::display().getClientRect(window.getHandle(), client) &&
               platform::display().clientToScreen(window.getHandle(), x, y) && x == 100 &&
               y == 90 && client.width() == 210 && client.height() == 180;
    }));
    for (std::size_t i = 0; i < views.size(); ++i) {
        const Rect expected = anchorCases[i].expected;
        ASSERT_TRUE(eventually([&] {
            int x = 0;
            int y = 0;
            int width = 0;
            int height = 0;
            server.geometry(xid(views[i]->getHandle()), x, y, width, height);
            return x == expected.x && y == expected.y && width == expected.width &&
                   height == expected.height && views[i]->lastWidth.load() == expected.width &&
                   views[i]->lastHeight.load() == expected.height;
        })) << "mask "
            << anchorCases[i].mask;
    }
    EXPECT_TRUE(window.hide());
    EXPECT_EQ(window.getFrame(), (Rect{100, 90, 210, 180}));
    EXPECT_EQ(window.getLastFrame(), window.getFrame());
    for (std::size_t i = 0; i < views.size(); ++i) {
        EXPECT_EQ(views[i]->getFrame(), anchorCases[i].expected);
    }
    for (TestView* view : views) {
        view->release();
    }
}

TEST_F(WindowTest, SetSizeWhileOpenReanchorsWhenTheSystemReportsIt) {
    TestWindow window;
    auto* view = new TestView({20, 30, 40, 50});
    view->setAutoresizeMask(View::AnchorLeft | View::AnchorRight);
    window.addView(view);
    ASSERT_TRUE(window.show());
    window.setSize({230, 160});
    EXPECT_TRUE(eventually([&] { return view->lastWidth.load() == 70; }));
    EXPECT_TRUE(window.hide());
    EXPECT_EQ(window.getFrame().width, 230);
    EXPECT_EQ(view->getFrame().width, 70);
    view->release();
}

TEST_F(WindowTest, ThePaintRectangleIsOneUnitLargerThanTheNativeOne) {
    TestWindow window;
    ASSERT_TRUE(window.show());
    ASSERT_TRUE(eventually([&] { return !window.paints().empty(); }));
    EXPECT_EQ(window.paints().front(), (Rect{0, 0, 201, 161}));
    EXPECT_TRUE(window.hide());
}

TEST_F(WindowTest, EnterMoveLeaveGiveOneEnteredAndOneLeft) {
    TestWindow window;
    auto* view = new TestView({10, 10, 100, 80});
    window.addView(view);
    ASSERT_TRUE(window.show());
    ASSERT_TRUE(viewable(view));
    pointAt(window.getHandle(), 150, 150); // in the window, outside the view
    // Under Wine a window made just before does not always see the first moves into it: until
    // the view has one, the pointer moves again, a pixel aside and back (inside the view, so
    // still one entry).
    int nudge = 0;
    ASSERT_TRUE(eventually([&] {
        if (view->moved.load() >= 1) {
            return true;
        }
        pointAt(window.getHandle(), 30 + (++nudge & 1), 30);
        return false;
    }));
    // One move at a time: a window system may fold the moves its queue holds into one (Win32
    // makes a single move message from the pointer's latest place).
    pointAt(window.getHandle(), 40, 35);
    ASSERT_TRUE(eventually([&] { return view->moved.load() >= 2; }));
    pointAt(window.getHandle(), 50, 40);
    ASSERT_TRUE(eventually([&] { return view->moved.load() >= 3; }));
    pointAt(window.getHandle(), 180, 150);
    ASSERT_TRUE(eventually([&] { return view->left.load() == 1; }));
    EXPECT_EQ(view->entered.load(), 1);
    EXPECT_FALSE(view->isMouseInside());

    // In again: a second pair.
    pointAt(window.getHandle(), 30, 30);
    ASSERT_TRUE(eventually([&] { return view->entered.load() == 2; }));
    pointAt(window.getHandle(), 180, 150);
    ASSERT_TRUE(eventually([&] { return view->left.load() == 2; }));
    EXPECT_TRUE(window.hide());
    view->release();
}

// Over the view a button reaches the view's hook, beside it the window's own, each with the one
// transition bit of what happened.
TEST_F(WindowTest, EachButtonGivesItsTransitionBits) {
    TestWindow window;
    auto* view = new TestView({0, 0, 100, 160});
    window.addView(view);
    ASSERT_TRUE(window.show());
    ASSERT_TRUE(viewable(view));
    struct Case {
        unsigned int button;
        std::uint32_t down;
        std::uint32_t up;
    };
    const Case cases[] = {{Button1, gui::Window::MouseLeftDown, gui::Window::MouseLeftUp},
                          {Button2, gui::Window::MouseMiddleDown, gui::Window::MouseMiddleUp},
                          {Button3, gui::Window::MouseRightDown, gui::Window::MouseRightUp}};
    std::vector<std::uint32_t> windowBits;
    auto inside = [&] { return view->entered.load() > view->left.load(); };
    for (const Case& each : cases) {
        pointAt(window.getHandle(), 50, 50);
        // A press goes where the window system last saw the pointer: wait until that is the view.
        ASSERT_TRUE(eventually(inside)) << "button " << each.button;
        int clicks = view->clicks.load();
        server.button(each.button, true);
        ASSERT_TRUE(eventually([&] { return view->clicks.load() == clicks + 1; }))
            << "button " << each.button;
        EXPECT_EQ(view->lastButton.load(), each.down);
        server.button(each.button, false);
        ASSERT_TRUE(eventually([&] { return view->clicks.load() == clicks + 2; }))
            << "button " << each.button;
        EXPECT_EQ(view->lastButton.load(), each.up);

        pointAt(window.getHandle(), 150, 50);
        ASSERT_TRUE(eventually([&] { return !inside(); })) << "button " << each.button;
        server.button(each.button, true);
        server.button(each.button, false);
        windowBits.push_back(each.down);
        windowBits.push_back(each.up);
        ASSERT_TRUE(eventually([&] { return window.buttonBits().size() == windowBits.size(); }))
            << "button " << each.button;
        EXPECT_EQ(window.buttonBits(), windowBits);
    }
    EXPECT_EQ(view->clicks.load(), 6) << "the window's clicks are not the view's";
    EXPECT_TRUE(window.hide());
    view->release();
}

#if !defined(_WIN32)
TEST_F(WindowTest, AHeldKeyGivesOneKeyDownAndOneKeyUp) {
    // Repeats quickly on this private server, so the test waits for few of them.
    XkbSetAutoRepeatRate(server.get(), XkbUseCoreKbd, 100, 20);
    XSync(server.get(), False);
    TestWindow window;
    ASSERT_TRUE(window.show());
    pointAt(window.getHandle(), 150, 50);
    server.button(Button1, true); // click to activate: keys go to the focus window
    server.button(Button1, false);
    ASSERT_TRUE(eventually([&] {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(server.get(), &focus, &revert);
        return focus == static_cast<::Window>(xid(window.getHandle()));
    }));
    // Each repeat types its character again: the characters count the repeats the key hook
    // never sees.
    server.key(XK_a, true);
    ASSERT_TRUE(eventually([&] { return window.keyDowns.load() == 1; }));
    ASSERT_TRUE(eventually([&] { return window.chars.load() >= 4; }));
    server.key(XK_a, false);
    ASSERT_TRUE(eventually([&] { return window.keyUps.load() == 1; }));
    EXPECT_EQ(window.keyDowns.load(), 1);
    EXPECT_TRUE(window.hide());
}
#else
// A held key, as the system's input queue has it: repeated presses carry "was down", and only
// the first reaches the hook.
TEST_F(WindowTest, AHeldKeyGivesOneKeyDownAndOneKeyUp) {
    TestWindow window;
    ASSERT_TRUE(window.show());
    HWND top = reinterpret_cast<HWND>(xid(window.getHandle()));
    pointAt(window.getHandle(), 150, 50);
    server.button(Button1, true); // click to activate: keys go to the focus window
    server.button(Button1, false);
    ASSERT_TRUE(eventually([&] { return GetForegroundWindow() == top; }));
    for (int press = 0; press < 4; ++press) {
        server.key('A', true);
    }
    ASSERT_TRUE(eventually([&] { return window.keyDowns.load() == 1; }));
    ASSERT_TRUE(eventually([&] { return window.chars.load() == 4; }));
    server.key('A', false);
    ASSERT_TRUE(eventually([&] { return window.keyUps.load() == 1; }));
    EXPECT_EQ(window.keyDowns.load(), 1);
    EXPECT_EQ(window.lastChar.load(), 'a') << "each press typed its character";
    EXPECT_TRUE(window.hide());
}
#endif

// A child window maps back to its view while it exists; a handle of a window gone (or one that
// is no view's) misses.
TEST_F(WindowTest, ViewOfFindsTheViewOfALiveChildWindowOnly) {
    TestWindow window;
    auto* view = new TestView({0, 0, 50, 50});
    window.addView(view);
    ASSERT_TRUE(window.show());
    // The views attach once show() has returned.
    ASSERT_TRUE(eventually([&] { return view->getHandle() != nullptr; }));
    platform::NativeWindow* child = view->getHandle();
    EXPECT_EQ(View::of(child), view);
    EXPECT_EQ(View::of(window.getHandle()), nullptr) << "the top-level window is no view's";
    EXPECT_EQ(View::of(nullptr), nullptr);
    ASSERT_TRUE(window.removeView(view));
    EXPECT_EQ(View::of(child), nullptr) << "detached";
    ASSERT_TRUE(window.addView(view));
    EXPECT_NE(view->getHandle(), child) << "a new child window";
    EXPECT_EQ(View::of(view->getHandle()), view);
    child = view->getHandle();
    EXPECT_TRUE(window.hide());
    EXPECT_EQ(View::of(child), nullptr) << "closed with its window";
    view->release();
}

// The focus view: null clears it, the loser hears of it once, a view of another window (or of
// none) is refused with nothing changed, and removing the focus view clears it.
TEST_F(WindowTest, FocusChangesTellTheLoserOnceAndRefuseForeignViews) {
    TestWindow window;
    TestWindow other;
    auto* a = new TestView({0, 0, 50, 50});
    auto* b = new TestView({60, 0, 50, 50});
    auto* foreign = new TestView({0, 0, 50, 50});
    auto* loose = new TestView({0, 0, 50, 50});
    window.addView(a);
    window.addView(b);
    other.addView(foreign);
    // Closed first, then the same on the open window, where the change runs on its thread.
    for (bool opened : {false, true}) {
        if (opened) {
            ASSERT_TRUE(window.show());
        }
        const int aLost = a->focusLosses.load();
        const int bLost = b->focusLosses.load();
        EXPECT_EQ(window.getFocusView(), nullptr);
        EXPECT_TRUE(window.setFocusView(a));
        EXPECT_TRUE(window.setFocusView(a)) << "the same view again";
        EXPECT_EQ(a->focusLosses.load(), aLost);
        EXPECT_FALSE(window.setFocusView(foreign));
        EXPECT_FALSE(window.setFocusView(loose));
        EXPECT_EQ(window.getFocusView(), a);
        EXPECT_EQ(a->focusLosses.load(), aLost) << "a refused change takes nothing away";
        EXPECT_TRUE(window.setFocusView(b));
        EXPECT_EQ(a->focusLosses.load(), aLost + 1);
        EXPECT_EQ(window.getFocusView(), b);
        EXPECT_TRUE(window.setFocusView(nullptr));
        EXPECT_EQ(b->focusLosses.load(), bLost + 1);
        EXPECT_EQ(window.getFocusView(), nullptr);
        EXPECT_TRUE(window.setFocusView(a));
        EXPECT_TRUE(window.removeView(a));
        EXPECT_EQ(a->focusLosses.load(), aLost + 2) << "removed while it had the focus";
        EXPECT_EQ(window.getFocusView(), nullptr);
        EXPECT_TRUE(window.addView(a));
    }
    EXPECT_TRUE(window.hide());
    EXPECT_EQ(foreign->focusLosses.load(), 0);
    for (TestView* view : {a, b, foreign, loose}) {
        view->release();
    }
}

#if !defined(_WIN32)
// Real keys through the X server: to the focus view first, to the window's own hook when the
// view does not take them (or when there is none).
TEST_F(WindowTest, KeysReachTheFocusViewAndFallBackToTheWindow) {
    TestWindow window;
    auto* view = new TestView({0, 0, 100, 100});
    window.addView(view);
    ASSERT_TRUE(window.show());
    ASSERT_TRUE(viewable(view));
    pointAt(window.getHandle(), 150, 50);
    server.button(Button1, true); // click to activate: keys go to the focus window
    server.button(Button1, false);
    ASSERT_TRUE(eventually([&] {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(server.get(), &focus, &revert);
        return focus == static_cast<::Window>(xid(window.getHandle()));
    }));
    auto type = [&](KeySym symbol) {
        server.key(symbol, true);
        server.key(symbol, false);
    };
    type(XK_b);
    ASSERT_TRUE(eventually([&] { return window.keyUps.load() == 1; }));
    EXPECT_EQ(window.keyDowns.load(), 1) << "no focus view: the window's own";
    EXPECT_EQ(view->keyDowns.load(), 0);

    ASSERT_TRUE(window.setFocusView(view));
    type(XK_c);
    ASSERT_TRUE(eventually([&] { return view->keyDowns.load() == 1; }));
    EXPECT_EQ(view->lastKey.load(), 'C');
    view->keyAnswer = false;
    type(XK_d);
    ASSERT_TRUE(eventually([&] { return window.keyDowns.load() == 2; }))
        << "what the view does not take goes to the window";
    EXPECT_EQ(view->keyDowns.load(), 2);
    EXPECT_TRUE(window.hide());
    view->release();
}

// The wheel goes to the window's own hook, also over a child view; with a focus view the
// default hook hands it on to that view.
TEST_F(WindowTest, TheWheelReachesTheWindowsOwnHook) {
    TestWindow window;
    auto* view = new TestView({0, 0, 100, 160});
    window.addView(view);
    ASSERT_TRUE(window.show());
    ASSERT_TRUE(viewable(view));
    pointAt(window.getHandle(), 150, 50);
    server.button(Button1, true); // the wheel goes to the window with the keyboard focus
    server.button(Button1, false);
    ASSERT_TRUE(eventually([&] {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(server.get(), &focus, &revert);
        return focus == static_cast<::Window>(xid(window.getHandle()));
    }));
    pointAt(window.getHandle(), 50, 50); // over the view
    ASSERT_TRUE(eventually([&] { return view->entered.load() > view->left.load(); }));
    server.button(Button4, true);
    server.button(Button4, false);
    ASSERT_TRUE(eventually([&] { return window.wheels.load() == 1; }));
    EXPECT_EQ(window.wheelDelta.load(), 120.0f) << "away from the user";
    EXPECT_EQ(window.wheelButtons.load(),
              gui::Window::MouseLeftUp | gui::Window::MouseMiddleUp | gui::Window::MouseRightUp);
    server.button(Button5, true);
    server.button(Button5, false);
    ASSERT_TRUE(eventually([&] { return window.wheels.load() == 2; }));
    EXPECT_EQ(window.wheelDelta.load(), -120.0f);
    EXPECT_EQ(view->wheels.load(), 0) << "the view under the pointer is not the wheel's";

    ASSERT_TRUE(window.setFocusView(view));
    server.button(Button4, true);
    server.button(Button4, false);
    ASSERT_TRUE(eventually([&] { return view->wheels.load() == 1; }));
    EXPECT_EQ(window.wheels.load(), 3);
    EXPECT_TRUE(window.hide());
    view->release();
}
#endif

TEST_F(WindowTest, AnOpenGLViewDrawsWhatAReadBackShows) {
    TestWindow window;
    auto* view = new ClearView({10, 10, 120, 100});
    window.addView(view);
    ASSERT_TRUE(window.show());
    ASSERT_TRUE(eventually([&] { return view->attached.load(std::memory_order_acquire); }));
    EXPECT_NE(view->getContext3d(), nullptr);
    EXPECT_FALSE(view->getPalette()) << "no palette on a true-colour display";
    // The six counts are the chosen format's.
#if defined(_WIN32)
    // Wine's description counts the alpha bits into the colour depth.
    EXPECT_TRUE(view->getColorBits() == 24u || view->getColorBits() == 24u + view->getAlphaBits())
        << view->getColorBits();
#else
    EXPECT_EQ(view->getColorBits(), 24u);
#endif
    EXPECT_GE(view->getAlphaBits(), 8u);
    EXPECT_GE(view->getDepthBits(), 24u);
    EXPECT_GE(view->getStencilBits(), 8u);
    EXPECT_EQ(view->getAccumBits(), 0u);
    EXPECT_EQ(view->getAuxBuffers(), 0u);
    ASSERT_TRUE(viewable(view));
    ASSERT_TRUE(eventually([&] {
        view->invalidate();
        return shownPixel(view, 60, 50) == 0x00FF00;
    }));
    EXPECT_GT(view->frames.load(), 0);
    EXPECT_TRUE(window.hide());
    view->release();
}

// Two OpenGL views of one window share its thread: each has a record of its own context, draws
// through it into its own child window, and a view attached again gets a fresh record.
TEST_F(WindowTest, TwoOpenGLViewsOfAWindowEachDrawThroughTheirOwnRecord) {
    TestWindow window;
    auto* red = new ClearView({0, 0, 90, 90}, 0xFF0000);
    auto* blue = new ClearView({100, 0, 90, 90}, 0x0000FF);
    window.addView(red);
    window.addView(blue);
    ASSERT_TRUE(window.show());
    // Read back once the child window (made again with the chosen visual) is on the screen.
    auto drawsItsColour = [&](ClearView* view) {
        return eventually([&] { return view->attached.load(std::memory_order_acquire); }) &&
               viewable(view) && eventually([&] {
                   view->invalidate();
                   return shownPixel(view, 45, 45) == static_cast<long>(view->colour);
               });
    };
    auto ownRecord = [](ClearView* view) {
        graphics3d::Context* record = view->getContext3d();
        return record != nullptr && view->getRenderingContext() != nullptr &&
               record->getRenderingContext() == view->getRenderingContext() &&
               record->getWindow() == view->getHandle();
    };
    EXPECT_TRUE(drawsItsColour(red));
    EXPECT_TRUE(drawsItsColour(blue));
    EXPECT_TRUE(ownRecord(red));
    EXPECT_TRUE(ownRecord(blue));
    EXPECT_NE(red->getContext3d(), blue->getContext3d());

    // Out and in again on the open window: a new context, so a new record.
    graphics3d::Context* before = red->getContext3d();
    ASSERT_TRUE(window.removeView(red));
    EXPECT_EQ(before->getRenderingContext(), nullptr) << "the old record gave up its context";
    red->attached = false;
    ASSERT_TRUE(window.addView(red));
    EXPECT_TRUE(drawsItsColour(red));
    EXPECT_TRUE(ownRecord(red));
    EXPECT_NE(red->getContext3d(), before);
    EXPECT_NE(red->getContext3d(), blue->getContext3d());
    EXPECT_TRUE(drawsItsColour(blue));

    // Stretched while the other view's context is current: the viewport set is its own.
    int blueFrames = blue->frames.load();
    blue->invalidate();
    ASSERT_TRUE(eventually([&] { return blue->frames.load() > blueFrames; }));
    red->setAutoresizeMask(View::AnchorLeft | View::AnchorRight);
    window.setSize({230, 160});
    EXPECT_TRUE(eventually([&] {
        red->invalidate();
        return red->viewportWidth.load() == 120;
    }));
    EXPECT_TRUE(eventually([&] {
        blue->invalidate();
        return blue->frames.load() > blueFrames + 1 && blue->viewportWidth.load() == 90;
    }));
    EXPECT_TRUE(window.hide());
    red->release();
    blue->release();
}

TEST_F(WindowTest, TwoHundredOpenCloseCyclesLeaveNothingBehind) {
    auto* window = new TestWindow();
    auto* view = new ClearView({0, 0, 64, 64});
    window->addView(view);
    // One cycle first: what stays for the process (server connections kept for reuse, the GL
    // driver's threads) is made once.
    ASSERT_TRUE(window->show());
    ASSERT_TRUE(window->hide());
    int threads = countOwnThreads();
    int descriptors = countOwnHandles();
    int windows = server.topLevelCount();
    for (int cycle = 0; cycle < 200; ++cycle) {
        ASSERT_TRUE(window->show()) << "cycle " << cycle;
        ASSERT_TRUE(window->hide()) << "cycle " << cycle;
    }
    EXPECT_TRUE(eventually([&] { return countOwnThreads() <= threads; }))
        << countOwnThreads() << " threads, " << threads << " before";
    // The last window thread may still be closing its server connection.
    EXPECT_TRUE(eventually([&] { return countOwnHandles() <= descriptors; }))
        << countOwnHandles() << " descriptors, " << descriptors << " before";
    EXPECT_TRUE(eventually([&] {
        server.sync();
        return server.topLevelCount() <= windows;
    }));
    view->release();
    window->release();
}

// The last reference of a window may go on its own thread, from one of its hooks: the window
// closes there, its thread ends and gives up its object, and nothing touches the window again.
TEST_F(WindowTest, AWindowReleasedFromItsOwnHookClosesAndEndsItsThread) {
    class LettingGo : public TestWindow {
    public:
        explicit LettingGo(std::atomic<int>& destroyed) : destroyed(destroyed) {}
        ~LettingGo() override { ++destroyed; }
        bool closeRequested() override {
            release(); // the test handed its reference over
            return true;
        }
        std::atomic<int>& destroyed;
    };
    const int windows = server.topLevelCount();
    std::atomic<int> destroyed{0};
    auto* window = new LettingGo(destroyed);
    auto* view = new TestView({0, 0, 50, 50});
    window->addView(view);
    ASSERT_TRUE(window->show());
    ASSERT_TRUE(viewable(view));
    system::Thread* thread = window->getThread();
    thread->retain();

    server.requestClose(xid(window->getHandle()));
    ASSERT_TRUE(eventually([&] { return destroyed == 1 && !thread->isRunning(); }));
    thread->join(); // the body may still be on its way out
    EXPECT_TRUE(eventually([&] { return thread->getCount() == 1; }))
        << "the window's and the body's references are given up";
    EXPECT_EQ(view->getWindow(), nullptr);
    EXPECT_EQ(view->getHandle(), nullptr);
    EXPECT_TRUE(eventually([&] {
        server.sync();
        return server.topLevelCount() <= windows;
    }));
    thread->release();
    view->release();
}

TEST(OpenGLPalette, RampOfAn8BitFormat) {
    platform::PixelFormat format;
    format.pixelType = platform::PixelFormat::TypeRgba;
    format.colorBits = 8;
    format.redBits = 3;
    format.redShift = 0;
    format.greenBits = 3;
    format.greenShift = 3;
    format.blueBits = 2;
    format.blueShift = 6;
    platform::PaletteColor entries[256];
    ASSERT_EQ(gui::OpenGL::buildPalette(format, nullptr, entries), 256);
    auto rgb = [&](int i) {
        return std::vector<int>{entries[i].red, entries[i].green, entries[i].blue};
    };
    EXPECT_EQ(rgb(0x07), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(rgb(0x38), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(rgb(0xC0), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(rgb(0xFF), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(entries[0x07].flags, 0);
}

TEST(OpenGLPalette, ColourIndexKeepsTheSystemPaletteButTheFirstFour) {
    platform::PixelFormat format;
    format.pixelType = platform::PixelFormat::TypeColorIndex;
    format.colorBits = 4;
    platform::PaletteColor system[256];
    for (int i = 0; i < 256; ++i) {
        system[i] = {static_cast<std::uint8_t>(i), 7, 9, 0};
    }
    platform::PaletteColor entries[256];
    ASSERT_EQ(gui::OpenGL::buildPalette(format, system, entries), 16);
    EXPECT_EQ(entries[1].red, 255);
    EXPECT_EQ(entries[1].flags, platform::PaletteColor::NoCollapse);
    EXPECT_EQ(entries[3].blue, 255);
    for (int i = 4; i < 16; ++i) {
        EXPECT_EQ(entries[i].red, i);
        EXPECT_EQ(entries[i].green, 7);
    }
}

TEST(ViewConstruction, BoundsAndWorldTransformOfANewView) {
    View* view = new View({0, 0, 300, 300});
    EXPECT_EQ(view->getBounds(), (Rect{0, 0, 300, 300}));
    EXPECT_EQ(view->getWorldTransform(), graphics::Transform<float>());
    EXPECT_FALSE(view->invalidate()) << "no window";
    EXPECT_EQ(view->getClassPath(), "Object:Handler:View");
    view->release();
    gui::OpenGL* gl = new gui::OpenGL({0, 0, 10, 10});
    EXPECT_EQ(gl->getClassPath(), "Object:Handler:View:OpenGL");
    EXPECT_TRUE(gl->resized({10, 10})) << "before attach: nothing";
    gl->release();
    gui::Window* window = new gui::Window();
    EXPECT_EQ(window->getClassPath(), "Object:Handler:Messenger:Looper:Window");
    window->release();
}

} // namespace
} // namespace quorin::testing
