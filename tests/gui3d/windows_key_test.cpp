// A real key under Wine, given to the system's input queue with SendInput, reaches the
// interface control that has the root's keyboard focus: the top-level window's procedure, the
// window's focus view (an OpenGL view, whose own hook comes first), its delegate root and the
// control.

#include "tests/support/DisplaySupport.h"

#include "quorin/gui/OpenGL.h"
#include "quorin/gui/Window.h"
#include "quorin/gui3d/Root.h"
#include "quorin/gui3d/View.h"

#include <GL/gl.h>

#include <atomic>
#include <memory>

namespace quorin::gui3d::testing {
namespace {

using graphics::Point;
using graphics::Rect;
using quorin::testing::Button1;
using quorin::testing::eventually;
using quorin::testing::TestConnection;

constexpr int Width = 200;
constexpr int Height = 160;
constexpr Rect FirstFrame{20, 20, 60, 40};
constexpr Rect SecondFrame{100, 20, 60, 40};

// A control that takes the root's keyboard focus on a press and records the keys it gets.
class KeyControl : public View {
public:
    using View::View;
    bool acceptsFocus() override { return true; }
    bool keyDown(int key) override {
        lastKey = key;
        ++keys;
        return true;
    }
    bool keyChar(int character, std::uint32_t) override {
        lastChar = character;
        return true;
    }
    bool mouseButton(Point, std::uint32_t) override { return true; }
    std::atomic<int> keys{0};
    std::atomic<int> lastKey{0};
    std::atomic<int> lastChar{0};
};

class KeysView : public gui::OpenGL {
public:
    KeysView() : OpenGL({0, 0, Width, Height}) { colorBits = 24; }

    bool attach() override {
        if (!OpenGL::attach()) {
            return false;
        }
        root = new Root(getContext3d());
        root->enable();
        first = new KeyControl(FirstFrame);
        root->addView(first);
        first->release();
        second = new KeyControl(SecondFrame);
        root->addView(second);
        second->release();
        attached.store(true, std::memory_order_release);
        return true;
    }
    bool detach() override {
        if (root != nullptr) {
            root->release();
            root = nullptr;
        }
        return OpenGL::detach();
    }
    void render() override {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        root->processMessages();
        root->draw();
    }
    bool keyDown(int key) override {
        ++ownKeys;
        return OpenGL::keyDown(key);
    }

    Root* root = nullptr;
    KeyControl* first = nullptr;
    KeyControl* second = nullptr;
    std::atomic<bool> attached{false};
    std::atomic<int> ownKeys{0};
};

class KeysWindow : public gui::Window {
public:
    KeysWindow() { setSize({Width, Height}); }
    ~KeysWindow() override { hide(); }
};

class WindowsKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!platform::display().isAvailable()) {
            GTEST_SKIP() << "no display";
        }
        window = std::make_unique<KeysWindow>();
        view = new KeysView;
        window->addView(view);
        ASSERT_TRUE(window->show());
        ASSERT_TRUE(eventually([&] { return view->attached.load(std::memory_order_acquire); }));
        ASSERT_TRUE(eventually([&] { return server.isViewable(systemId(view->getHandle())); }));
    }
    void TearDown() override {
        if (window != nullptr) {
            window->hide();
            window.reset();
        }
        if (view != nullptr) {
            view->release();
        }
    }

    static std::uintptr_t systemId(platform::NativeWindow* window) {
        return platform::display().getSystemId(window);
    }
    // A click on a point of the view, which brings the window to the front with the keyboard.
    bool clickAt(int x, int y) {
        int left = 0;
        int top = 0;
        if (!server.origin(systemId(view->getHandle()), left, top)) {
            return false;
        }
        server.movePointer(left + x, top + y);
        server.button(Button1, true);
        server.button(Button1, false);
        const auto main = reinterpret_cast<HWND>(systemId(window->getHandle()));
        return eventually([&] { return GetForegroundWindow() == main; });
    }
    void type(int key) {
        server.key(key, true);
        server.key(key, false);
    }

    TestConnection server;
    std::unique_ptr<KeysWindow> window;
    KeysView* view = nullptr;
};

TEST_F(WindowsKeyTest, ASentKeyReachesTheFocusedControl) {
    ASSERT_TRUE(window->setFocusView(view));
    // The press gives the first control the root's focus.
    ASSERT_TRUE(clickAt(40, 40));
    type('X');
    ASSERT_TRUE(eventually([&] { return view->first->keys.load() >= 1; }));
    EXPECT_EQ(view->first->lastKey.load(), 'X');
    EXPECT_TRUE(eventually([&] { return view->first->lastChar.load() == 'x'; }));
    EXPECT_EQ(view->second->keys.load(), 0);
    EXPECT_EQ(view->ownKeys.load(), 0) << "the control took it before the view";

    // A press on the other control moves the focus there, and the next key follows it.
    ASSERT_TRUE(clickAt(120, 40));
    type('Y');
    ASSERT_TRUE(eventually([&] { return view->second->keys.load() >= 1; }));
    EXPECT_EQ(view->second->lastKey.load(), 'Y');
    EXPECT_EQ(view->first->keys.load(), 1);
}

} // namespace
} // namespace quorin::gui3d::testing
