// The interface root on a real OpenGL window: hit testing and hover tracking, keyboard focus,
// its message queue, repaints and re-anchoring. Input comes through the root's side of the
// OpenGL view's delegate here; tests/gui3d/interface_test.cpp sends it through the X server
// into a real OpenGL view.

#include "tests/graphics3d/GLWindow.h"

#include "quorin/application/Message.h"
#include "quorin/graphics3d/Context.h"
#include "quorin/gui/Window.h"
#include "quorin/gui3d/Button.h"
#include "quorin/gui3d/Root.h"
#include "quorin/gui3d/StringView.h"
#include "quorin/gui3d/View.h"
#include "quorin/platform/Display.h"
#include "quorin/platform/VirtualKey.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace quorin::gui3d::testing {
namespace {

using application::Message;
using graphics::Point;
using graphics::Rect;
using gui::Window;
using platform::display;

// One log shared by the recording views of a test, so the order of calls across different views
// can be compared, not just the calls each view got. Adding a view already writes "attached",
// which is why tests that care only about input clear it after their setup.
std::vector<std::string> events;

// A view that writes each hook it gets into `events`, with its name and the point it was given.
class RecordingView : public View {
public:
    // The label is kept as a bare pointer, so it must outlive the view; the tests pass string
    // literals. In the initializer the inner `label` is the parameter, the outer one the member.
    RecordingView(const char* label, const Rect& frame) : View(frame), label(label) {}

    bool attached() override { return log("attached"); }
    bool detached() override { return log("detached"); }
    bool mouseEntered(Point p, std::uint32_t) override { return log("entered", p), true; }
    bool mouseLeft() override { return log("left"), true; }
    bool mouseMoved(Point p, std::uint32_t) override { return log("moved", p), takesMoves; }
    bool mouseButton(Point p, std::uint32_t bit) override {
        lastButton = bit;
        return log("button", p), takesButtons;
    }
    bool focusLost() override { return log("focusLost"); }
    bool acceptsFocus() override { return focusable; }
    bool keyDown(int key) override {
        events.push_back(std::string(label) + ".key(" + std::to_string(key) + ")");
        return takesKeys;
    }
    bool resized(gui::Size size) override {
        lastSize = size;
        return log("resized");
    }
    bool handleMessage(Message* message) override {
        handled.push_back(message->getWhat());
        // A message that asks for another one: it must arrive in the same delivery.
        if (message->getWhat() == 99) {
            application::Messenger::post(this, 100);
        }
        return true;
    }

    bool takesMoves = true;
    bool takesButtons = true;
    bool takesKeys = true;
    bool focusable = false;
    std::uint32_t lastButton = 0;
    gui::Size lastSize;
    std::vector<std::int32_t> handled;

private:
    bool log(const char* what) {
        events.push_back(std::string(label) + "." + what);
        return true;
    }
    // Coordinates are cut to whole numbers, so a point of (21.0, 21.0) is logged as
    // "b.button(21,21)" and the expected strings need no decimals.
    bool log(const char* what, Point p) {
        events.push_back(std::string(label) + "." + what + "(" +
                         std::to_string(static_cast<int>(p.x)) + "," +
                         std::to_string(static_cast<int>(p.y)) + ")");
        return true;
    }

    const char* label;
};

// A root that records its own key hooks.
class KeyRoot : public Root {
public:
    using Root::Root;
    bool keyDown(int key) override {
        events.push_back("root.key(" + std::to_string(key) + ")");
        return true;
    }
};

class RootTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display().isAvailable()) {
            GTEST_SKIP() << "no X display";
        }
        window = std::make_unique<tests::GLWindow>(160, 120);
        ASSERT_TRUE(window->isReady()) << "no OpenGL context on this display";
        root = new KeyRoot(graphics3d::Context::lookup());
        events.clear();
    }
    void TearDown() override {
        if (root != nullptr) {
            root->release();
        }
        window.reset();
    }

    // A view added to the root, which then holds it alone.
    RecordingView* add(const char* label, const Rect& frame) {
        auto* view = new RecordingView(label, frame);
        EXPECT_TRUE(root->addView(view));
        view->release();
        return view;
    }

    std::unique_ptr<tests::GLWindow> window;
    Root* root = nullptr;
};

TEST_F(RootTest, TheRootDrawsIntoTheContextsWindowUntilItIsDestroyed) {
    EXPECT_EQ(root->getClassPath(), "Object:Handler:Messenger:Root");
    EXPECT_EQ(root->getHandle(), window->window);
    EXPECT_EQ(root->getOpenGLView(), nullptr) << "the window is no view's";
    EXPECT_FALSE(root->isLooper());
    EXPECT_FALSE(root->isEnabled());
    platform::WindowRect client;
    ASSERT_TRUE(display().getClientRect(window->window, client));
    EXPECT_EQ(root->getSize().width, static_cast<float>(client.width()));
    EXPECT_EQ(root->getSize().height, static_cast<float>(client.bottom - client.top));
    EXPECT_EQ(root->getContext().getRenderContext(), graphics3d::Context::current());

    add("a", {0, 0, 10, 10});
    root->release();
    root = nullptr;
    EXPECT_EQ((std::vector<std::string>{"a.attached", "a.detached"}), events);
}

TEST_F(RootTest, AddAndRemoveRefuseViewsOfAnotherRootOrWithAParent) {
    RecordingView* view = add("a", {0, 0, 10, 10});
    EXPECT_EQ(view->getRoot(), root);
    EXPECT_EQ(view->getContext(), &root->getContext());
    EXPECT_EQ(view->getOwner(), root) << "the root delivers its messages";
    EXPECT_FALSE(root->addView(view)) << "twice";

    tests::GLWindow second(40, 40);
    ASSERT_TRUE(second.isReady());
    // Built on the second window's context, so `view` belongs to a different root and both adding
    // and removing it must be refused, as must removing null.
    Root* other = new Root(graphics3d::Context::lookup());
    EXPECT_FALSE(other->addView(view));
    EXPECT_FALSE(other->removeView(view));
    EXPECT_FALSE(other->removeView(nullptr));
    other->release();
    ASSERT_TRUE(window->context != nullptr);
    // The work with the second window may have left another context current, so the first window's
    // is selected again before the rest of the test and TearDown.
    platform::rendering().makeCurrent(window->window, window->context);

    // The hover view goes without a mouseLeft.
    view->retain();
    root->enable();
    root->mouseMoved({5, 5}, 0);
    ASSERT_EQ(root->getHoverView(), view);
    events.clear();
    // The root drops its reference here. The extra one taken above keeps the view alive for the
    // checks that follow, and is given back at the end of the test.
    EXPECT_TRUE(root->removeView(view));
    EXPECT_EQ(root->getHoverView(), nullptr);
    EXPECT_EQ((std::vector<std::string>{"a.detached"}), events);
    EXPECT_EQ(view->getRoot(), nullptr);
    EXPECT_EQ(view->getContext(), nullptr);
    EXPECT_EQ(view->getOwner(), nullptr);
    EXPECT_TRUE(root->getViews().isEmpty());
    EXPECT_FALSE(root->removeView(view)) << "no longer the root's";
    view->release();
}

// Two overlapping views and a disabled one over everything, each hit tested in the order added.
TEST_F(RootTest, ButtonsGoToTheFirstViewUnderThePointThatTakesThem) {
    RecordingView* a = add("a", {10, 10, 50, 40});
    add("b", {40, 30, 50, 40});
    // Covers the whole window but is disabled, so a hit on it would appear as "off.button" or as a
    // taken click where nothing else lies.
    RecordingView* off = add("off", {0, 0, 160, 120});
    off->setEnabled(false);
    struct Case {
        Point at;
        bool aTakes;
        bool taken;
        std::vector<std::string> expected;
    };
    // `a` spans x 10 to 60 and y 10 to 50, `b` x 40 to 90 and y 30 to 70. Thus (45,35) lies in
    // both: less a's corner it is (35,25), less b's (5,5). The last point, (91,71), is one past
    // b's far corner.
    const Case cases[] = {
        {{10, 10}, true, true, {"a.button(0,0)"}},
        {{60, 50}, true, true, {"a.button(50,40)"}}, // right and bottom edges are inside
        {{61, 51}, true, true, {"b.button(21,21)"}},
        {{45, 35}, true, true, {"a.button(35,25)"}}, // both: the first added
        {{45, 35}, false, true, {"a.button(35,25)", "b.button(5,5)"}},
        {{5, 5}, true, false, {}}, // only the disabled view is there
        {{91, 71}, true, false, {}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::to_string(each.at.x) + "," + std::to_string(each.at.y));
        events.clear();
        a->takesButtons = each.aTakes;
        EXPECT_EQ(root->mouseButton(each.at, Window::MouseLeftDown), each.taken);
        EXPECT_EQ(events, each.expected);
    }
    // A scaled view's own coordinates: the point relative to its corner, halved.
    a->takesButtons = true;
    // A scale of two on both axes. The point (30,30) less the corner (10,10) is (20,20), which
    // halved gives the (10,10) expected below.
    a->setLocalTransform({2, 0, 0, 0, 2, 0});
    a->updateTransform();
    events.clear();
    root->mouseButton({30, 30}, Window::MouseRightUp);
    EXPECT_EQ((std::vector<std::string>{"a.button(10,10)"}), events);
    EXPECT_EQ(a->lastButton, Window::MouseRightUp);
}

// Calls the root's mouse methods directly, which works without enabling it; that switch only
// matters for input coming through the procedure. The result of mouseMoved tells whether a view
// took the move.
TEST_F(RootTest, HoverMovesFromViewToViewWithLeaveBeforeEnter) {
    RecordingView* a = add("a", {0, 0, 50, 50});
    add("b", {60, 0, 50, 50});
    events.clear();
    EXPECT_FALSE(root->mouseMoved({55, 10}, 0)) << "between the views";
    EXPECT_TRUE(root->mouseMoved({10, 10}, 0));
    EXPECT_TRUE(root->mouseMoved({20, 10}, 0));
    EXPECT_TRUE(root->mouseMoved({70, 10}, 0));
    EXPECT_FALSE(root->mouseMoved({130, 10}, 0));
    EXPECT_TRUE(root->mouseLeft()) << "nothing hovered: no call";
    // Entering reports the point in the root's coordinates, moving in the view's own: with `b` at
    // x 60, the same move gives entered(70,10) and then moved(10,10). For `a`, at the origin, the
    // two agree.
    const std::vector<std::string> expected = {
        "a.entered(10,10)", "a.moved(10,10)", "a.moved(20,10)", "a.left",
        "b.entered(70,10)", "b.moved(10,10)", "b.left",
    };
    EXPECT_EQ(events, expected);

    // A view that declines the move loses the hover at the end of the same move.
    a->takesMoves = false;
    events.clear();
    EXPECT_FALSE(root->mouseMoved({10, 10}, 0));
    EXPECT_EQ((std::vector<std::string>{"a.entered(10,10)", "a.moved(10,10)", "a.left"}), events);
    EXPECT_EQ(root->getHoverView(), nullptr);
}

// What the OpenGL view hands on: the root takes it only once enabled, enters on the first move
// and leaves once.
TEST_F(RootTest, TheDelegateTakesInputOnceEnabled) {
    RecordingView* view = add("a", {0, 0, 50, 50});
    EXPECT_FALSE(root->takesInput()) << "the view's own hooks get it until then";
    root->enable();
    EXPECT_TRUE(root->takesInput());
    const Point at{20, 30};
    EXPECT_TRUE(root->handleMouseButton(at, Window::MouseLeftDown));
    EXPECT_EQ(view->lastButton, Window::MouseLeftDown);
    EXPECT_TRUE(root->handleMouseButton(at, Window::MouseMiddleUp));
    EXPECT_EQ(view->lastButton, Window::MouseMiddleUp);
    events.clear();
    root->handleMouseMoved(at, 0);
    root->handleMouseMoved({21, 30}, 0);
    EXPECT_TRUE(root->isMouseInside());
    // The first move enters (in view coordinates), then moves with hover tracking.
    const std::vector<std::string> entered = {"a.entered(20,30)", "a.entered(20,30)",
                                              "a.moved(20,30)", "a.moved(21,30)"};
    EXPECT_EQ(events, entered);
    events.clear();
    root->handleMouseEntered(at, 0);
    EXPECT_TRUE(events.empty()) << "inside already";
    root->handleMouseLeft();
    root->handleMouseLeft();
    EXPECT_FALSE(root->isMouseInside());
    EXPECT_EQ((std::vector<std::string>{"a.left"}), events);
    EXPECT_FALSE(root->handleMouseWheel(120.0f, 0)) << "the wheel is not taken";
}

// Keys go to the focus view, then to the root's own hook when the view does not take them.
// The focus: null clears it, the loser hears of it once, a view of another root or of none is
// refused, and it goes with the view.
TEST_F(RootTest, FocusChangesTellTheLoserOnceAndRefuseForeignViews) {
    RecordingView* a = add("a", {0, 0, 10, 10});
    RecordingView* b = add("b", {20, 0, 10, 10});
    root->enable();
    events.clear();
    EXPECT_TRUE(root->handleKeyDown('K'));
    EXPECT_EQ((std::vector<std::string>{"root.key(75)"}), events) << "no focus view";

    EXPECT_TRUE(root->setFocusView(a));
    EXPECT_TRUE(root->setFocusView(a)) << "the same view again";
    auto* loose = new RecordingView("loose", {0, 0, 10, 10});
    EXPECT_FALSE(root->setFocusView(loose));
    {
        tests::GLWindow second(40, 40);
        ASSERT_TRUE(second.isReady());
        Root* other = new Root(graphics3d::Context::lookup());
        EXPECT_FALSE(other->setFocusView(a)) << "another root's view";
        other->release();
        platform::rendering().makeCurrent(window->window, window->context);
    }
    EXPECT_TRUE(root->setFocusView(a));
    EXPECT_EQ(root->getFocusView(), a);
    events.clear();
    EXPECT_TRUE(root->handleKeyDown('K'));
    a->takesKeys = false;
    EXPECT_TRUE(root->handleKeyDown('L'));
    EXPECT_EQ((std::vector<std::string>{"a.key(75)", "a.key(76)", "root.key(76)"}), events);

    events.clear();
    EXPECT_TRUE(root->setFocusView(b));
    EXPECT_TRUE(root->setFocusView(nullptr));
    EXPECT_EQ(root->getFocusView(), nullptr);
    EXPECT_TRUE(root->setFocusView(b));
    EXPECT_TRUE(root->removeView(b));
    EXPECT_EQ(root->getFocusView(), nullptr);
    EXPECT_EQ((std::vector<std::string>{"a.focusLost", "b.focusLost", "b.focusLost", "b.detached"}),
              events);
    loose->release();
}

// Tab moves the focus forward among the enabled views that accept it, round and round; a press
// gives it to the view pressed. Without any such view Tab is the root's own key.
TEST_F(RootTest, TabCyclesTheFocusAmongTheViewsThatAcceptIt) {
    RecordingView* a = add("a", {0, 0, 10, 10});
    add("plain", {20, 0, 10, 10});
    RecordingView* b = add("b", {40, 0, 10, 10});
    RecordingView* off = add("off", {60, 0, 10, 10});
    RecordingView* c = add("c", {80, 0, 10, 10});
    root->enable();
    for (RecordingView* view : {a, b, off, c}) {
        view->focusable = true;
        view->takesKeys = false;
    }
    off->setEnabled(false);
    std::vector<View*> order;
    for (int press = 0; press < 4; ++press) {
        EXPECT_TRUE(root->handleKeyDown(platform::key::Tab));
        order.push_back(root->getFocusView());
    }
    EXPECT_EQ((std::vector<View*>{a, b, c, a}), order);

    // A press over a view that accepts the focus takes it there; a release, or a press over
    // one that does not accept it, leaves it.
    EXPECT_TRUE(root->handleMouseButton({85, 5}, Window::MouseLeftDown));
    EXPECT_EQ(root->getFocusView(), c);
    EXPECT_TRUE(root->handleMouseButton({45, 5}, Window::MouseLeftUp));
    EXPECT_EQ(root->getFocusView(), c) << "a release gives no focus";
    b->focusable = false;
    EXPECT_TRUE(root->handleMouseButton({45, 5}, Window::MouseLeftDown));
    EXPECT_EQ(root->getFocusView(), c);
    EXPECT_TRUE(root->handleKeyDown(platform::key::Tab));
    EXPECT_EQ(root->getFocusView(), a) << "round past the end, past what no longer accepts";

    a->focusable = c->focusable = off->focusable = false;
    events.clear();
    EXPECT_TRUE(root->handleKeyDown(platform::key::Tab));
    EXPECT_EQ((std::vector<std::string>{"a.key(9)", "root.key(9)"}), events)
        << "none accepts it now: the focus view, then the root's own hook";
}

TEST_F(RootTest, ProcessMessagesDeliversEverythingQueuedFromAnyThreadInOrder) {
    RecordingView* view = add("a", {0, 0, 10, 10});
    // Taken before anything is posted, so equal counts later mean that each record drawn from the
    // pool was returned, whether its message was delivered or dropped.
    const std::int32_t usedBefore = Message::poolUse().messages;
    std::thread poster([&] {
        for (std::int32_t code = 1; code <= 50; ++code) {
            EXPECT_TRUE(application::Messenger::post(view, code));
        }
    });
    poster.join();
    EXPECT_TRUE(view->handled.empty()) << "nothing before the frame asks for it";
    Message urgent(7, view);
    // The stack message serves only as a pattern: the queue gets a pooled record made from it, and
    // that record is part of the pool count checked below.
    root->queueUrgentMessage(Message::newMessage(urgent));
    application::Messenger::post(view, 99);
    root->processMessages();
    // One urgent message, fifty from the thread, 99, and the 100 it triggers make 53. With the
    // urgent one at index 0, codes 1 to 50 sit at the index equal to their value.
    ASSERT_EQ(view->handled.size(), 53u);
    EXPECT_EQ(view->handled.front(), 7) << "urgent first";
    for (std::int32_t code = 1; code <= 50; ++code) {
        EXPECT_EQ(view->handled[static_cast<std::size_t>(code)], code);
    }
    EXPECT_EQ(view->handled[51], 99);
    EXPECT_EQ(view->handled[52], 100) << "queued while delivering, delivered in the same call";
    EXPECT_EQ(Message::poolUse().messages, usedBefore) << "every record went back";

    // Messages still waiting for a view that leaves the root go with it.
    view->retain();
    application::Messenger::post(view, 1);
    application::Messenger::post(root, 2);
    root->removeView(view);
    root->processMessages();
    EXPECT_EQ(view->handled.size(), 53u);
    EXPECT_EQ(Message::poolUse().messages, usedBefore);
    view->release();
}

// A view held elsewhere outlives its removal, so a message left behind for it would reach it:
// with the root's reference gone, that is a call on whatever the memory holds by then.
TEST_F(RootTest, RemovingViewsDropsTheirWaitingMessages) {
    struct Case {
        const char* name;
        bool all;
    };
    for (const Case& c : {Case{"removeView", false}, Case{"removeAllViews", true}}) {
        SCOPED_TRACE(c.name);
        RecordingView* leaving = add("leaving", {0, 0, 10, 10});
        RecordingView* other = add("other", {20, 0, 10, 10});
        leaving->retain();
        other->retain();
        const std::int32_t usedBefore = Message::poolUse().messages;
        // The two views' messages are interleaved, so dropping those of `leaving` has to pick 1
        // and 3 out from around the 2 that belongs to `other`.
        application::Messenger::post(leaving, 1);
        application::Messenger::post(other, 2);
        application::Messenger::post(leaving, 3);
        if (c.all) {
            EXPECT_TRUE(root->removeAllViews());
        } else {
            EXPECT_TRUE(root->removeView(leaving));
        }
        root->processMessages();
        EXPECT_TRUE(leaving->handled.empty());
        // Removing one view must leave the other's message in the queue; removing both must leave
        // nothing to deliver.
        EXPECT_EQ(other->handled,
                  c.all ? std::vector<std::int32_t>{} : std::vector<std::int32_t>{2});
        EXPECT_EQ(Message::poolUse().messages, usedBefore) << "every record went back";
        // Empties the root for the next pass, and takes its reference to `other` away before the
        // test gives up its own.
        root->removeAllViews();
        leaving->release();
        other->release();
    }
}

TEST_F(RootTest, ResizingTheWindowReanchorsTheViewsEvenWhileDisabled) {
    RecordingView* fixed = add("fixed", {10, 10, 20, 20});
    RecordingView* corner = add("corner", {100, 80, 20, 20});
    corner->setAutoresizeMask(View::AnchorRight | View::AnchorBottom);
    RecordingView* stretched = add("stretched", {10, 50, 100, 20});
    stretched->setAutoresizeMask(View::AnchorLeft | View::AnchorRight | View::AnchorTop);
    const gui::Size before = root->getSize();
    // As the OpenGL view reports its child window's new size.
    root->handleResized({before.width + 30, before.height + 20});
    const gui::Size after = root->getSize();
    ASSERT_EQ(after.width, before.width + 30);
    ASSERT_EQ(after.height, before.height + 20);
    EXPECT_EQ(root->getLastSize(), after);
    EXPECT_EQ(fixed->getFrame(), (Rect{10, 10, 20, 20}));
    EXPECT_EQ(corner->getFrame(), (Rect{130, 100, 20, 20}));
    EXPECT_EQ(stretched->getFrame(), (Rect{10, 50, 130, 20}));
    EXPECT_EQ(stretched->getBounds(), (Rect{0, 0, 130, 20}));
    EXPECT_EQ(stretched->lastSize.width, 130.0f);
    EXPECT_EQ(corner->getWorldTransform().c, 130.0f);
    // Hit testing follows the new frame.
    events.clear();
    root->mouseButton({135, 105}, Window::MouseLeftDown);
    EXPECT_EQ((std::vector<std::string>{"corner.button(5,5)"}), events);
}

// A window with a context current on this thread whose sink counts the paints, so a test sees
// whether something asked for one: update() paints at once what the update region holds.
class PaintCountingWindow final : public platform::WindowEvents {
public:
    PaintCountingWindow() {
        platform::WindowOptions options;
        options.className = "quorin::tests::gui3d";
        options.width = 160;
        options.height = 120;
        // Shown: a hidden window is never painted. The server's own exposures reach the window
        // only through the thread's queue, which nothing here takes messages from.
        options.visible = true;
        window = display().createWindow(options, this);
        if (window == nullptr) {
            return;
        }
        platform::PixelFormat request;
        request.flags = platform::PixelFormat::DrawToWindow | platform::PixelFormat::SupportOpenGL |
                        platform::PixelFormat::DoubleBuffer;
        request.colorBits = 24;
        platform::Rendering& rendering = platform::rendering();
        const int format = rendering.choosePixelFormat(window, request);
        if (format == 0 || !rendering.setPixelFormat(window, format)) {
            return;
        }
        context = rendering.createContext(window);
        if (context != nullptr && !rendering.makeCurrent(window, context)) {
            rendering.deleteContext(context);
            context = nullptr;
        }
    }
    ~PaintCountingWindow() {
        if (context != nullptr) {
            platform::rendering().makeCurrent(nullptr, nullptr);
            platform::rendering().deleteContext(context);
            graphics3d::Context::forget(context);
        }
        if (window != nullptr) {
            display().destroyWindow(window);
        }
    }
    // Whether a paint was asked for since the last call.
    bool painted() {
        const int before = paints;
        display().update(window);
        return paints > before;
    }

    void created(platform::NativeWindow*) override {}
    void destroyed() override {}
    void moved(int, int) override {}
    void resized(int, int) override {}
    void exposed(const platform::WindowRect&) override { ++paints; }
    void closeRequested() override {}
    void activated(bool) override {}
    void focusChanged(bool) override {}
    bool key(const platform::KeyEvent&) override { return false; }
    bool text(std::uint32_t, std::uint32_t) override { return false; }
    bool pointerMoved(const platform::PointerEvent&) override { return false; }
    bool pointerButton(const platform::PointerEvent&, platform::Button, bool) override {
        return false;
    }
    bool wheel(const platform::PointerEvent&, float) override { return false; }
    void pointerEntered(const platform::PointerEvent&) override {}
    void pointerLeft() override {}

    platform::NativeWindow* window = nullptr;
    platform::NativeGLContext* context = nullptr;
    int paints = 0;
};

// Every change that alters the next frame asks for one, once, from the window's thread or
// another; what changes nothing asks for none (a label set to its own text every frame would
// otherwise paint without end).
TEST(RootRepaint, EachChangeOfTheNextFrameAsksForARepaint) {
    if (!display().isAvailable()) {
        GTEST_SKIP() << "no display";
    }
    PaintCountingWindow window;
    ASSERT_NE(window.context, nullptr) << "no OpenGL context on this display";
    auto* root = new Root(graphics3d::Context::lookup());
    auto* label = new StringView({10, 10, 50, 20}, "Hg");
    auto* button = new Button({10, 40, 50, 20}, Message(1, root), "Go");
    window.painted();
    struct Case {
        const char* change;
        std::function<void()> make;
        bool asks;
    };
    const Case cases[] = {
        {"add a label", [&] { root->addView(label); }, true},
        {"add a button", [&] { root->addView(button); }, true},
        {"enable the root", [&] { root->enable(); }, true},
        {"the label's text", [&] { label->setText("Cube+Box"); }, true},
        {"the same text again", [&] { label->setText("Cube+Box"); }, false},
        {"the same text as a string", [&] { label->setText(types::String("Cube+Box")); }, false},
        {"the label's colour",
         [&] {
             label->setColor({1, 0, 0, 0});
         },
         true},
        {"the same colour",
         [&] {
             label->setColor({1, 0, 0, 0});
         },
         false},
        {"the label's font", [&] { label->setFont(nullptr); }, true},
        {"the label's frame",
         [&] {
             label->setFrame({12, 10, 50, 20});
             label->applyFrame();
         },
         true},
        {"disable the label", [&] { label->setEnabled(false); }, true},
        {"disable it again", [&] { label->setEnabled(false); }, false},
        {"hover the button",
         [&] {
             root->handleMouseMoved({20, 45}, 0);
         },
         true},
        {"move over it",
         [&] {
             root->handleMouseMoved({21, 45}, 0);
         },
         false},
        {"press it",
         [&] {
             root->handleMouseButton({21, 45}, Window::MouseLeftDown);
         },
         true},
        {"release it (fires)",
         [&] {
             root->handleMouseButton({21, 45}, Window::MouseLeftUp);
         },
         true},
        {"deliver the fired message", [&] { root->processMessages(); }, false},
        {"leave the button", [&] { root->handleMouseLeft(); }, true},
        {"a message from another thread",
         [&] { std::thread([&] { application::Messenger::post(root, 2); }).join(); }, true},
        {"the button's font", [&] { button->setFont(nullptr); }, true},
        {"remove the label", [&] { root->removeView(label); }, true},
        {"remove all views", [&] { root->removeAllViews(); }, true},
        {"remove all of none", [&] { root->removeAllViews(); }, false},
    };
    label->retain();
    button->retain();
    for (const Case& each : cases) {
        each.make();
        EXPECT_EQ(window.painted(), each.asks) << each.change;
    }
    root->processMessages();
    label->release();
    label->release();
    button->release();
    button->release();
    root->release();
}

} // namespace
} // namespace quorin::gui3d::testing
