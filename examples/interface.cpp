// A window with an interface drawn by OpenGL: a button and a label in a system font. The
// button counts its clicks in the label, which shows each one at once (the interface asks for
// its own repaints: no ticker); Escape or the close box quits.
//
//   interface            runs until Escape
//   interface --check    reads the first frame back, checks the button and the text, quits
//
// The font is the system's sans-serif face, as fontconfig picks it (FontFactory::addSystemFont);
// QUORIN_FONT names a font file instead.

#include <quorin/application/Application.h>
#include <quorin/application/Message.h>
#include <quorin/freetype/Descriptor.h>
#include <quorin/freetype/Font.h>
#include <quorin/freetype/FontFactory.h>
#include <quorin/gui/OpenGL.h>
#include <quorin/gui/Window.h>
#include <quorin/gui3d/Button.h>
#include <quorin/gui3d/Root.h>
#include <quorin/gui3d/StringView.h>
#include <quorin/object/Ref.h>
#include <quorin/platform/VirtualKey.h>

#include <quorin/graphics3d/GL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace {

using namespace quorin;

constexpr float Width = 320.0f;
constexpr float Height = 160.0f;
constexpr graphics::Rect ButtonFrame{20.0f, 20.0f, 170.0f, 40.0f};
constexpr graphics::Rect LabelFrame{20.0f, 90.0f, 280.0f, 40.0f};
constexpr std::int32_t Clicked = 1;

bool checking = false;
std::atomic<bool> checkPassed{false};

void quit() {
    application::Messenger::post(application::Application::current(), application::Message::Quit);
}

// A font at 20 pixels from the file QUORIN_FONT names, or else from the system's sans-serif
// face as fontconfig picks it; empty (and a line that says why) when there is none.
object::Ref<freetype::Font> loadFont() {
    constexpr const char* Pattern = "sans-serif";
    const char* named = std::getenv("QUORIN_FONT");
    // The factory catalogues the working directory first; the file added after it is the one
    // to load.
    freetype::FontFactory factory;
    if (named != nullptr ? !factory.addFont(named) : !factory.addSystemFont(Pattern)) {
        std::fprintf(stderr,
                     "interface: no usable font (%s \"%s\"); install fonts-dejavu-core or set "
                     "QUORIN_FONT to a font file\n",
                     named != nullptr ? "QUORIN_FONT names" : "fontconfig answered",
                     named != nullptr ? named
                                      : freetype::FontFactory::findSystemFont(Pattern).getText());
        return {};
    }
    const freetype::FontFactory::FontInfo& added =
        factory.getFonts()[factory.getFonts().getCount() - 1];
    try {
        // Its own family and style: no file of the working directory matches better, and of
        // equal matches the later one wins.
        freetype::Descriptor wanted;
        wanted.family = added.family;
        wanted.style = added.style;
        wanted.size.width = 20.0f;
        wanted.size.height = 20.0f;
        return factory.getFontRef(wanted);
    } catch (const std::exception& error) { // the framework's errors are standard ones too
        std::fprintf(stderr, "interface: %s: %s\n", added.path.getText(), error.what());
        return {};
    }
}

// The OpenGL view that carries the interface. Everything here runs on the window's thread.
class InterfaceView : public gui::OpenGL {
public:
    explicit InterfaceView(const graphics::Rect& frame) : OpenGL(frame) { colorBits = 24; }

    bool attach() override {
        if (!OpenGL::attach()) {
            return false;
        }
        // The root makes itself the view's delegate and, enabled, takes its input.
        root = object::make<gui3d::Root>(getContext3d());
        root->enable();
        font = loadFont();
        // The button posts a copy of its message to the target (this view) when clicked. The
        // root holds its views: this handle's reference goes at the end of attach().
        const auto button = object::make<gui3d::Button>(
            ButtonFrame, application::Message(Clicked, this), "Click me");
        label = object::make<gui3d::StringView>(LabelFrame, "Not clicked yet");
        button->setFont(font.get());
        label->setFont(font.get());
        root->addView(button.get());
        root->addView(label.get());
        return true;
    }

    bool detach() override {
        // Before the context goes: the root's font maps delete their textures.
        if (root) {
            root->removeAllViews();
        }
        root.reset();
        label.reset();
        font.reset(); // after the views that draw with it
        return OpenGL::detach();
    }

    void render() override {
        glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        if (root == nullptr) {
            return;
        }
        root->processMessages(); // the button's clicks arrive here
        root->draw();
        if (checking) {
            checkPassed = check();
            quit();
        }
    }

    bool handleMessage(application::Message* message) override {
        if (message->getWhat() != Clicked) {
            return OpenGL::handleMessage(message);
        }
        ++clicks;
        label->setText("Clicked " + std::to_string(clicks) + " times");
        return true;
    }

    // The view has the window's keyboard focus: its keys come here first, and what it leaves
    // goes on to the interface.
    bool keyDown(int key) override {
        if (key == platform::key::Escape) {
            quit();
            return true;
        }
        return OpenGL::keyDown(key);
    }

private:
    // The button's face differs from the background, and the label's text lit pixels elsewhere.
    bool check() const {
        const int width = static_cast<int>(Width);
        const int height = static_cast<int>(Height);
        std::vector<unsigned char> rgb(static_cast<std::size_t>(width * height * 3));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        // Rows come bottom first; (x, y) counts from the top left, as the interface does.
        auto brightness = [&](int x, int y) {
            const unsigned char* p =
                &rgb[static_cast<std::size_t>(((height - 1 - y) * width + x) * 3)];
            return p[0] + p[1] + p[2];
        };
        const int background = brightness(width - 2, height - 2);
        int buttonPixels = 0;
        int textPixels = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const bool differs = std::abs(brightness(x, y) - background) > 48;
                if (x >= ButtonFrame.x && x < ButtonFrame.x + ButtonFrame.width &&
                    y >= ButtonFrame.y && y < ButtonFrame.y + ButtonFrame.height) {
                    buttonPixels += differs;
                } else {
                    textPixels += differs; // only the label draws outside the button
                }
            }
        }
        std::printf("interface: %d button pixels, %d text pixels differ from the background\n",
                    buttonPixels, textPixels);
        return font && buttonPixels > 1000 && textPixels > 50;
    }

    object::Ref<gui3d::Root> root;
    object::Ref<gui3d::StringView> label;
    object::Ref<freetype::Font> font;
    int clicks = 0;
};

class MainWindow : public gui::Window {
public:
    MainWindow() {
        setTitle("Interface");
        setSize(gui::Size{Width, Height});
    }
    ~MainWindow() override { hide(); }
    bool closeRequested() override {
        quit();
        return true;
    }
};

class Program : public application::Application {
public:
    using Application::Application; // keeps main()'s arguments

    bool onStart() override {
        window = object::make<MainWindow>();
        view = object::make<InterfaceView>(graphics::Rect{0.0f, 0.0f, Width, Height});
        window->addView(view.get()); // the window's own reference; `view` keeps ours
        if (!window->show()) {
            std::fputs("interface: cannot open a window (is DISPLAY set?)\n", stderr);
            takeDown();
            return false;
        }
        // Keys go to the view (opening the window clears the focus, so it is set now).
        window->setFocusView(view.get());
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
    object::Ref<InterfaceView> view;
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
