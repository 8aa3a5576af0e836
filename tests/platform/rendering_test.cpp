// OpenGL on the window layer: pixel formats, contexts, swaps and entry points, on real Mesa.

#include "quorin/platform/ErrorSink.h"
#include "quorin/platform/Rendering.h"
#include "tests/platform/Recorder.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorin::testing {
namespace {

using platform::PixelFormat;
using platform::rendering;

// Takes the window layer through OpenGL in the order it demands: choose a format, set it on the
// window, create a context, make it current, draw and swap. The fixture adds a builder of format
// requests, while windows and message recording come from the shared test support. Where a result
// has to be seen from outside, a second connection to the server reads pixels or sends clicks. The
// last test needs no OpenGL: it checks the sizes and positions that windows report.
class RenderingTest : public DisplayTest {
protected:
    // Each request asks for a double buffer. The counts are narrowed to a byte, so they must stay
    // within 0 to 255: 256 would ask for 0.
    PixelFormat request(int color, int alpha, int depth, int stencil) {
        PixelFormat wanted;
        wanted.flags =
            PixelFormat::DrawToWindow | PixelFormat::SupportOpenGL | PixelFormat::DoubleBuffer;
        wanted.colorBits = static_cast<std::uint8_t>(color);
        wanted.alphaBits = static_cast<std::uint8_t>(alpha);
        wanted.depthBits = static_cast<std::uint8_t>(depth);
        wanted.stencilBits = static_cast<std::uint8_t>(stencil);
        return wanted;
    }
};

TEST_F(RenderingTest, ChosenFormatIsDescribedWithWhatTheDisplayGives) {
    platform::NativeWindow* window = topLevel();
    ASSERT_NE(window, nullptr);
    int format = rendering().choosePixelFormat(window, request(24, 8, 24, 8));
    ASSERT_GT(format, 0);
    PixelFormat described;
    // The result is the number of formats, not a success flag. Formats are numbered from 1 to that
    // count, which is why 0 and count + 1 are refused with 0 at the end.
    int count = rendering().describePixelFormat(window, format, described);
    EXPECT_GE(count, format);
    EXPECT_NE(described.flags & PixelFormat::DoubleBuffer, 0u);
    EXPECT_NE(described.flags & PixelFormat::SupportOpenGL, 0u);
    EXPECT_EQ(described.pixelType, PixelFormat::TypeRgba);
    // The request is a lower limit: a format may have more bits than were asked for.
    EXPECT_GE(described.colorBits, 24);
    EXPECT_GE(described.alphaBits, 8);
    EXPECT_GE(described.depthBits, 24);
    EXPECT_GE(described.stencilBits, 8);
#if defined(_WIN32)
    // Wine's description counts the alpha bits into the colour depth.
    EXPECT_TRUE(
        described.redBits + described.greenBits + described.blueBits == described.colorBits ||
        described.redBits + described.greenBits + described.blueBits + described.alphaBits ==
            described.colorBits);
#else
    // Alpha is left out of the colour depth: 8 bits each of red, green, blue and alpha make 24,
    // not 32.
    EXPECT_EQ(described.redBits + described.greenBits + described.blueBits, described.colorBits);
#endif

    PixelFormat none;
    EXPECT_EQ(rendering().describePixelFormat(window, 0, none), 0);
    EXPECT_EQ(rendering().describePixelFormat(window, count + 1, none), 0);
}

TEST_F(RenderingTest, AWindowKeepsItsFirstFormatBehindTheSameHandle) {
    platform::NativeWindow* window = topLevel();
    ASSERT_NE(window, nullptr);
    int deep = rendering().choosePixelFormat(window, request(24, 8, 24, 8));
    int plain = rendering().choosePixelFormat(window, request(24, 0, 0, 0));
    ASSERT_GT(deep, 0);
    ASSERT_GT(plain, 0);
    // With equal numbers the refusal at the end would prove nothing, so the two requests differ in
    // alpha, depth and stencil.
    ASSERT_NE(deep, plain);
    // A refused number does not use up the window's one choice: the next call still succeeds.
    EXPECT_FALSE(rendering().setPixelFormat(window, 0));
    EXPECT_TRUE(rendering().setPixelFormat(window, deep));
    EXPECT_TRUE(platform::display().isWindow(window));
    // Setting the same format again is accepted; a different one is not.
    EXPECT_TRUE(rendering().setPixelFormat(window, deep));
    EXPECT_FALSE(rendering().setPixelFormat(window, plain));
}

TEST_F(RenderingTest, AClearColourReachesTheWindow) {
    platform::NativeWindow* window = topLevel(64, 48);
    ASSERT_NE(window, nullptr);
    // The format has to be set before createContext(), which returns null for a window without
    // one.
    ASSERT_TRUE(rendering().setPixelFormat(
        window, rendering().choosePixelFormat(window, request(24, 0, 24, 0))));
    platform::NativeGLContext* context = rendering().createContext(window);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(rendering().makeCurrent(window, context));
    EXPECT_EQ(rendering().currentContext(), context);
    EXPECT_EQ(rendering().currentWindow(), window);

    TestConnection server;
    ASSERT_TRUE(server.isOpen());
    std::uintptr_t xid = platform::display().getSystemId(window);
    // The frame is drawn anew on every try, since the server may not show the first one yet.
    ASSERT_TRUE(eventually([&] {
        glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
#if !defined(_WIN32)
        rendering().swapBuffers(window);
        glFinish();
#endif
#if defined(_WIN32)
        // Under Wine neither GDI nor the front buffer shows what OpenGL put on a window (both
        // read black): the frame is read back before its swap.
        (void)xid;
        platform::WindowRect client;
        platform::display().getClientRect(window, client);
        unsigned char frame[3] = {};
        // OpenGL counts rows from the bottom: in a client area 48 high, row 46 is the second from
        // the top.
        glReadPixels(1, client.height() - 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, frame);
        long rgb = static_cast<long>(frame[0]) << 16 | static_cast<long>(frame[1]) << 8 | frame[2];
        EXPECT_TRUE(rendering().swapBuffers(window));
#else
        long rgb = server.pixel(xid, 10, 10);
#endif
        // Half of 255 is 127.5, so green may come out as 0x7F or 0x80, and the range allows one
        // step more on either side. A negative value counts as no pixel read and leads to another
        // try.
        return rgb >= 0 && (rgb >> 16) == 0xFF && ((rgb >> 8) & 0xFF) >= 0x7E &&
               ((rgb >> 8) & 0xFF) <= 0x81 && (rgb & 0xFF) == 0;
    }));

    // The context is released before it is deleted. After that its handle is dead: a second delete
    // and making it current both fail.
    EXPECT_TRUE(rendering().makeCurrent(nullptr, nullptr));
    EXPECT_EQ(rendering().currentContext(), nullptr);
    EXPECT_EQ(rendering().currentWindow(), nullptr);
    EXPECT_TRUE(rendering().deleteContext(context));
    EXPECT_FALSE(rendering().deleteContext(context));
    EXPECT_FALSE(rendering().makeCurrent(window, context));
}

std::vector<std::string> reportedLines;

void keepLine(const char* line) {
    reportedLines.emplace_back(line);
}

// A window that has shown frames is hidden and shown again, and goes on showing frames: on
// Wayland its surface still holds the last frame's buffer when it gets its new role, which the
// compositor punishes by ending the connection unless that buffer is taken off first.
TEST_F(RenderingTest, AWindowHiddenAndShownAgainAfterItsFramesKeepsDrawing) {
    platform::NativeWindow* window = topLevel(64, 48);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(rendering().setPixelFormat(
        window, rendering().choosePixelFormat(window, request(24, 0, 24, 0))));
    platform::NativeGLContext* context = rendering().createContext(window);
    ASSERT_NE(context, nullptr);
    reportedLines.clear();
    // Given back however the test ends.
    struct Capture {
        platform::ErrorSink::Handler before = platform::ErrorSink::setHandler(&keepLine);
        ~Capture() { platform::ErrorSink::setHandler(before); }
    } capture;
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(rendering().makeCurrent(window, context));
        glClearColor(0.0f, 0.5f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_TRUE(rendering().swapBuffers(window));
        glFinish();
        EXPECT_TRUE(pumpUntil([&] { return recorder.count(window, Recorded::Exposed) >= 1; }));
        EXPECT_TRUE(platform::display().show(window, false));
        EXPECT_FALSE(platform::display().show(window, true));
        EXPECT_TRUE(platform::display().isVisible(window));
    }
    ASSERT_TRUE(rendering().makeCurrent(window, context));
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(rendering().swapBuffers(window));
    // Whatever the window system had to say about it has arrived: a dead connection shows by
    // now as a line and as windows that can no longer be made.
    platform::NativeWindow* second = topLevel(32, 32);
    EXPECT_NE(second, nullptr);
    EXPECT_TRUE(pumpUntil(
        [&] { return second != nullptr && recorder.count(second, Recorded::Exposed) >= 1; }));
    EXPECT_TRUE(reportedLines.empty()) << reportedLines.front();
    EXPECT_TRUE(rendering().makeCurrent(nullptr, nullptr));
    EXPECT_TRUE(rendering().deleteContext(context));
}

TEST_F(RenderingTest, AContextNeedsAWindowWithAFormat) {
    platform::NativeWindow* window = topLevel();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(rendering().createContext(window), nullptr);
}

TEST_F(RenderingTest, EntryPointsCountOnlyWhenTheirExtensionIsAdvertised) {
    platform::NativeWindow* window = topLevel();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(rendering().getProcAddress("glActiveTextureARB"), nullptr) << "no current context";
    ASSERT_TRUE(rendering().setPixelFormat(
        window, rendering().choosePixelFormat(window, request(24, 0, 0, 0))));
    platform::NativeGLContext* context = rendering().createContext(window);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(rendering().makeCurrent(window, context));
    std::string extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    auto advertised = [&](const char* name) {
        return (" " + extensions + " ").find(std::string(" ") + name + " ") != std::string::npos;
    };

    struct Case {
        const char* function;
        const char* extension;
    };
    const Case cases[] = {
        {"glActiveTextureARB", "GL_ARB_multitexture"},
        {"glLoadTransposeMatrixfARB", "GL_ARB_transpose_matrix"},
        {"glBlendEquationEXT", "GL_EXT_blend_minmax"},
        {"glBlendColorEXT", "GL_EXT_blend_color"},
        {"glCombinerParameterfvNV", "GL_NV_register_combiners"},
        {"glGenFragmentShadersATI", "GL_ATI_fragment_shader"},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(rendering().getProcAddress(each.function) != nullptr, advertised(each.extension))
            << each.function;
    }
    // The two the framework calls without testing are there on Mesa.
    EXPECT_NE(rendering().getProcAddress("glActiveTextureARB"), nullptr);
    EXPECT_NE(rendering().getProcAddress("glLoadTransposeMatrixfARB"), nullptr);
    EXPECT_EQ(rendering().getProcAddress("glNoSuchFunctionARB"), nullptr);
#if defined(_WIN32)
    EXPECT_EQ(rendering().getProcAddress("glXSwapIntervalEXT"), nullptr) << "no GLX on WGL";
#else
    EXPECT_EQ(rendering().getProcAddress("wglCreatePbufferARB"), nullptr) << "no WGL on GLX";
#endif
    EXPECT_NE(rendering().getProcAddress("glGetString"), nullptr);

    rendering().makeCurrent(nullptr, nullptr);
    rendering().deleteContext(context);
}

#if !defined(_WIN32)
// A format with another visual gives the window a new X window. A click the server has sent to
// the old one before that still arrives, and so does its release.
TEST_F(RenderingTest, AClickAcrossTheChangeOfVisualArrives) {
    platform::NativeWindow* window = topLevel(120, 90);
    ASSERT_NE(window, nullptr);
    // A format whose visual is not the one windows are made with, found on a window of its own.
    int format = 0;
    PixelFormat described;
    int count = rendering().describePixelFormat(window, 1, described);
    for (int each = 1; each <= count && format == 0; ++each) {
        platform::NativeWindow* probe = child(window, 0, 0, 8, 8);
        std::uintptr_t made = platform::display().getSystemId(probe);
        if (rendering().setPixelFormat(probe, each) &&
            platform::display().getSystemId(probe) != made) {
            format = each;
        }
        platform::display().destroyWindow(probe);
    }
    if (format == 0) {
        GTEST_SKIP() << "every format has the visual windows are made with";
    }
    platform::NativeWindow* view = child(window, 10, 10, 60, 50);
    ASSERT_NE(view, nullptr);
    TestConnection server;
    ASSERT_TRUE(server.isOpen());
    auto before = static_cast<::Window>(platform::display().getSystemId(view));
    ASSERT_TRUE(eventually([&] { return server.isViewable(before); }));
    int left = 0;
    int top = 0;
    ASSERT_TRUE(server.origin(before, left, top));
    server.movePointer(left + 20, top + 20);
    // Sent, and with the server's answer to the test's own connection it is on its way to the
    // window's: the owner (this thread) has not read it yet.
    server.button(Button1, true);
    ASSERT_TRUE(rendering().setPixelFormat(view, format));
    ASSERT_NE(platform::display().getSystemId(view), before);
    EXPECT_TRUE(pumpUntil([&] { return recorder.count(view, Recorded::PointerButton) == 1; }));
    server.button(Button1, false);
    EXPECT_TRUE(pumpUntil([&] { return recorder.count(view, Recorded::PointerButton) == 2; }));
    std::vector<Recorded> buttons = recorder.of(view, Recorded::PointerButton);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_TRUE(buttons[0].flag);
    EXPECT_FALSE(buttons[1].flag);
    EXPECT_EQ(buttons[0].button, platform::Button::Left);
    EXPECT_EQ(buttons[0].x, 20);
    EXPECT_EQ(buttons[0].y, 20);
}
#endif

TEST_F(RenderingTest, WindowRectangleFollowsSetGeometryAndIsClamped) {
    platform::NativeWindow* window = topLevel(120, 90);
    ASSERT_NE(window, nullptr);
    platform::NativeWindow* view = child(window, 5, 6, 50, 40);
    ASSERT_NE(view, nullptr);
    platform::WindowRect rect;
    ASSERT_TRUE(platform::display().getWindowRect(view, rect));
    EXPECT_EQ(rect.width(), 50);
    EXPECT_EQ(rect.height(), 40);

    ASSERT_TRUE(platform::display().setGeometry(view, 0, 0, 70, 30, false, true));
    ASSERT_TRUE(platform::display().getWindowRect(view, rect));
    EXPECT_EQ(rect.width(), 70);
    EXPECT_EQ(rect.height(), 30);
    int parentX = 0;
    int parentY = 0;
    ASSERT_TRUE(platform::display().clientToScreen(window, parentX, parentY));
    EXPECT_EQ(rect.left - parentX, 5) << "a size alone keeps the position";
    EXPECT_EQ(rect.top - parentY, 6);

    // The window system takes no empty or giant windows: the size taken is what is read back.
    ASSERT_TRUE(platform::display().setGeometry(view, 0, 0, 0, 100000, false, true));
    ASSERT_TRUE(platform::display().getWindowRect(view, rect));
    EXPECT_EQ(rect.width(), 1);
    EXPECT_EQ(rect.height(), 32767);
}

#if !defined(_WIN32)
TEST_F(RenderingTest, TrueColourHasNoPalette) {
    platform::NativeWindow* window = topLevel();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(rendering().isPaletteDevice(window));
    platform::PaletteColor colors[256];
    EXPECT_EQ(rendering().systemPalette(0, 256, colors), 0);
    EXPECT_FALSE(rendering().setPalette(window, colors, 256));
}
#endif

} // namespace
} // namespace quorin::testing
