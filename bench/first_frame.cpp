// A window's first frame on the backend QUORIN_PLATFORM chooses: from the start of main() to the
// window's first exposed(), and to the return of the first swap after drawing it (a pixel read
// back after the swap, so the frame is really done on either backend). One line per run:
//
//   first_frame <backend> exposed <ms> swapped <ms>
#include "quorin/platform/Display.h"
#include "quorin/platform/Platform.h"
#include "quorin/platform/Rendering.h"
#include "quorin/platform/ThreadQueue.h"
#include "quorin/platform/WindowEvents.h"

#include <GL/gl.h>

#include <chrono>
#include <cstdio>

namespace {

namespace platform = quorin::platform;
using Clock = std::chrono::steady_clock;

// This is initialised with the other namespace-scope objects, before the body of main() runs, and
// is the zero point of both printed times.
const Clock::time_point started = Clock::now();

double sinceStart() {
    return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
}

// Receives the window's events and does all the drawing inside the first exposed(). main() polls
// swapped and failed to learn when to stop, so each run of exposed() that gets past the guard sets
// one of them.
struct Sink final : platform::WindowEvents {
    void created(platform::NativeWindow* made) override { window = made; }
    void destroyed() override {}
    void moved(int, int) override {}
    void resized(int, int) override {}
    void exposed(const platform::WindowRect&) override {
        // A further expose after the finished frame must not draw again or overwrite the two
        // times.
        if (swapped > 0) {
            return;
        }
        // Taken before any OpenGL work, so the gap between the two printed times holds the pixel
        // format, the context creation, the drawing and the swap.
        exposedAt = sinceStart();
        platform::Rendering& gl = platform::rendering();
        platform::PixelFormat wanted;
        wanted.flags = platform::PixelFormat::DrawToWindow | platform::PixelFormat::SupportOpenGL |
                       platform::PixelFormat::DoubleBuffer;
        wanted.colorBits = 24;
        wanted.depthBits = 24;
        if (!gl.setPixelFormat(window, gl.choosePixelFormat(window, wanted))) {
            failed = true;
            return;
        }
        platform::NativeGLContext* context = gl.createContext(window);
        // makeCurrent is tried only with a context that exists, because the null check comes
        // first.
        if (context == nullptr || !gl.makeCurrent(window, context)) {
            failed = true;
            return;
        }
        glViewport(0, 0, 640, 480);
        glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glBegin(GL_TRIANGLES);
        glColor3f(1, 0, 0);
        glVertex2f(-0.5f, -0.5f);
        glColor3f(0, 1, 0);
        glVertex2f(0.5f, -0.5f);
        glColor3f(0, 0, 1);
        glVertex2f(0, 0.5f);
        glEnd();
        gl.swapBuffers(window);
        unsigned char pixel[4];
        // The pixel's value is dropped; only the wait for it matters, so swapped has to be taken
        // after this call.
        glReadPixels(320, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        swapped = sinceStart();
        // The context is released before it is deleted, and both happen after the time is taken,
        // so teardown is not part of the figure.
        gl.makeCurrent(nullptr, nullptr);
        gl.deleteContext(context);
    }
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

    // Filled in by created(), which has to arrive before exposed() uses it.
    platform::NativeWindow* window = nullptr;
    double exposedAt = 0;
    // Doubles as the finished flag: 0 means that no frame has been completed yet.
    double swapped = 0;
    bool failed = false;
};

} // namespace

int main() {
    // Declared before the window is made and alive until main() returns, so the sink outlives the
    // window that reports to it.
    Sink sink;
    platform::WindowOptions options;
    options.className = "quorin::bench::first-frame";
    options.title = "first frame";
    options.width = 640;
    options.height = 480;
    platform::NativeWindow* window = platform::display().createWindow(options, &sink);
    if (window == nullptr) {
        std::fprintf(stderr, "first_frame: no window on %s\n", platform::backendName());
        return 1;
    }
    platform::ThreadQueue& queue = platform::ThreadQueue::current();
    platform::NativeMessage message;
    // exposed() runs inside dispatch, so both flags are looked at again after each message, before
    // get is asked for another.
    while (sink.swapped == 0 && !sink.failed && queue.get(message)) {
        queue.dispatch(message);
    }
    platform::display().destroyWindow(window);
    if (sink.failed) {
        std::fprintf(stderr, "first_frame: no OpenGL on %s\n", platform::backendName());
        return 1;
    }
    std::printf("first_frame %s exposed %.2f swapped %.2f\n", platform::backendName(),
                sink.exposedAt, sink.swapped);
    return 0;
}
