#pragma once

#include "quorin/graphics3d/Context.h"
#include "quorin/platform/Display.h"
#include "quorin/platform/Rendering.h"
#include "quorin/platform/WindowEvents.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorin::tests {

// A small hidden top-level window with an OpenGL context current on the calling thread, made
// through the platform layer. Further contexts for the same window can be made; all are deleted
// (and their records forgotten, so a later context that gets the same handle gets a fresh
// record) when the window goes.
class GLWindow {
public:
    explicit GLWindow(int width = 64, int height = 64) {
        platform::WindowOptions options;
        options.className = "quorin::tests::graphics3d";
        options.title = "graphics3d";
        options.x = 0;
        options.y = 0;
        options.width = width;
        options.height = height;
        options.visible = false;
        window = platform::display().createWindow(options, &events);
        if (window == nullptr) {
            return;
        }
        platform::PixelFormat request;
        request.flags = platform::PixelFormat::DrawToWindow | platform::PixelFormat::SupportOpenGL |
                        platform::PixelFormat::DoubleBuffer;
        request.colorBits = 24;
        request.alphaBits = 8;
        request.depthBits = 24;
        request.stencilBits = 8;
        platform::Rendering& rendering = platform::rendering();
        const int format = rendering.choosePixelFormat(window, request);
        if (format == 0 || !rendering.setPixelFormat(window, format)) {
            return;
        }
        context = addContext();
    }

    GLWindow(const GLWindow&) = delete;
    GLWindow& operator=(const GLWindow&) = delete;

    ~GLWindow() {
        platform::Rendering& rendering = platform::rendering();
        rendering.makeCurrent(nullptr, nullptr);
        for (platform::NativeGLContext* each : contexts) {
            rendering.deleteContext(each);
            graphics3d::Context::forget(each);
        }
        if (window != nullptr) {
            platform::display().destroyWindow(window);
        }
    }

    // A new context for the window, made current; null on failure.
    platform::NativeGLContext* addContext() {
        platform::Rendering& rendering = platform::rendering();
        platform::NativeGLContext* made = rendering.createContext(window);
        if (made == nullptr) {
            return nullptr;
        }
        contexts.push_back(made);
        if (!rendering.makeCurrent(window, made)) {
            return nullptr;
        }
        return made;
    }

    bool isReady() const { return context != nullptr; }

    platform::NativeWindow* window = nullptr;
    platform::NativeGLContext* context = nullptr;

private:
    // The window's events mean nothing to these tests.
    struct Ignored final : platform::WindowEvents {
        void created(platform::NativeWindow*) override {}
        void destroyed() override {}
        void moved(int, int) override {}
        void resized(int, int) override {}
        void exposed(const platform::WindowRect&) override {}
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
    };

    Ignored events;
    std::vector<platform::NativeGLContext*> contexts;
};

// A test with a fresh GLWindow; skipped when there is no display.
class GLTest : public testing::Test {
protected:
    void SetUp() override {
        if (!platform::display().isAvailable()) {
            GTEST_SKIP() << "no display";
        }
        gl = new GLWindow();
        ASSERT_TRUE(gl->isReady()) << "no OpenGL context on this display";
    }
    void TearDown() override { delete gl; }

    // The calling thread's record, made for the fixture's context.
    graphics3d::Context& context() { return *graphics3d::Context::current(); }

    GLWindow* gl = nullptr;
};

// Reads one integer of OpenGL state.
inline GLint glInteger(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

inline bool glEnabled(GLenum capability) {
    return glIsEnabled(capability) == GL_TRUE;
}

} // namespace quorin::tests
