// The intersection program as the user starts it: it opens its window on the display and ends
// when the window is closed, and without a display it says so and fails.

#include "tests/intersection/ProgramSupport.h"
#include "tests/support/DisplaySupport.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace quorin::testing {
namespace {

// The exit status of a shell command, or -1 when it did not exit normally.
int exitStatus(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the program in `directory` with `environment` before it; its output goes to `output`.
// A program that does not end in time is stopped (status 124).
std::string command(const std::string& environment, const std::filesystem::path& directory,
                    const std::string& output) {
    return "cd '" + directory.string() + "' && " + environment + " timeout 60 '" +
           QUORIN_INTERSECTION_PROGRAM + "' >'" + output + "' 2>&1";
}

TEST(Program, WithoutADisplayItSaysSoAndFails) {
    const struct {
        const char* what;
        const char* environment;
    } cases[] = {
        {"no DISPLAY", "env -u DISPLAY"},
        {"a display nobody serves", "env DISPLAY=:4711"},
    };
    FontDirectory fonts;
    for (const auto& each : cases) {
        const std::string output = (fonts.path() / "output.txt").string();
        const int status =
            exitStatus(std::system(command(each.environment, fonts.path(), output).c_str()));
        EXPECT_EQ(status, 1) << each.what;
        const std::string said = test::TempDirectory::contents(output);
        EXPECT_NE(said.find("X11: cannot open display"), std::string::npos) << said;
        EXPECT_NE(said.find("intersection: cannot open the main window"), std::string::npos)
            << said;
    }
}

// The top-level window with the given name, or 0.
::Window findWindow(::Display* display, const char* wanted) {
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    ::Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
        return 0;
    }
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            if (std::strcmp(name, wanted) == 0) {
                found = children[i];
            }
            XFree(name);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

TEST(Program, TheCloseBoxEndsItCleanly) {
    TestConnection server;
    if (!server.isOpen()) {
        GTEST_SKIP() << "no X display";
    }
    FontDirectory fonts;
    const std::string output = (fonts.path() / "output.txt").string();
    std::atomic<int> status{-2};
    std::thread program(
        [&] { status = exitStatus(std::system(command("", fonts.path(), output).c_str())); });
    ::Window window = 0;
    EXPECT_TRUE(eventually([&] {
        window = findWindow(server.get(), "Quorin");
        return window != 0 || status.load() != -2;
    }));
    if (window != 0) {
        // Still there a while after it opened: only the close box ends it.
        EXPECT_EQ(status.load(), -2);
        server.requestClose(window);
    }
    program.join();
    EXPECT_NE(window, 0u) << "the program never showed its window";
    EXPECT_EQ(status.load(), 0);
    EXPECT_EQ(test::TempDirectory::contents(output), "") << "a clean run says nothing";
    XSync(server.get(), False);
    EXPECT_EQ(findWindow(server.get(), "Quorin"), 0u);
}

} // namespace
} // namespace quorin::testing
