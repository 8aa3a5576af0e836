#pragma once

// Helpers of the tests that need a window system: waiting for a condition with a generous
// bound, pumping the calling thread's queue, and a connection of the test's own to look at
// windows and to send real input: through the X server (XTest), or on Windows through the
// system's own input queue (SendInput) and screen.

// Before Xlib, whose macros (None, Bool, Status) clash with its names.
#include <gtest/gtest.h>

#include "quorin/platform/Display.h"
#include "quorin/platform/Platform.h"
#include "quorin/platform/ThreadQueue.h"
#include "tests/support/Eventually.h"

#if defined(_WIN32)
#include "tests/support/Win32Connection.h"
#else
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#endif

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

namespace quorin::testing {

// Dispatches the calling thread's messages until `condition` holds (or the bound passes).
inline bool pumpUntil(const std::function<bool()>& condition, double seconds = 20.0) {
    platform::ThreadQueue& queue = platform::ThreadQueue::current();
    return eventually(
        [&] {
            platform::NativeMessage message;
            while (queue.peek(message, true)) {
                queue.dispatch(message);
            }
            return condition();
        },
        seconds);
}

#if !defined(_WIN32)
// The test's own connection to the server.
class TestConnection {
public:
    // A case that drives the X server itself has no Wayland side yet: on another row it says
    // so in a line of its own, which makes CTest count its wayland.<case> run as skipped
    // (tests/CMakeLists.txt).
    TestConnection() : display(XOpenDisplay(nullptr)) {
        if (std::strcmp(platform::backendName(), "x11") != 0) {
            std::printf("[ X11 ONLY ] this case drives an X server itself (Xlib, XTest)\n");
        }
    }
    ~TestConnection() {
        if (display != nullptr) {
            XCloseDisplay(display);
        }
    }
    TestConnection(const TestConnection&) = delete;
    TestConnection& operator=(const TestConnection&) = delete;

    bool isOpen() const { return display != nullptr; }
    ::Display* get() const { return display; }

    // The colour of one pixel of a window, as 0xRRGGBB; -1 when it cannot be read.
    long pixel(std::uintptr_t window, int x, int y) {
        XImage* image =
            XGetImage(display, static_cast<::Window>(window), x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) {
            return -1;
        }
        unsigned long value = XGetPixel(image, 0, 0);
        long rgb =
            static_cast<long>(((value & image->red_mask) >> shiftOf(image->red_mask)) << 16 |
                              ((value & image->green_mask) >> shiftOf(image->green_mask)) << 8 |
                              ((value & image->blue_mask) >> shiftOf(image->blue_mask)));
        XDestroyImage(image);
        return rgb;
    }

    // Real pointer and key input, through the server.
    void movePointer(int x, int y) {
        XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
        XSync(display, False);
    }
    void button(unsigned int button, bool press) {
        XTestFakeButtonEvent(display, button, press ? True : False, CurrentTime);
        XSync(display, False);
    }
    void key(KeySym symbol, bool press) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, symbol), press ? True : False,
                          CurrentTime);
        XSync(display, False);
    }
    // True once the window is mapped and all its ancestors are.
    bool isViewable(std::uintptr_t window) {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display, static_cast<::Window>(window), &attributes) != 0 &&
               attributes.map_state == IsViewable;
    }
    // Where a window's top-left corner is on the screen.
    bool origin(std::uintptr_t window, int& x, int& y) {
        ::Window child = 0;
        return XTranslateCoordinates(display, static_cast<::Window>(window),
                                     DefaultRootWindow(display), 0, 0, &x, &y, &child) != 0;
    }
    // The close box, as a window manager sends it.
    void requestClose(std::uintptr_t window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = static_cast<::Window>(window);
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, static_cast<::Window>(window), False, NoEventMask, &event);
        XSync(display, False);
    }
    // Waits until the server has handled every request sent so far.
    void sync() { XSync(display, False); }
    // Moves a window's client area to (x, y) and sizes it, as a window manager does.
    void moveResize(std::uintptr_t window, int x, int y, int width, int height) {
        XMoveWindow(display, static_cast<::Window>(window), x, y);
        XResizeWindow(display, static_cast<::Window>(window), static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
        XSync(display, False);
    }
    // A window's position in its parent's client area and its size.
    bool geometry(std::uintptr_t window, int& x, int& y, int& width, int& height) {
        ::Window root = 0;
        unsigned int w = 0;
        unsigned int h = 0;
        unsigned int border = 0;
        unsigned int depth = 0;
        const Status ok = XGetGeometry(display, static_cast<::Window>(window), &root, &x, &y, &w,
                                       &h, &border, &depth);
        width = static_cast<int>(w);
        height = static_cast<int>(h);
        return ok != 0;
    }
    // The number of top-level windows on the screen.
    int topLevelCount() {
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
        if (children != nullptr) {
            XFree(children);
        }
        return static_cast<int>(count);
    }

private:
    static int shiftOf(unsigned long mask) {
        int shift = 0;
        while (mask != 0 && (mask & 1) == 0) {
            mask >>= 1;
            ++shift;
        }
        return shift;
    }

    ::Display* display;
};
#endif

} // namespace quorin::testing
