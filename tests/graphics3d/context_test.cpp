/*
 * Checks the record that Context keeps for each OpenGL context: which one a thread sees, when it
 * is replaced, and whether its frame buffer knows the window's real size. The fixture tests work
 * on the window and context held by gl, and compare sizes with serverSize, which asks the window
 * system directly instead of the record. The order of calls matters throughout, since a thread's
 * record changes only when the record's own functions run, not when the platform's state changes
 * underneath. The last test needs no window.
 */
#include "GLWindow.h"

#include "quorin/graphics3d/Context.h"
#include "quorin/graphics3d/Graphics3dException.h"
#include "quorin/platform/Display.h"
#include "quorin/platform/Platform.h"
#include "quorin/platform/Rendering.h"
#include "quorin/platform/WindowRect.h"

#if defined(_WIN32)
#include "tests/support/WindowsHeaders.h"
#else
#include <EGL/egl.h>
#include <X11/Xlib.h>
#endif

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

using quorin::graphics3d::Context;
using quorin::graphics3d::Graphics3dException;
using quorin::tests::GLTest;
namespace platform = quorin::platform;

#if defined(_WIN32)
// The size of a window's client area as the system has it.
bool serverSize(platform::NativeWindow* window, int& width, int& height) {
    RECT client{};
    if (!GetClientRect(reinterpret_cast<HWND>(platform::display().getSystemId(window)), &client)) {
        return false;
    }
    width = client.right - client.left;
    height = client.bottom - client.top;
    return true;
}
#else
// The size of a window as the X server has it, asked on a connection of our own; on the
// display-less backend, the size of the pbuffer the current context draws into.
bool serverSize(platform::NativeWindow* window, int& width, int& height) {
    if (std::strcmp(platform::backendName(), "egl") == 0) {
        EGLDisplay display = eglGetCurrentDisplay();
        EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
        EGLint w = 0;
        EGLint h = 0;
        // The EGL query covers whichever surface is current, so it answers for this window only
        // while the window is current on the calling thread. On failure width and height keep
        // their old values.
        if (platform::rendering().currentWindow() != window || surface == EGL_NO_SURFACE ||
            !eglQuerySurface(display, surface, EGL_WIDTH, &w) ||
            !eglQuerySurface(display, surface, EGL_HEIGHT, &h)) {
            return false;
        }
        width = w;
        height = h;
        return true;
    }
    ::Display* x = XOpenDisplay(nullptr);
    if (x == nullptr) {
        return false;
    }
    ::Window root = 0;
    int left = 0, top = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    // A connection of its own sees only what the server has already processed, so the size tests
    // also require that setSize has reached the server by the time it returns.
    const Status ok =
        XGetGeometry(x, static_cast<::Window>(platform::display().getSystemId(window)), &root,
                     &left, &top, &w, &h, &border, &depth);
    // Closed before the status is looked at, so that a failed query does not leave the connection
    // open.
    XCloseDisplay(x);
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return ok != 0;
}
#endif

using ContextTest = GLTest;

TEST_F(ContextTest, OneRecordPerRenderingContext) {
    Context* first = Context::lookup();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Context::lookup(), first);
    EXPECT_EQ(Context::current(), first);
    EXPECT_EQ(Context::currentOrNull(), first);
    EXPECT_EQ(first->getRenderingContext(), gl->context);
    EXPECT_EQ(first->getWindow(), gl->window);
    EXPECT_EQ(first->getFrameBuffer().getWindow(), gl->window);
    EXPECT_STREQ(first->getClassPath().getText(), "Object:Context");
    EXPECT_EQ(first->getCount(), 1) << "the registry holds the only reference";

    // The new context is also made current, which leaves the thread's record behind the platform
    // until the next lookup.
    platform::NativeGLContext* other = gl->addContext();
    ASSERT_NE(other, nullptr);
    // current() trusts the thread's record without asking the platform.
    EXPECT_EQ(Context::current(), first);
    // lookup asks the platform what is current and moves the thread's record along, so current()
    // answers with the second record from here on.
    Context* second = Context::lookup();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->getRenderingContext(), other);
    EXPECT_EQ(Context::current(), second);
    EXPECT_EQ(Context::lookup(), second);

    // Going through the record switches the platform's context and the thread's record together,
    // so current() is right without a lookup in between.
    ASSERT_TRUE(first->makeCurrent());
    EXPECT_EQ(platform::rendering().currentContext(), gl->context);
    EXPECT_EQ(Context::current(), first);
    EXPECT_EQ(Context::lookup(), first);
}

TEST_F(ContextTest, RecordsArePerThread) {
    Context* mine = Context::current();
    // Starts out non-null, so the null check below passes only if the other thread really wrote
    // its answer.
    Context* seen = mine;
    bool threw = false;
    std::thread other([&] {
        seen = Context::currentOrNull();
        try {
            Context::current(); // no OpenGL context is current on this thread
        } catch (const Graphics3dException&) {
            // Caught inside the thread, because an exception leaving a thread's function ends the
            // process.
            threw = true;
        }
    });
    // seen and threw are shared without a lock, so they may be read only after the join.
    other.join();
    EXPECT_EQ(seen, nullptr);
    EXPECT_TRUE(threw);
    EXPECT_EQ(Context::currentOrNull(), mine);
}

TEST_F(ContextTest, FrameBufferKeepsTheSizeTheWindowTook) {
    Context& record = context();
    int width = 0, height = 0;
    ASSERT_TRUE(serverSize(gl->window, width, height));
    EXPECT_EQ(record.getFrameBuffer().width(), width);
    EXPECT_EQ(record.getFrameBuffer().height(), height);

    record.getFrameBuffer().setSize(123, 45);
    ASSERT_TRUE(serverSize(gl->window, width, height));
    EXPECT_EQ(width, 123);
    EXPECT_EQ(height, 45);
    EXPECT_EQ(record.getFrameBuffer().width(), 123);
    EXPECT_EQ(record.getFrameBuffer().height(), 45);

    // The window system holds windows to at least one pixel: the record keeps what it got, not
    // what was asked.
    record.getFrameBuffer().setSize(0, 30);
    ASSERT_TRUE(serverSize(gl->window, width, height));
    // Compared with the server's answer and not with 1, because the smallest width is the window
    // system's choice.
    EXPECT_EQ(record.getFrameBuffer().width(), width);
    EXPECT_EQ(record.getFrameBuffer().height(), height);
    EXPECT_GE(record.getFrameBuffer().width(), 1);
    EXPECT_EQ(record.getFrameBuffer().height(), 30);

    // The window is resized without moving it.
    platform::WindowRect before;
    ASSERT_TRUE(platform::display().getWindowRect(gl->window, before));
    // The height goes from 30 to 60, so a real resize happens between the two position readings.
    record.getFrameBuffer().setSize(80, 60);
    platform::WindowRect after;
    ASSERT_TRUE(platform::display().getWindowRect(gl->window, after));
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
}

TEST_F(ContextTest, MakeCurrentReadsTheWindowSizeAgain) {
    Context& record = context();
    // Resizes through the platform, bypassing the record, which must then still hold the old
    // width. This relies on the fixture's window not being 90 wide already.
    ASSERT_TRUE(platform::display().setGeometry(gl->window, 0, 0, 90, 70, false, true));
    EXPECT_NE(record.getFrameBuffer().width(), 90) << "the record is not told of the change";
    // With nothing current, the context check below passes only if the record binds its context
    // again.
    ASSERT_TRUE(platform::rendering().makeCurrent(nullptr, nullptr));
    ASSERT_TRUE(record.makeCurrent());
    EXPECT_EQ(platform::rendering().currentContext(), gl->context);
    EXPECT_EQ(record.getFrameBuffer().width(), 90);
    EXPECT_EQ(record.getFrameBuffer().height(), 70);
}

TEST_F(ContextTest, AForgottenContextGetsAFreshRecord) {
    Context* old = Context::lookup();
    Context::forget(gl->context);
    EXPECT_EQ(Context::currentOrNull(), nullptr);
    // The old record is still read after forget, so forget must detach it from its context without
    // destroying it at once.
    EXPECT_EQ(old->getRenderingContext(), nullptr);
    EXPECT_FALSE(old->makeCurrent()) << "a forgotten record must not release the thread's context";
    EXPECT_EQ(platform::rendering().currentContext(), gl->context);

    Context* fresh = Context::lookup();
    // This comparison means something only while the old record is alive, as a freed address could
    // be handed out again.
    EXPECT_NE(fresh, old);
    EXPECT_EQ(fresh->getRenderingContext(), gl->context);
    EXPECT_EQ(Context::lookup(), fresh);
}

TEST(ContextWithoutGLTest, LookupNeedsACurrentContext) {
    // A new thread starts with no current context, whatever earlier tests left on the main one.
    std::thread other([] {
        EXPECT_THROW(Context::lookup(), Graphics3dException);
        EXPECT_EQ(Context::currentOrNull(), nullptr);
    });
    other.join();
}

} // namespace
