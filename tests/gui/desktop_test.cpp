// What the desktop reads from a program's windows and what it tells the program, on a real X
// server of the test's own (tools/private-display), so changing its resources disturbs no
// other test.

#include "tests/support/DisplaySupport.h"

#include "quorin/gui/View.h"
#include "quorin/gui/Window.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>

#include <climits>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>

#include <unistd.h>

namespace quorin::testing {
namespace {

class PlainWindow : public gui::Window {
public:
    PlainWindow() { setSize({120, 100}); }
    ~PlainWindow() override { hide(); }
};

std::uintptr_t xid(platform::NativeWindow* window) {
    return platform::display().getSystemId(window);
}

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!platform::display().isAvailable() || !server.isOpen()) {
            GTEST_SKIP() << "no X display";
        }
    }

    TestConnection server;
};

// Window managers and tools (xdotool getwindowpid, xkill) find a window's process by these.
TEST_F(DesktopTest, TopLevelWindowsNameTheirProcessAndChildWindowsHaveTheirName) {
    PlainWindow window;
    auto* view = new gui::View({0, 0, 50, 50});
    window.addView(view);
    ASSERT_TRUE(window.show());
    auto top = static_cast<::Window>(xid(window.getHandle()));

    Atom pidAtom = XInternAtom(server.get(), "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(server.get(), top, pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                 &format, &count, &after, &data),
              Success);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(format, 32);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(*reinterpret_cast<long*>(data), static_cast<long>(getpid()));
    XFree(data);

    char host[HOST_NAME_MAX + 1] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    XTextProperty machine{};
    ASSERT_NE(XGetWMClientMachine(server.get(), top, &machine), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(machine.value), machine.nitems), host);
    XFree(machine.value);

    // The views are attached after show() returns.
    ASSERT_TRUE(eventually([&] { return view->getHandle() != nullptr; }));
    char* name = nullptr;
    ASSERT_NE(XFetchName(server.get(), static_cast<::Window>(xid(view->getHandle())), &name), 0);
    EXPECT_STREQ(name, gui::View::windowName);
    XFree(name);
    EXPECT_TRUE(window.hide());
    view->release();
}

// The content scale is the resource database's Xft.dpi over 96, read again each time, so a
// change made while the program runs shows; without one, or with nonsense, it is 1.
TEST_F(DesktopTest, TheContentScaleFollowsXftDpi) {
    if (std::system("command -v xrdb >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xrdb missing (tools/packages.txt)";
    }
    PlainWindow window;
    ASSERT_TRUE(window.show());
    struct Case {
        const char* resources; // null: the database is emptied
        float scale;
    };
    const Case cases[] = {
        {nullptr, 1.0f},
        {"Xft.dpi: 144", 1.5f},
        {"Xft.antialias: 1\\nXft.dpi: 192", 2.0f},
        {"Xft.dpi: 96", 1.0f},
        {"Xft.dpi: 0", 1.0f},
        {"Xft.dpi: many", 1.0f},
        {"Xft.antialias: 1", 1.0f},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.resources != nullptr ? each.resources : "(no resources)");
        std::string command =
            each.resources != nullptr
                ? "printf '" + std::string(each.resources) + "\\n' | xrdb -nocpp -load"
                : std::string("xrdb -nocpp -load /dev/null");
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_FLOAT_EQ(window.getContentScale(), each.scale);
        // From a thread without windows too.
        EXPECT_FLOAT_EQ(platform::display().contentScale(), each.scale);
    }
    EXPECT_TRUE(window.hide());
}

// The name of the cursor the server shows where the pointer is: libXcursor names each cursor
// it loads from a theme after the theme's file; a cursor-font cursor has none.
std::string shownCursorName(::Display* display) {
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (image == nullptr) {
        return {};
    }
    std::string name = image->name != nullptr ? image->name : "";
    XFree(image);
    return name;
}

// The cursors come from a theme the test names (dmz-cursor-theme), whatever the machine's
// default theme is: set before any connection of the process loads one.
class CursorTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        if (IsSkipped()) {
            return;
        }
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
    }
};

// The arrow shows over a top-level window and over its views (which show their parent's
// unless given a shape); each shape set on a view shows over it, and the window's own shape
// over the rest of it, from the theme.
TEST_F(CursorTest, EachShapeShowsOverItsViewFromTheTheme) {
    ::Display* x = server.get();
    PlainWindow window;
    auto* view = new gui::View({0, 0, 50, 50});
    auto* plain = new gui::View({60, 0, 50, 50});
    window.addView(view);
    window.addView(plain);
    ASSERT_TRUE(window.show());
    ASSERT_TRUE(eventually([&] {
        return view->getHandle() != nullptr && plain->getHandle() != nullptr &&
               server.isViewable(xid(view->getHandle())) &&
               server.isViewable(xid(plain->getHandle()));
    }));
    int left = 0;
    int top = 0;
    ASSERT_TRUE(server.origin(xid(window.getHandle()), left, top));
    server.movePointer(1000, 1000);
    const std::string root = shownCursorName(x);
    for (const auto& [dx, dy] : {std::pair{30, 80}, std::pair{20, 20}, std::pair{80, 20}}) {
        server.movePointer(left + dx, top + dy);
        EXPECT_TRUE(eventually([&] { return shownCursorName(x) == "left_ptr"; }))
            << dx << "," << dy << ": " << shownCursorName(x);
    }
    struct Case {
        platform::PointerShape shape;
        const char* name;
    };
    const Case cases[] = {
        {platform::PointerShape::IBeam, "xterm"},
        {platform::PointerShape::Hand, "hand2"},
        {platform::PointerShape::Crosshair, "crosshair"},
        {platform::PointerShape::ResizeHorizontal, "sb_h_double_arrow"},
        {platform::PointerShape::ResizeVertical, "sb_v_double_arrow"},
        {platform::PointerShape::ResizeDiagonalDown, "bd_double_arrow"},
        {platform::PointerShape::ResizeDiagonalUp, "fd_double_arrow"},
        {platform::PointerShape::NotAllowed, "crossed_circle"},
        {platform::PointerShape::Busy, "watch"},
        {platform::PointerShape::Arrow, "left_ptr"},
    };
    // Set from the test's thread while the pointer is over the view: it shows at once.
    server.movePointer(left + 20, top + 20);
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        view->setCursor(each.shape);
        EXPECT_EQ(view->getCursor(), each.shape);
        EXPECT_TRUE(eventually([&] { return shownCursorName(x) == each.name; }))
            << shownCursorName(x);
    }
    // The window's shape shows over the window and over the view without one, not over the
    // view with its own; outside the window the root's.
    view->setCursor(platform::PointerShape::IBeam);
    window.setCursor(platform::PointerShape::Hand);
    const std::pair<int, int> places[] = {{30, 80}, {80, 20}, {20, 20}};
    const char* names[] = {"hand2", "hand2", "xterm"};
    for (std::size_t i = 0; i < std::size(places); ++i) {
        server.movePointer(left + places[i].first, top + places[i].second);
        EXPECT_TRUE(eventually([&] { return shownCursorName(x) == names[i]; }))
            << names[i] << ": " << shownCursorName(x);
    }
    server.movePointer(1000, 1000);
    EXPECT_TRUE(eventually([&] { return shownCursorName(x) == root; }));
    EXPECT_TRUE(window.hide());

    // A view keeps its shape for its next child window, the window for its next opening.
    ASSERT_TRUE(window.show());
    ASSERT_TRUE(eventually(
        [&] { return view->getHandle() != nullptr && server.isViewable(xid(view->getHandle())); }));
    ASSERT_TRUE(server.origin(xid(window.getHandle()), left, top));
    server.movePointer(left + 20, top + 20);
    EXPECT_TRUE(eventually([&] { return shownCursorName(x) == "xterm"; }));
    server.movePointer(left + 30, top + 80);
    EXPECT_TRUE(eventually([&] { return shownCursorName(x) == "hand2"; }));
    EXPECT_TRUE(window.hide());
    view->release();
    plain->release();
}

} // namespace
} // namespace quorin::testing
