// Without an X server the window layer fails cleanly and says why, once.

#include "quorin/platform/Display.h"
#include "quorin/platform/ErrorSink.h"
#include "quorin/platform/Rendering.h"
#include "quorin/platform/WindowEvents.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Points DISPLAY at a server that is not there, then checks that window creation, window
// operations and rendering queries each return their failure value. Reports sent to ErrorSink pass
// through capture() into the shared list, which the test counts at the end. The handler is
// installed before display() is called, so a report made while connecting is caught too.
std::mutex linesLock;
std::vector<std::string> lines;

void capture(const char* line) {
    std::lock_guard<std::mutex> held(linesLock);
    // The text is copied into a string, so the list does not depend on how long the caller's
    // buffer lives.
    lines.emplace_back(line);
}

struct Ignored final : quorin::platform::WindowEvents {
    void created(quorin::platform::NativeWindow*) override {}
    void destroyed() override {}
    void moved(int, int) override {}
    void resized(int, int) override {}
    void exposed(const quorin::platform::WindowRect&) override {}
    void closeRequested() override {}
    void activated(bool) override {}
    void focusChanged(bool) override {}
    bool key(const quorin::platform::KeyEvent&) override { return false; }
    bool text(std::uint32_t, std::uint32_t) override { return false; }
    bool pointerMoved(const quorin::platform::PointerEvent&) override { return false; }
    bool pointerButton(const quorin::platform::PointerEvent&, quorin::platform::Button,
                       bool) override {
        return false;
    }
    bool wheel(const quorin::platform::PointerEvent&, float) override { return false; }
    void pointerEntered(const quorin::platform::PointerEvent&) override {}
    void pointerLeft() override {}
};

TEST(NoDisplay, WindowOperationsFailWithOneClearError) {
    // A display number nothing listens on, in this process only.
    setenv("DISPLAY", ":4711", 1);
    quorin::platform::ErrorSink::setHandler(&capture);
    quorin::platform::Display& display = quorin::platform::display();

    EXPECT_FALSE(display.isAvailable());
    Ignored events;
    quorin::platform::WindowOptions options;
    options.className = "quorin::test::nodisplay";
    options.title = "x";
    options.width = 10;
    options.height = 10;
    EXPECT_EQ(display.createWindow(options, &events), nullptr);
    // The second attempt fails like the first but must not add another line to the list.
    EXPECT_EQ(display.createWindow(options, &events), nullptr);
    // A non-null handle that createWindow() never returned: the calls below have to refuse it
    // without reading through it.
    auto* stale = reinterpret_cast<quorin::platform::NativeWindow*>(std::uintptr_t(12345));
    EXPECT_FALSE(display.invalidate(stale, nullptr));
    EXPECT_FALSE(display.show(stale, true));
    EXPECT_FALSE(display.setGeometry(stale, 0, 0, 10, 10, true, true));
    EXPECT_FALSE(display.runOnOwner(
        stale, [](void*) {}, nullptr));
    EXPECT_EQ(quorin::platform::rendering().choosePixelFormat(stale, {}), 0);
    EXPECT_EQ(quorin::platform::rendering().currentContext(), nullptr);

    // Taken off before the lock is held: linesLock is not recursive, so a report on this thread
    // would otherwise block in capture().
    quorin::platform::ErrorSink::setHandler(nullptr);
    std::lock_guard<std::mutex> held(linesLock);
    // ASSERT ends the test here on an empty list, before lines[0] is read.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "X11: cannot open display \":4711\"");
}

} // namespace
