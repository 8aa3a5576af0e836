// A button and a label of an interface root over a real OpenGL view of a real window: clicked
// through the X server with XTest, and drawn by Mesa, with the frames read back on the
// window's thread as they are rendered.

#include "tests/gui3d/Gui3dSupport.h"
#include "tests/support/DisplaySupport.h"

#include "quorin/application/Message.h"
#include "quorin/application/Messenger.h"
#include "quorin/gui/OpenGL.h"
#include "quorin/gui/Window.h"
#include "quorin/gui3d/Button.h"
#include "quorin/gui3d/Root.h"
#include "quorin/gui3d/StringView.h"
#include "quorin/platform/Platform.h"
#include "quorin/platform/VirtualKey.h"

#include <GL/gl.h>
#if !defined(_WIN32)
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

namespace quorin::gui3d::testing {
namespace {

using application::Message;
using graphics::Point;
using graphics::Rect;
using quorin::testing::eventually;
using quorin::testing::TestConnection;
#if defined(_WIN32)
using quorin::testing::Button1;
using quorin::testing::Button2;
using quorin::testing::Button3;
#endif

constexpr int Width = 240;
constexpr int Height = 200;
// The button, and a point of its fill away from caption and border.
constexpr Rect ButtonFrame{20, 20, 120, 40};
constexpr int FillX = 24;
constexpr int FillY = 24;
// The label's baseline is its frame's top edge.
constexpr Rect LabelFrame{10, 150, 200, 40};
// Two controls that take the keyboard focus and draw nothing, right of the button.
constexpr Rect FirstKeysFrame{150, 20, 60, 30};
constexpr Rect SecondKeysFrame{150, 60, 60, 30};

// Message codes the view serves on the window's thread.
constexpr std::int32_t Clicked = 1;
constexpr std::int32_t Enable = 2;
constexpr std::int32_t ChangeLabel = 3;
constexpr std::int32_t Marker = 4;
constexpr std::int32_t ChangeFit = 5;

class CountingButton : public Button {
public:
    using Button::Button;
    bool fire() override {
        ++fires;
        return Button::fire();
    }
    bool mouseLeft() override {
        ++leaves;
        return Button::mouseLeft();
    }
    std::atomic<int> fires{0};
    std::atomic<int> leaves{0};
};

// A control that accepts the root's keyboard focus and takes every key but Tab and Escape; it
// counts the letters.
class KeyControl : public View {
public:
    using View::View;
    bool acceptsFocus() override { return true; }
    bool keyDown(int key) override {
        if (key == platform::key::Tab || key == platform::key::Escape) {
            return false;
        }
        if (key >= 'A' && key <= 'Z') {
            lastKey = key;
            ++keys;
        }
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

// An OpenGL view with an interface root holding one button, one label and two key controls. Each
// frame delivers the root's messages, draws the interface and keeps a read-back of the picture.
class InterfaceView : public gui::OpenGL {
public:
    // `major`.`minor` above 1.0 asks for that version's compatibility profile.
    InterfaceView(const freetype::Font* font, bool enabled, int major = 1, int minor = 0)
        : OpenGL({0, 0, Width, Height}), font(font), enabledAtStart(enabled) {
        colorBits = 24;
        depthBits = 24;
        glMajor = major;
        glMinor = minor;
        glProfile = Profile::Compatibility;
    }

    bool attach() override {
        if (!OpenGL::attach()) {
            return false;
        }
        root = new Root(getContext3d());
        if (enabledAtStart) {
            root->enable();
        }
        button = new CountingButton(ButtonFrame, Message(Clicked, this), "Go");
        button->setFont(font);
        root->addView(button);
        button->release();
        label = new StringView(LabelFrame, "Hg");
        label->setFont(font);
        root->addView(label);
        label->release();
        first = new KeyControl(FirstKeysFrame);
        root->addView(first);
        first->release();
        second = new KeyControl(SecondKeysFrame);
        root->addView(second);
        second->release();
        attached.store(true, std::memory_order_release);
        return true;
    }
    bool detach() override {
        // The root goes while its window and the rendering context are still there.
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
        glFinish();
        std::lock_guard<std::mutex> held(lock);
        glReadBuffer(GL_BACK);
        picture.read(Width, Height);
        shown = label->getShownText().getText();
        ++frames;
    }
    bool handleMessage(Message* message) override {
        switch (message->getWhat()) {
        case Clicked: {
            const Message::Parameter* source = message->findParameter("source");
            sourceSeen.store(source != nullptr ? source->getPointer() : nullptr);
            ++clicks;
            break;
        }
        case Enable:
            root->enable();
            break;
        case ChangeLabel: {
            std::lock_guard<std::mutex> held(lock);
            label->setText(nextText.c_str());
            break;
        }
        case Marker:
            ++markers;
            break;
        case ChangeFit:
            label->setFit(static_cast<StringView::Fit>(nextFit.load()));
            break;
        default:
            break;
        }
        return true;
    }
    // The view's own hook, reached only while the root lets input through.
    bool mouseButton(Point, std::uint32_t) override {
        ++ownClicks;
        return true;
    }
    // The view's own key hook: it gets what the interface's focused control and the root
    // leave.
    bool keyDown(int key) override {
        ++ownKeys;
        lastOwnKey = key;
        return OpenGL::keyDown(key);
    }

    Pixels frame() {
        std::lock_guard<std::mutex> held(lock);
        return picture;
    }
    void setLabel(const std::string& text) {
        {
            std::lock_guard<std::mutex> held(lock);
            nextText = text;
        }
        application::Messenger::post(this, ChangeLabel);
    }

    void setFit(StringView::Fit fit) {
        nextFit.store(static_cast<int>(fit));
        application::Messenger::post(this, ChangeFit);
    }
    // The label's text as the last frame showed it.
    std::string shownText() {
        std::lock_guard<std::mutex> held(lock);
        return shown;
    }

    const freetype::Font* font;
    const bool enabledAtStart;
    Root* root = nullptr;
    CountingButton* button = nullptr;
    StringView* label = nullptr;
    KeyControl* first = nullptr;
    KeyControl* second = nullptr;
    std::atomic<bool> attached{false};
    std::atomic<int> frames{0};
    std::atomic<int> clicks{0};
    std::atomic<int> ownClicks{0};
    std::atomic<int> ownKeys{0};
    std::atomic<int> lastOwnKey{0};
    std::atomic<int> markers{0};
    std::atomic<void*> sourceSeen{nullptr};
    std::atomic<int> nextFit{0};

private:
    std::mutex lock;
    Pixels picture;
    std::string shown;
    std::string nextText;
};

class TestWindow : public gui::Window {
public:
    TestWindow() { setSize({Width, Height}); }
    ~TestWindow() override { hide(); }
};

bool closeTo(long rgb, long expected) {
    for (int shift : {16, 8, 0}) {
        const long a = rgb >> shift & 0xFF;
        const long b = expected >> shift & 0xFF;
        if (a - b > 2 || b - a > 2) {
            return false;
        }
    }
    return true;
}

constexpr long NormalFill = 0x333333;
constexpr long HoverFill = 0x4C4C4C;
constexpr long PressedFill = 0xCC9933;

class InterfaceTest : public ::testing::Test {
protected:
    // Clicks and keys go through the window system; the display-less egl backend only draws.
    static bool hasServer() { return std::strcmp(platform::backendName(), "egl") != 0; }

    void SetUp() override {
        if (!platform::display().isAvailable()) {
            GTEST_SKIP() << "no X display";
        }
        if (hasServer()) {
            ASSERT_TRUE(server.isOpen());
        }
        font = dejaVu(18.0f);
        if (font == nullptr) {
            GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
        }
    }
    void TearDown() override {
        if (window != nullptr) {
            window->hide();
            window.reset();
        }
        // Out of the way of the next case's window: a window made under the pointer shows its
        // button hovered (under Wine every case of the binary shares one pointer).
        if (hasServer() && server.isOpen()) {
            server.movePointer(1000, 700);
        }
        if (view != nullptr) {
            view->release();
        }
    }

    void open(bool enabled, int major = 1, int minor = 0) {
        window = std::make_unique<TestWindow>();
        view = new InterfaceView(font.get(), enabled, major, minor);
        window->addView(view);
        ASSERT_TRUE(window->show());
        ASSERT_TRUE(eventually([&] { return view->attached.load(std::memory_order_acquire); }));
        if (hasServer()) {
            ASSERT_TRUE(eventually([&] { return server.isViewable(xid()); }));
        }
        ASSERT_TRUE(shows([](const Pixels& p) { return closeTo(p.at(FillX, FillY), NormalFill); }))
            << "the button's normal look";
    }
    std::uintptr_t xid() { return platform::display().getSystemId(view->getHandle()); }

    // Repaints until a frame rendered from now on passes `check`.
    template <typename Check>
    bool shows(Check check) {
        return eventually([&] {
            const int seen = view->frames.load();
            view->invalidate();
            if (!eventually([&] { return view->frames.load() > seen; }, 5.0)) {
                return false;
            }
            return check(view->frame());
        });
    }
    // Moves the pointer to a point of the view's child window.
    void pointAt(int x, int y) {
        int left = 0;
        int top = 0;
        ASSERT_TRUE(server.origin(xid(), left, top));
        server.movePointer(left + x, top + y);
    }
    // Waits until the window's thread has handled everything that reached it before now.
    void settle() {
        const int before = view->markers.load();
        ASSERT_TRUE(application::Messenger::post(view, Marker));
        ASSERT_TRUE(eventually([&] { return view->markers.load() > before; }));
    }
    void click(unsigned int button) {
        server.button(button, true);
        server.button(button, false);
    }
#if !defined(_WIN32)
    void type(KeySym symbol) {
        server.key(symbol, true);
        server.key(symbol, false);
    }
    // Clicks a point of the view and waits until the window has the keyboard focus.
    bool focusWindowAt(int x, int y) {
        pointAt(x, y);
        click(Button1);
        const auto top =
            static_cast<::Window>(platform::display().getSystemId(window->getHandle()));
        return eventually([&] {
            ::Window focus = 0;
            int revert = 0;
            XGetInputFocus(server.get(), &focus, &revert);
            return focus == top;
        });
    }
#endif

    TestConnection server;
    FontPointer font;
    std::unique_ptr<TestWindow> window;
    InterfaceView* view = nullptr;
};

TEST_F(InterfaceTest, AClickOnAButtonPostsItsMessageOnceWithTheButtonAsSource) {
    open(true);
    pointAt(80, 40);
    ASSERT_TRUE(shows([](const Pixels& p) { return closeTo(p.at(FillX, FillY), HoverFill); }))
        << "hover look under the pointer";
    server.button(Button1, true);
    ASSERT_TRUE(shows([](const Pixels& p) { return closeTo(p.at(FillX, FillY), PressedFill); }))
        << "pressed look while held";
    EXPECT_EQ(view->clicks.load(), 0) << "a press alone does not fire";
    server.button(Button1, false);
    ASSERT_TRUE(eventually([&] { return view->clicks.load() >= 1; }));
    settle();
    EXPECT_EQ(view->clicks.load(), 1);
    EXPECT_EQ(view->button->fires.load(), 1);
    EXPECT_EQ(view->sourceSeen.load(), static_cast<void*>(view->button));
    EXPECT_EQ(view->ownClicks.load(), 0) << "the root took the input";
    EXPECT_TRUE(shows([](const Pixels& p) { return closeTo(p.at(FillX, FillY), HoverFill); }));

    // A press, moves within the button and a release: one more click.
    server.button(Button1, true);
    pointAt(90, 45);
    pointAt(100, 50);
    server.button(Button1, false);
    ASSERT_TRUE(eventually([&] { return view->clicks.load() >= 2; }));
    settle();
    EXPECT_EQ(view->clicks.load(), 2);

    // Leaving the window leaves the button, once.
    const int leaves = view->button->leaves.load();
    pointAt(Width + 200, Height + 200);
    EXPECT_TRUE(eventually([&] { return view->button->leaves.load() == leaves + 1; }));
    settle();
    EXPECT_EQ(view->button->leaves.load(), leaves + 1);
    EXPECT_TRUE(shows([](const Pixels& p) { return closeTo(p.at(FillX, FillY), NormalFill); }));
}

TEST_F(InterfaceTest, APressReleasedOffTheButtonOrAnotherButtonPostsNothing) {
    open(true);
    pointAt(80, 40);
    server.button(Button1, true);
    ASSERT_TRUE(shows([](const Pixels& p) { return closeTo(p.at(FillX, FillY), PressedFill); }));
    pointAt(200, 120); // off the button, still over the OpenGL view
    server.button(Button1, false);
    settle();
    EXPECT_TRUE(shows([](const Pixels& p) { return closeTo(p.at(FillX, FillY), NormalFill); }))
        << "the press was cancelled: normal look";
    EXPECT_EQ(view->clicks.load(), 0);

    // Middle and right clicks are taken by the button and change nothing.
    pointAt(80, 40);
    click(Button2);
    click(Button3);
    settle();
    EXPECT_EQ(view->clicks.load(), 0);
    EXPECT_EQ(view->ownClicks.load(), 0) << "no input got past the root";
    EXPECT_TRUE(shows([](const Pixels& p) { return closeTo(p.at(FillX, FillY), HoverFill); }));
}

TEST_F(InterfaceTest, BeforeTheRootIsEnabledClicksReachTheOpenGLView) {
    open(false);
    pointAt(80, 40);
    click(Button1);
    ASSERT_TRUE(eventually([&] { return view->ownClicks.load() == 2; }));
    settle();
    EXPECT_EQ(view->clicks.load(), 0);

    ASSERT_TRUE(application::Messenger::post(view, Enable));
    settle();
    pointAt(81, 41);
    click(Button1);
    ASSERT_TRUE(eventually([&] { return view->clicks.load() == 1; }));
    settle();
    EXPECT_EQ(view->ownClicks.load(), 2);
}

TEST_F(InterfaceTest, ALabelShowsItsTextAboveItsFrameAndEachChangeOnTheNextFrame) {
    open(true);
    const int baseline = static_cast<int>(LabelFrame.y);
    // Ink above the baseline and, for the g, a little below; nothing right of the short text.
    auto hasText = [&](const Pixels& p) {
        return p.litIn(10, baseline - 30, 60, baseline) > 30 &&
               p.litIn(10, baseline, 60, baseline + 8) > 0 && p.litIn(70, 100, Width, Height) == 0;
    };
    auto blank = [&](const Pixels& p) { return p.litIn(0, 100, Width, Height) == 0; };
    ASSERT_TRUE(shows(hasText));
    EXPECT_EQ(view->frame().litIn(0, baseline + 8, Width, Height), 0)
        << "only descenders reach into the frame";

    view->setLabel("");
    EXPECT_TRUE(shows(blank));
    view->setLabel("Cube+Box  ");
    EXPECT_TRUE(shows([&](const Pixels& p) {
        return p.litIn(10, baseline - 30, 60, baseline) > 30 &&
               p.litIn(70, baseline - 30, Width, baseline) > 30;
    })) << "the longer text reaches further right";
    view->setLabel("Hg");
    EXPECT_TRUE(shows(hasText));
}

// A line wider than its label: by default it runs on past the frame, as it always has; cut, it
// stops at the frame's edge; elided, it ends in "…" within the frame.
TEST_F(InterfaceTest, ALabelWiderThanItsFrameRunsOnIsCutOrIsElided) {
    open(true);
    const int baseline = static_cast<int>(LabelFrame.y);
    const int edge = static_cast<int>(LabelFrame.x + LabelFrame.width);
    const std::string text = "Cube+AlignedBox  Cube+Box  AlignedBox+Box  ";
    ASSERT_GT(font->measure(text.c_str()).width, LabelFrame.width) << "the line is too wide";
    view->setLabel(text);
    EXPECT_TRUE(shows([&](const Pixels& p) { return p.litIn(edge + 2, 100, Width, Height) > 20; }))
        << "by default the line runs on";
    EXPECT_EQ(view->shownText(), text);

    view->setFit(StringView::Fit::Clip);
    EXPECT_TRUE(shows([&](const Pixels& p) {
        return p.litIn(edge, 100, Width, Height) == 0 && p.litIn(edge - 12, 100, edge, Height) > 5;
    })) << "cut at the frame's right edge, drawn up to it";

    view->setFit(StringView::Fit::Elide);
    EXPECT_TRUE(shows([&](const Pixels& p) { return p.litIn(edge + 1, 100, Width, Height) == 0; }));
    const std::string shown = view->shownText();
    const std::string ellipsis = "\xE2\x80\xA6";
    ASSERT_GT(shown.size(), ellipsis.size());
    EXPECT_EQ(shown.substr(shown.size() - ellipsis.size()), ellipsis);
    EXPECT_EQ(
        text.compare(0, shown.size() - ellipsis.size(), shown, 0, shown.size() - ellipsis.size()),
        0)
        << "the start of the text, then the ellipsis";
    EXPECT_LE(font->measure(shown.c_str()).width, LabelFrame.width);
    // One more character would not have fitted.
    const std::string longer = text.substr(0, shown.size() - ellipsis.size() + 1).append(ellipsis);
    EXPECT_GT(font->measure(longer.c_str()).width, LabelFrame.width);
    // The ellipsis's three dots sit on the baseline at the end of the shown text.
    const float start =
        LabelFrame.x + font->measure(shown.substr(0, shown.size() - 3).c_str()).width;
    EXPECT_GT(view->frame().litIn(static_cast<int>(start), baseline - 4, edge + 1, baseline + 1),
              3);

    view->setLabel("Hg");
    EXPECT_TRUE(shows([&](const Pixels& p) { return p.litIn(70, 100, Width, Height) == 0; }));
    EXPECT_EQ(view->shownText(), "Hg") << "a line that fits is left whole";
}

// A change of the label's text shows with nobody asking for a repaint: the label asks.
TEST_F(InterfaceTest, ALabelsNewTextShowsWithoutARepaintAskedFromOutside) {
    open(true);
    const int baseline = static_cast<int>(LabelFrame.y);
    ASSERT_TRUE(
        shows([&](const Pixels& p) { return p.litIn(10, baseline - 30, 60, baseline) > 30; }));
    settle(); // whatever the open asked for is painted
    const int before = view->frames.load();
    view->setLabel("");
    EXPECT_TRUE(eventually([&] {
        return view->frames.load() > before && view->frame().litIn(0, 100, Width, Height) == 0;
    })) << "the emptied label";
    const int emptied = view->frames.load();
    view->setLabel("Cube+Box  ");
    EXPECT_TRUE(eventually([&] {
        return view->frames.load() > emptied &&
               view->frame().litIn(70, baseline - 30, Width, baseline) > 30;
    })) << "the longer text";
}

#if !defined(_WIN32)
// A key typed on the X server reaches the interface control with the root's focus: through the
// window, its focus view (the OpenGL view's own hook first) and the root.
TEST_F(InterfaceTest, ARealKeyReachesTheFocusedControl) {
    open(true);
    ASSERT_TRUE(window->setFocusView(view));
    ASSERT_TRUE(focusWindowAt(170, 30)); // the press gives the first control the root's focus
    type(XK_x);
    ASSERT_TRUE(eventually([&] { return view->first->keys.load() == 1; }));
    EXPECT_EQ(view->first->lastKey.load(), 'X');
    EXPECT_TRUE(eventually([&] { return view->first->lastChar.load() == 'x'; }));
    EXPECT_EQ(view->second->keys.load(), 0);
    EXPECT_EQ(view->ownKeys.load(), 0) << "the control took it before the view";
    // What the control leaves goes on through the root to the view's own hook.
    type(XK_Escape);
    ASSERT_TRUE(eventually([&] { return view->ownKeys.load() == 1; }));
    EXPECT_EQ(view->lastOwnKey.load(), platform::key::Escape);
    EXPECT_EQ(view->first->keys.load(), 1);
}

// Tab and Shift+Tab move the root's focus between the two controls.
TEST_F(InterfaceTest, TabAndShiftTabMoveTheFocusBetweenControls) {
    open(true);
    ASSERT_TRUE(window->setFocusView(view));
    ASSERT_TRUE(focusWindowAt(170, 30));
    type(XK_Tab);
    type(XK_y);
    ASSERT_TRUE(eventually([&] { return view->second->keys.load() == 1; }));
    EXPECT_EQ(view->second->lastKey.load(), 'Y');
    server.key(XK_Shift_L, true);
    type(XK_Tab);
    server.key(XK_Shift_L, false);
    type(XK_z);
    ASSERT_TRUE(eventually([&] { return view->first->keys.load() == 1; }));
    EXPECT_EQ(view->first->lastKey.load(), 'Z');
    EXPECT_EQ(view->second->keys.load(), 1);
    type(XK_Tab);
    type(XK_Tab);
    type(XK_w);
    ASSERT_TRUE(eventually([&] { return view->first->keys.load() == 2; })) << "round again";
}
#endif

// A context asked for by version and profile keeps the fixed-function pipeline the toolkit
// draws with.
TEST_F(InterfaceTest, TheInterfaceDrawsInAVersion33CompatibilityContext) {
    open(true, 3, 3);
    const int baseline = static_cast<int>(LabelFrame.y);
    EXPECT_TRUE(shows([&](const Pixels& p) {
        return p.litIn(10, baseline - 30, 60, baseline) > 30 &&
               p.litIn(10, baseline, 60, baseline + 8) > 0;
    }));
}

// The root shows the shape of the interface view under the pointer as it hovers, and the
// OpenGL view's own over the rest of it (and over views that were given none).
TEST_F(InterfaceTest, TheViewUnderThePointerSetsTheCursor) {
#if defined(_WIN32)
    // The cursor the window's thread shows: what WM_SETCURSOR set.
    auto shownIs = [&](platform::PointerShape shape) {
        static const LPCWSTR system[] = {
            reinterpret_cast<LPCWSTR>(IDC_ARROW), reinterpret_cast<LPCWSTR>(IDC_IBEAM),
            reinterpret_cast<LPCWSTR>(IDC_HAND), reinterpret_cast<LPCWSTR>(IDC_CROSS)};
        const unsigned int expected =
            quorin::testing::cursorResource(system[static_cast<int>(shape)]);
        unsigned int cursor = 0;
        auto read = [&] { cursor = quorin::testing::cursorResource(GetCursor()); };
        platform::display().runOnOwner(
            view->getHandle(), [](void* body) { (*static_cast<decltype(read)*>(body))(); }, &read);
        return cursor == expected;
    };
#else
    // The name of the cursor the server shows: libXcursor names what it loads from a theme.
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XFixesQueryExtension(server.get(), &eventBase, &errorBase) ||
        !XFixesQueryVersion(server.get(), &major, &minor) || major < 2) {
        GTEST_SKIP() << "no XFixes 2: the cursor's name cannot be read";
    }
    if (access("/usr/share/icons/DMZ-White/cursors/left_ptr", R_OK) != 0) {
        GTEST_SKIP() << "dmz-cursor-theme missing (tools/packages.txt)";
    }
    setenv("XCURSOR_THEME", "DMZ-White", 1);
    auto shownIs = [&](platform::PointerShape shape) {
        static const char* names[] = {"left_ptr", "xterm", "hand2", "crosshair"};
        XFixesCursorImage* image = XFixesGetCursorImage(server.get());
        if (image == nullptr) {
            return false;
        }
        const bool same =
            image->name != nullptr && std::string(image->name) == names[static_cast<int>(shape)];
        XFree(image);
        return same;
    };
#endif
    open(true);
    view->setCursor(platform::PointerShape::Crosshair);
    auto onViewThread = [&](auto body) {
        platform::display().runOnOwner(
            view->getHandle(), [](void* context) { (*static_cast<decltype(body)*>(context))(); },
            &body);
    };
    onViewThread([&] {
        view->button->setCursor(platform::PointerShape::Hand);
        view->first->setCursor(platform::PointerShape::IBeam);
    });
    struct Case {
        int x;
        int y;
        platform::PointerShape shape;
    };
    const Case cases[] = {
        {80, 40, platform::PointerShape::Hand},        // the button
        {180, 35, platform::PointerShape::IBeam},      // the first key control
        {180, 75, platform::PointerShape::Crosshair},  // the second, which has none
        {100, 120, platform::PointerShape::Crosshair}, // no view
        {80, 40, platform::PointerShape::Hand},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::to_string(each.x) + "," + std::to_string(each.y));
        pointAt(each.x, each.y);
        // Under Wine a move can be lost on the way (a window made just before, or a busy
        // machine): until the shape shows, the pointer moves again, a pixel aside and back.
        int nudge = 0;
        EXPECT_TRUE(eventually([&] {
            if (shownIs(each.shape)) {
                return true;
            }
            pointAt(each.x + (++nudge & 1), each.y);
            return false;
        }));
    }
    // A view under the pointer that goes, and one that changes its shape there.
    onViewThread([&] { view->root->removeView(view->button); });
    EXPECT_TRUE(eventually([&] { return shownIs(platform::PointerShape::Crosshair); }));
    pointAt(180, 36);
    EXPECT_TRUE(eventually([&] { return shownIs(platform::PointerShape::IBeam); }));
    onViewThread([&] { view->first->setCursor(platform::PointerShape::Arrow); });
    EXPECT_TRUE(eventually([&] { return shownIs(platform::PointerShape::Arrow); }));
}

} // namespace
} // namespace quorin::gui3d::testing
