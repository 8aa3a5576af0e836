// What the desktop reads from a program's windows and what it tells the program, on a real X
// server of the test's own (tools/private-display), so changing its resources disturbs no
// other test.

#include "tests/support/DisplaySupport.h"

#include "quorin/gui/View.h"
#include "quorin/gui/Window.h"

#include <X11/Xatom.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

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

// The cursor the server shows where the pointer is: its size, hot spot and pixels.
std::vector<unsigned long> shownCursor(::Display* display) {
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (image == nullptr) {
        return {};
    }
    std::vector<unsigned long> shown = {image->width, image->height, image->xhot, image->yhot};
    shown.insert(shown.end(), image->pixels,
                 image->pixels + static_cast<std::size_t>(image->width) * image->height);
    XFree(image);
    return shown;
}

// The arrow, over a top-level window and over its views (which show their parent's), is the
// server's own left_ptr: the one a window of the test shows.
TEST_F(DesktopTest, TheArrowShowsOverTopLevelWindowsAndTheirViews) {
    int eventBase = 0;
    int errorBase = 0;
    if (!XFixesQueryExtension(server.get(), &eventBase, &errorBase)) {
        GTEST_SKIP() << "no XFixes: the cursor cannot be read";
    }
    ::Display* x = server.get();
    ::Window own = XCreateSimpleWindow(x, DefaultRootWindow(x), 600, 600, 50, 50, 0, 0, 0);
    Cursor arrow = XCreateFontCursor(x, XC_left_ptr);
    XDefineCursor(x, own, arrow);
    XMapWindow(x, own);
    ASSERT_TRUE(eventually([&] { return server.isViewable(own); }));
    server.movePointer(1000, 1000);
    const std::vector<unsigned long> root = shownCursor(x);
    server.movePointer(625, 625);
    ASSERT_TRUE(eventually([&] { return shownCursor(x) != root; }));
    const std::vector<unsigned long> expected = shownCursor(x);
    server.movePointer(1000, 1000);

    PlainWindow window;
    auto* view = new gui::View({0, 0, 50, 50});
    window.addView(view);
    ASSERT_TRUE(window.show());
    ASSERT_TRUE(eventually(
        [&] { return view->getHandle() != nullptr && server.isViewable(xid(view->getHandle())); }));
    int left = 0;
    int top = 0;
    ASSERT_TRUE(server.origin(xid(window.getHandle()), left, top));
    for (int inset : {80, 20}) { // beside the view, then over it
        SCOPED_TRACE(inset);
        server.movePointer(left + inset, top + inset);
        EXPECT_TRUE(eventually([&] { return shownCursor(x) == expected; }));
        server.movePointer(1000, 1000);
        EXPECT_TRUE(eventually([&] { return shownCursor(x) == root; }));
    }
    EXPECT_TRUE(window.hide());
    view->release();
    XFreeCursor(x, arrow);
    XDestroyWindow(x, own);
}

} // namespace
} // namespace quorin::testing
