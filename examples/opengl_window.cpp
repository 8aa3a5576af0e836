// A window with an OpenGL view: the view clears itself to a colour on every paint, and Escape
// (or the close box) ends the program.
//
//   opengl_window            runs until Escape
//   opengl_window --check    reads the first frame back, reports it and quits

#include <quorin/application/Application.h>
#include <quorin/application/Message.h>
#include <quorin/gui/OpenGL.h>
#include <quorin/gui/Window.h>
#include <quorin/object/Ref.h>
#include <quorin/platform/VirtualKey.h>

#include <quorin/graphics3d/GL.h>

#include <atomic>
#include <cstdio>

namespace {

using namespace quorin;

constexpr float Side = 240.0f;
constexpr GLfloat Clear[3] = {0.2f, 0.4f, 0.8f};

bool checking = false;
std::atomic<bool> checkPassed{false};

// Asks the application loop (on the main thread) to end; windows post, they never wait.
void quit() {
    application::Messenger::post(application::Application::current(), application::Message::Quit);
}

// The drawing view. render() runs on the window's thread with the view's context current.
class ClearView : public gui::OpenGL {
public:
    explicit ClearView(const graphics::Rect& frame) : OpenGL(frame) { colorBits = 24; }

    void render() override {
        glClearColor(Clear[0], Clear[1], Clear[2], 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        if (checking) {
            // The middle pixel of the back buffer, before the swap.
            GLubyte pixel[4] = {};
            glReadPixels(static_cast<GLint>(Side / 2), static_cast<GLint>(Side / 2), 1, 1, GL_RGBA,
                         GL_UNSIGNED_BYTE, pixel);
            bool right = true;
            for (int i = 0; i < 3; ++i) {
                const int expected = static_cast<int>(Clear[i] * 255.0f + 0.5f);
                right = right && pixel[i] >= expected - 2 && pixel[i] <= expected + 2;
            }
            std::printf("opengl_window: read back %d %d %d\n", pixel[0], pixel[1], pixel[2]);
            checkPassed = right;
            quit();
        }
    }

    // Keys go to the view that has the focus, else to the window: both quit on Escape.
    bool keyDown(int key) override {
        if (key == platform::key::Escape) {
            quit();
            return true;
        }
        return OpenGL::keyDown(key);
    }
};

class MainWindow : public gui::Window {
public:
    MainWindow() {
        setTitle("OpenGL window");
        setSize(gui::Size{Side, Side});
    }
    // The window's thread may call these hooks until hide() has stopped it.
    ~MainWindow() override { hide(); }

    bool closeRequested() override {
        quit();
        return true;
    }
    bool keyDown(int key) override {
        if (key == platform::key::Escape) {
            quit();
            return true;
        }
        return Window::keyDown(key);
    }
};

// The application loop runs on the main thread; the window lives on a thread of its own.
class Program : public application::Application {
public:
    using Application::Application; // keeps main()'s arguments

    bool onStart() override {
        window = object::make<MainWindow>();
        view = object::make<ClearView>(graphics::Rect{0.0f, 0.0f, Side, Side});
        window->addView(view.get()); // the window's own reference; `view` keeps ours
        if (!window->show()) {
            std::fputs("opengl_window: cannot open a window (is DISPLAY set?)\n", stderr);
            takeDown();
            return false;
        }
        return true;
    }
    bool onQuit() override {
        takeDown();
        return true;
    }
    ~Program() override { takeDown(); }

private:
    // The handles go on the main thread once the window's thread has stopped.
    void takeDown() {
        if (window) {
            window->hide(); // detaches the view on the window's thread
        }
        window.reset();
        view.reset();
    }

    object::Ref<MainWindow> window;
    object::Ref<ClearView> view;
};

} // namespace

int main(int argc, char** argv) {
    const auto program = object::make<Program>(argc, argv);
    checking = program->getArgument(1) == "--check";
    const bool ran = program->run();
    if (!ran) {
        return 1;
    }
    return !checking || checkPassed ? 0 : 1;
}
