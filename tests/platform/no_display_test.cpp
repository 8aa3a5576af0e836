// Without an X server the window layer fails cleanly and says why, once.

#include "quorin/platform/Display.h"
#include "quorin/platform/ErrorSink.h"
#include "quorin/platform/Rendering.h"
#include "quorin/platform/WindowStyle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Points DISPLAY at a server that is not there, calls the window layer and collects what it
// reports through the error sink. The handler is a plain function pointer and can capture nothing,
// so the lines are kept at namespace scope, under a lock. The calls that need a server must return
// false, null or 0, and all of them together may report one line.
std::mutex linesLock;
std::vector<std::string> lines;

void capture(const char* line) {
    std::lock_guard<std::mutex> held(linesLock);
    lines.emplace_back(line);
}

std::intptr_t ignore(quorin::platform::NativeWindow*, std::uint32_t, std::uintptr_t,
                     std::intptr_t) {
    return 0;
}

TEST(NoDisplay, WindowOperationsFailWithOneClearError) {
    // A display number nothing listens on, in this process only.
    setenv("DISPLAY", ":4711", 1);
    // The variable and the handler are both in place before display() is called here, so an error
    // raised while connecting is captured.
    quorin::platform::ErrorSink::setHandler(&capture);
    quorin::platform::Display& display = quorin::platform::display();

    EXPECT_FALSE(display.isAvailable());
    quorin::platform::WindowClass windowClass;
    windowClass.name = "quorin::test::nodisplay";
    windowClass.procedure = &ignore;
    // Registering succeeds without a server, so the creations below do not fail over an unknown
    // class.
    EXPECT_TRUE(display.registerClass(windowClass));
    EXPECT_EQ(
        display.createWindow("quorin::test::nodisplay", "x", 0, 0, 0, 0, 10, 10, nullptr, nullptr),
        nullptr);
    // The repeated failure must not add a second line.
    EXPECT_EQ(
        display.createWindow("quorin::test::nodisplay", "x", 0, 0, 0, 0, 10, 10, nullptr, nullptr),
        nullptr);
    auto* stale = reinterpret_cast<quorin::platform::NativeWindow*>(std::uintptr_t(12345));
    EXPECT_FALSE(display.invalidateRect(stale, nullptr, true));
    EXPECT_FALSE(display.showWindow(stale, quorin::platform::style::Show));
    EXPECT_EQ(quorin::platform::rendering().choosePixelFormat(stale, {}), 0);
    EXPECT_EQ(quorin::platform::rendering().currentContext(), nullptr);

    quorin::platform::ErrorSink::setHandler(nullptr);
    std::lock_guard<std::mutex> held(linesLock);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "X11: cannot open display \":4711\"");
}

} // namespace
