// Presses Escape, through the X server (XTest), in the top-level window named argv[1] once it
// is on the screen, and again every half second until the window has gone. Exits 0 when it went
// within 20 seconds, 1 when it never appeared or stayed.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// The viewable top-level window named `name`; 0 when there is none.
Window find(Display* display, const char* name) {
    Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
        return 0;
    }
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        char* title = nullptr;
        XWindowAttributes attributes{};
        if (XFetchName(display, children[i], &title) != 0 && title != nullptr) {
            if (std::strcmp(title, name) == 0 &&
                XGetWindowAttributes(display, children[i], &attributes) != 0 &&
                attributes.map_state == IsViewable) {
                found = children[i];
            }
            XFree(title);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

} // namespace

int main(int argc, char** argv) {
    Display* display = argc == 2 ? XOpenDisplay(nullptr) : nullptr;
    if (display == nullptr) {
        std::fputs("press_escape: usage: press_escape <window name>, with a display\n", stderr);
        return 2;
    }
    bool seen = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        const Window window = find(display, argv[1]);
        if (window == 0 && seen) {
            XCloseDisplay(display);
            return 0;
        }
        if (window != 0) {
            seen = true;
            // Without a window manager the focus follows the pointer: put it inside.
            XWindowAttributes attributes{};
            XGetWindowAttributes(display, window, &attributes);
            Window child = 0;
            int x = 0, y = 0;
            XTranslateCoordinates(display, window, DefaultRootWindow(display), attributes.width / 2,
                                  attributes.height / 2, &x, &y, &child);
            XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
            const KeyCode escape = XKeysymToKeycode(display, XK_Escape);
            XTestFakeKeyEvent(display, escape, True, CurrentTime);
            XTestFakeKeyEvent(display, escape, False, CurrentTime);
            XSync(display, False);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    std::fprintf(stderr, "press_escape: the window \"%s\" %s\n", argv[1],
                 seen ? "stayed after Escape" : "never appeared");
    XCloseDisplay(display);
    return 1;
}
