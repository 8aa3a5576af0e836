// The intersection program's application on a real X server: its window and view, the redraw
// ticker, mouse navigation and the buttons through real input (XTest), and the way out through
// the close box.

// Before Xlib, whose macros (None, Bool) clash with names of the framework.
#include <gtest/gtest.h>

#include "quorin/application/Message.h"
#include "quorin/gui/OpenGL.h"
#include "quorin/gui/View.h"
#include "quorin/gui/Window.h"
#include "quorin/gui3d/Button.h"
#include "quorin/gui3d/StringView.h"
#include "quorin/platform/Display.h"
#include "samples/intersection/Gui.h"
#include "samples/intersection/MainWindow.h"
#include "samples/intersection/OpenGLTicker.h"
#include "samples/intersection/RandomObjects.h"
#include "samples/intersection/SampleApplication.h"
#include "samples/intersection/TestView.h"
#include "tests/freetype/FontconfigSetting.h"
#include "tests/intersection/ProgramSupport.h"
#include "tests/intersection/oracle.h"

#include "tests/support/DisplaySupport.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace quorin::testing {
namespace {

using intersection::MainWindow;
using intersection::SampleApplication;
using intersection::TestView;

// What the drawing view shows, read on the window's thread.
struct Snapshot {
    bool attached = false;
    intersection::Navigation navigation;
    float sceneMatrix[16] = {};
    graphics::Point pointer;
    std::string label;
    std::string expectedLabel; // the exact reference's pairs for the solids shown
    std::vector<std::string> buttons;
    std::vector<graphics::Rect> buttonFrames;
    graphics::Rect labelFrame;
    bool fontFound = false;
    intersection::Cube cube;
    intersection::AlignedBox alignedBox;
    intersection::Box box;
};

std::string pairsOf(const intersection::Cube& cube, const intersection::AlignedBox& aligned,
                    const intersection::Box& box) {
    using intersection::testing::exactMargins;
    std::string text;
    if (exactMargins(aligned, cube).intersects()) {
        text += "Cube+AlignedBox  ";
    }
    if (exactMargins(box, cube).intersects()) {
        text += "Cube+Box  ";
    }
    if (exactMargins(box, aligned).intersects()) {
        text += "AlignedBox+Box  ";
    }
    return text;
}

// A view the test adds to the running window, out of sight. As a handler of the window it gets
// its messages on the window's thread, where the drawing view's state may be read.
class Probe : public gui::View {
public:
    explicit Probe(TestView* view) : View({-20, -20, 4, 4}), view(view) {}

    bool handleMessage(application::Message*) override {
        Snapshot taken;
        if (intersection::Gui* root = view->getRoot()) {
            taken.attached = true;
            const intersection::MouseNavigation& navigation = root->getNavigation();
            taken.navigation = navigation.getNavigation();
            std::memcpy(taken.sceneMatrix, navigation.getSceneMatrix(), sizeof taken.sceneMatrix);
            taken.pointer = navigation.getPointer();
            taken.fontFound = root->getFont() != nullptr;
            for (gui3d::View* each : root->getViews()) {
                if (auto* button = dynamic_cast<gui3d::Button*>(each)) {
                    taken.buttons.emplace_back(button->getText().getText());
                    taken.buttonFrames.push_back(button->getFrame());
                }
            }
        }
        if (gui3d::StringView* label = view->getLabel()) {
            taken.label = label->getText().getText();
            taken.labelFrame = label->getFrame();
        }
        const intersection::RandomObjects& objects = intersection::randomObjects();
        taken.cube = objects.cube;
        taken.alignedBox = objects.alignedBox;
        taken.box = objects.box;
        taken.expectedLabel = pairsOf(objects.cube, objects.alignedBox, objects.box);
        std::lock_guard<std::mutex> held(lock);
        last = taken;
        ++answers;
        return true;
    }

    // Asks the window's thread for a fresh snapshot and waits for it.
    bool take(Snapshot& out) {
        const int before = answers.load();
        if (!application::Messenger::post(this, 1) ||
            !eventually([&] { return answers.load() > before; })) {
            return false;
        }
        std::lock_guard<std::mutex> held(lock);
        out = last;
        return true;
    }

private:
    TestView* view;
    std::mutex lock;
    Snapshot last;
    std::atomic<int> answers{0};
};

// The program's application with a script: once the window is open a thread of the test drives
// it through the X server and finally presses the close box.
class ScriptedApplication : public SampleApplication {
public:
    using Script = std::function<void(ScriptedApplication&)>;

    explicit ScriptedApplication(Script script) : script(std::move(script)) {}

    bool onStart() override {
        if (!SampleApplication::onStart()) {
            return false;
        }
        window = getWindow();
        view = getView();
        driver = std::thread([this] { drive(); });
        return true;
    }
    bool onQuit() override {
        ++quits;
        windowOpenAtQuit = window->isOpen();
        return SampleApplication::onQuit();
    }
    // After run() has returned.
    void finish() {
        ended = true;
        if (driver.joinable()) {
            driver.join();
        }
    }

    std::uintptr_t xid(platform::NativeWindow* handle) const {
        return platform::display().getSystemId(handle);
    }
    bool viewable() {
        return eventually([&] {
            platform::NativeWindow* handle = view->getHandle();
            return handle != nullptr && server.isViewable(xid(handle));
        });
    }
    void pointAt(int x, int y) {
        int left = 0;
        int top = 0;
        ASSERT_TRUE(server.origin(xid(window->getHandle()), left, top));
        server.movePointer(left + x, top + y);
    }
    // Waits until the navigation has seen the pointer at (x, y) and answers what it shows.
    Snapshot pointerAt(int x, int y) {
        Snapshot taken;
        EXPECT_TRUE(eventually([&] {
            return probe->take(taken) && taken.pointer == graphics::Point{float(x), float(y)};
        })) << "the pointer at "
            << x << ", " << y << " never reached the navigation";
        return taken;
    }

    TestConnection server; // the driver's own connection
    MainWindow* window = nullptr;
    TestView* view = nullptr;
    Probe* probe = nullptr;
    std::atomic<int> quits{0};
    std::atomic<bool> windowOpenAtQuit{false};
    std::atomic<bool> ended{false};

private:
    void drive() {
        ASSERT_TRUE(server.isOpen());
        probe = new Probe(view);
        if (window->addView(probe) && viewable()) {
            script(*this);
        } else {
            ADD_FAILURE() << "the window or its view did not open";
        }
        window->removeView(probe);
        probe->release();
        probe = nullptr;
        server.requestClose(xid(window->getHandle()));
        // A close box that does not end the program must not hang the test.
        if (!eventually([&] { return ended.load(); })) {
            ADD_FAILURE() << "the close box did not end the application loop";
            application::Messenger::post(this, application::Message::Quit);
        }
    }

    Script script;
    std::thread driver;
};

// Which of the scene's colours a window shows: black, and pixels where red, green or blue
// clearly leads the other two.
struct Colours {
    bool black = false;
    bool red = false;
    bool green = false;
    bool blue = false;
};

Colours coloursOf(::Display* display, ::Window window) {
    Colours seen;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        return seen;
    }
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return seen;
    }
    for (int y = 0; y < attributes.height; ++y) {
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long value = XGetPixel(image, x, y);
            const int r = static_cast<int>((value >> 16) & 0xFF);
            const int g = static_cast<int>((value >> 8) & 0xFF);
            const int b = static_cast<int>(value & 0xFF);
            seen.black = seen.black || (r | g | b) == 0;
            seen.red = seen.red || (r > 100 && r > 2 * g && r > 2 * b);
            seen.green = seen.green || (g > 100 && g > 2 * r && g > 2 * b);
            seen.blue = seen.blue || (b > 100 && b > 2 * r && b > 2 * g);
        }
    }
    XDestroyImage(image);
    return seen;
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!platform::display().isAvailable()) {
            GTEST_SKIP() << "no X display";
        }
        ASSERT_TRUE(server.isOpen());
    }

    // Runs the application with the script on this thread, the main thread, as main() does,
    // and checks that closing the window took everything down again.
    void runScript(const ScriptedApplication::Script& script) { runScriptIn(fonts.path(), script); }

    void runScriptIn(const std::filesystem::path& directory,
                     const ScriptedApplication::Script& script) {
        warmUp();
        WorkingDirectory inFonts(directory);
        XSync(server.get(), False);
        const int windows = server.topLevelCount();
        const int threads = countOwnThreads();
        auto* program = new ScriptedApplication(script);
        EXPECT_EQ(application::Application::current(), program);
        EXPECT_EQ(program->getClassPath(),
                  "Object:Handler:Messenger:Application:SampleApplication");
        EXPECT_TRUE(program->run());
        program->finish();
        EXPECT_EQ(program->quits.load(), 1);
        EXPECT_TRUE(program->windowOpenAtQuit.load()) << "the window waits for the quit";
        EXPECT_EQ(program->getWindow(), nullptr);
        EXPECT_EQ(program->getView(), nullptr);
        EXPECT_EQ(program->getTicker(), nullptr);
        program->release();
        EXPECT_TRUE(eventually([&] { return countOwnThreads() <= threads; }))
            << countOwnThreads() << " threads, " << threads << " before";
        EXPECT_TRUE(eventually([&] {
            XSync(server.get(), False);
            return server.topLevelCount() <= windows;
        })) << "the main window is still on the screen";
    }

    // One OpenGL window open and closed first: what stays for the process (the GL driver's
    // queue threads, which carry the process's name, and server connections kept for reuse)
    // is made once, before anything is counted.
    static void warmUp() {
        class Window : public gui::Window {
        public:
            ~Window() override { hide(); }
        };
        auto* window = new Window();
        auto* view = new gui::OpenGL({0, 0, 32, 32});
        window->addView(view);
        EXPECT_TRUE(window->show());
        EXPECT_TRUE(window->hide());
        view->release();
        window->release();
    }

    FontDirectory fonts;
    TestConnection server;
};

TEST_F(ShellTest, TheMainWindowOpensWithItsViewAndInterface) {
    runScript([](ScriptedApplication& program) {
        MainWindow* window = program.window;
        ::Display* display = program.server.get();
        const auto top = static_cast<::Window>(program.xid(window->getHandle()));
        EXPECT_EQ(window->getClassPath(), "Object:Handler:Messenger:Looper:Window:MainWindow");

        char* name = nullptr;
        ASSERT_NE(XFetchName(display, top, &name), 0);
        EXPECT_STREQ(name, "Quorin");
        XFree(name);
        XWindowAttributes attributes{};
        ASSERT_NE(XGetWindowAttributes(display, top, &attributes), 0);
        EXPECT_EQ(attributes.width, 300);
        EXPECT_EQ(attributes.height, 300);
        XSizeHints hints{};
        long supplied = 0;
        ASSERT_NE(XGetWMNormalHints(display, top, &hints, &supplied), 0);
        EXPECT_TRUE((hints.flags & PMinSize) != 0);
        EXPECT_EQ(hints.min_width, 256);
        EXPECT_EQ(hints.min_height, 256);

        // The view fills the client area with the pixel format it asked for.
        TestView* view = program.view;
        const auto child = static_cast<::Window>(program.xid(view->getHandle()));
        ASSERT_NE(XGetWindowAttributes(display, child, &attributes), 0);
        EXPECT_EQ(attributes.width, 300);
        EXPECT_EQ(attributes.height, 300);
        EXPECT_EQ(view->getAutoresizeMask(), 0x33u);
        EXPECT_EQ(view->getColorBits(), 24u);
        EXPECT_GE(view->getDepthBits(), 24u);
        EXPECT_GE(view->getStencilBits(), 8u);

        Snapshot shown;
        ASSERT_TRUE(program.probe->take(shown));
        EXPECT_TRUE(shown.attached);
        EXPECT_TRUE(shown.fontFound);
        EXPECT_EQ(shown.buttons,
                  (std::vector<std::string>{"Rand Cube", "Rand Aligned Box", "Rand Box"}));
        EXPECT_EQ(shown.label, shown.expectedLabel) << "the first report replaced \"Models: 0\"";

        // Black behind the solids, and each solid in its own colour somewhere.
        EXPECT_TRUE(eventually([&] {
            const Colours seen = coloursOf(display, child);
            return seen.black && seen.red && seen.green && seen.blue;
        })) << "the scene is not drawn";
    });
}

TEST_F(ShellTest, WithoutAFontFileTheProgramRunsWithAnInterfaceWithoutText) {
    // None in the working directory, and fontconfig finds none on the system either.
    freetype::testing::FontconfigSetting nothing(false);
    test::TempDirectory empty;
    ::testing::internal::CaptureStderr();
    runScriptIn(empty.path(), [](ScriptedApplication& program) {
        Snapshot shown;
        ASSERT_TRUE(program.probe->take(shown));
        EXPECT_TRUE(shown.attached);
        EXPECT_FALSE(shown.fontFound);
        EXPECT_EQ(shown.buttons.size(), 3u);
        // The buttons still work.
        program.pointAt(95, 30);
        program.server.button(Button1, true);
        program.server.button(Button1, false);
        Snapshot after;
        EXPECT_TRUE(eventually([&] {
            return program.probe->take(after) &&
                   std::memcmp(&after.cube, &shown.cube, sizeof after.cube) != 0;
        }));
        EXPECT_EQ(after.label, after.expectedLabel);
    });
    const std::string said = ::testing::internal::GetCapturedStderr();
    const std::string line = "intersection: no interface font in the working directory";
    const std::size_t found = said.find(line);
    EXPECT_NE(found, std::string::npos) << said;
    EXPECT_EQ(said.find(line, found + 1), std::string::npos) << "said more than once: " << said;
}

TEST_F(ShellTest, TheTickerRepaintsTheViewWithoutBeingAsked) {
    runScript([](ScriptedApplication& program) {
        EXPECT_EQ(program.getTicker()->getPeriod(), 20);
        EXPECT_TRUE(program.getTicker()->isActive());
        // Nothing else asks for paints meanwhile: a window that is not exposed again paints once.
        const std::uint64_t start = program.view->getFrameCount();
        EXPECT_TRUE(eventually([&] { return program.view->getFrameCount() >= start + 10; }))
            << program.view->getFrameCount() - start << " frames";
    });
}

// One drag from the middle of the view, 100 pixels to the right and 40 down.
struct Drag {
    const char* what;
    unsigned int button;
};

TEST_F(ShellTest, DragsWithEachButtonMoveTheScene) {
    runScript([](ScriptedApplication& program) {
        const Drag drags[] = {{"left", Button1}, {"middle", Button2}, {"right", Button3}};
        std::vector<intersection::Navigation> after;
        Snapshot last;
        for (const Drag& drag : drags) {
            program.pointAt(200, 200);
            Snapshot before = program.pointerAt(200, 200);
            program.server.button(drag.button, true);
            program.pointAt(250, 220);
            program.pointAt(300 - 1, 240);
            last = program.pointerAt(299, 240);
            program.server.button(drag.button, false);
            EXPECT_EQ(before.navigation.panX, after.empty() ? 0.0f : after.back().panX);
            after.push_back(last.navigation);
        }
        // Moving back with no button held moves nothing.
        program.pointAt(200, 200);
        Snapshot still = program.pointerAt(200, 200);
        EXPECT_EQ(std::memcmp(still.sceneMatrix, last.sceneMatrix, sizeof last.sceneMatrix), 0);

        const float dx = 99; // pixels right
        const float dy = 40; // pixels down
        // Left: the scene follows the pointer, right and down.
        EXPECT_NEAR(after[0].panX, 0.1f * dx, 1e-3);
        EXPECT_NEAR(after[0].panY, -0.1f * dy, 1e-3);
        EXPECT_EQ(after[0].turnAngle, 0.0f);
        // Middle: 0.36 degrees per pixel, about y for the sideways part.
        EXPECT_NEAR(after[1].turnAngle, 0.36f * dx, 1e-3);
        EXPECT_NEAR(after[1].tiltAngle, 0.36f * dy, 1e-3);
        EXPECT_NEAR(after[1].panX, after[0].panX, 1e-6) << "the pan stays";
        // Right: right moves nearer, down farther.
        EXPECT_NEAR(after[2].zoom, -0.1f * (dy - dx), 1e-3);
        EXPECT_NEAR(after[2].turnAngle, after[1].turnAngle, 1e-6);

        // The matrix the scene draw loads.
        EXPECT_NEAR(last.sceneMatrix[3], after[2].panX, 1e-4);
        EXPECT_NEAR(last.sceneMatrix[7], after[2].panY, 1e-4);
        EXPECT_NEAR(last.sceneMatrix[11], after[2].zoom - 400, 1e-3);
        EXPECT_NE(last.sceneMatrix[0], 1.0f) << "turned";
    });
}

TEST_F(ShellTest, APointerOverAButtonDoesNotMoveTheSceneButOverTheLabelItDoes) {
    runScript([](ScriptedApplication& program) {
        program.pointAt(250, 200);
        program.pointerAt(250, 200);
        // Onto "Rand Box", press, move over it, then off it with the button held: the moves
        // over the button never reach the navigation, so only the last one pans, from where
        // the navigation saw the pointer last.
        program.pointAt(60, 120);
        program.server.button(Button1, true);
        program.pointAt(120, 130);
        program.pointAt(250, 250);
        Snapshot moved = program.pointerAt(250, 250);
        program.server.button(Button1, false);
        EXPECT_EQ(moved.navigation.panX, 0.0f);
        EXPECT_NEAR(moved.navigation.panY, -5.0f, 1e-4);

        // Over the label, a drag pans.
        program.pointAt(40, 292);
        Snapshot before = program.pointerAt(40, 292);
        program.server.button(Button1, true);
        program.pointAt(90, 296);
        Snapshot over = program.pointerAt(90, 296);
        program.server.button(Button1, false);
        EXPECT_NEAR(over.navigation.panX - before.navigation.panX, 5.0f, 1e-4);
    });
}

TEST_F(ShellTest, EachButtonPlacesItsSolidAgainAndTheLabelFollows) {
    runScript([](ScriptedApplication& program) {
        struct Case {
            const char* text;
            int x;
            int y;
        };
        const Case cases[] = {{"Rand Cube", 95, 30},
                              {"Rand Aligned Box", 95, 80},
                              {"Rand Box", 95, 130},
                              {"Rand Box", 170, 145}};
        for (const Case& each : cases) {
            Snapshot before;
            ASSERT_TRUE(program.probe->take(before));
            program.pointAt(each.x, each.y);
            program.server.button(Button1, true);
            program.server.button(Button1, false);
            Snapshot after;
            auto changed = [](const auto& a, const auto& b) {
                return std::memcmp(&a, &b, sizeof a) != 0;
            };
            ASSERT_TRUE(eventually([&] {
                return program.probe->take(after) &&
                       (changed(before.cube, after.cube) ||
                        changed(before.alignedBox, after.alignedBox) ||
                        changed(before.box, after.box));
            })) << each.text
                << " placed nothing";
            const std::string which = each.text;
            EXPECT_EQ(changed(before.cube, after.cube), which == "Rand Cube") << which;
            EXPECT_EQ(changed(before.alignedBox, after.alignedBox), which == "Rand Aligned Box")
                << which;
            EXPECT_EQ(changed(before.box, after.box), which == "Rand Box") << which;
            EXPECT_EQ(after.label, after.expectedLabel) << which;
        }
        // A click beside the buttons places nothing.
        Snapshot before;
        ASSERT_TRUE(program.probe->take(before));
        program.pointAt(250, 30);
        program.server.button(Button1, true);
        program.server.button(Button1, false);
        program.pointerAt(250, 30);
        Snapshot after;
        ASSERT_TRUE(program.probe->take(after));
        EXPECT_EQ(std::memcmp(&before.cube, &after.cube, sizeof after.cube), 0);
        EXPECT_EQ(std::memcmp(&before.box, &after.box, sizeof after.box), 0);
    });
}

TEST_F(ShellTest, ATallerWindowStretchesTheViewAndTakesTheLabelDown) {
    runScript([](ScriptedApplication& program) {
        program.window->setSize({300, 500});
        const auto child = static_cast<::Window>(program.xid(program.view->getHandle()));
        EXPECT_TRUE(eventually([&] {
            XWindowAttributes attributes{};
            return XGetWindowAttributes(program.server.get(), child, &attributes) != 0 &&
                   attributes.width == 300 && attributes.height == 500;
        }));
        Snapshot shown;
        EXPECT_TRUE(eventually([&] {
            return program.probe->take(shown) && shown.labelFrame.y == 490.0f;
        })) << "the label is at "
            << shown.labelFrame.y;
        EXPECT_EQ(shown.labelFrame, (graphics::Rect{10, 490, 170, 40}));
        EXPECT_EQ(shown.buttonFrames,
                  (std::vector<graphics::Rect>{
                      {10, 10, 170, 40}, {10, 60, 170, 40}, {10, 110, 170, 40}}));
    });
}

} // namespace
} // namespace quorin::testing
