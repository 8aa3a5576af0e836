// The intersection program as the user starts it on a Wayland compositor (a private sway, no
// X server): it shows its window, a real click on a button changes the scene, and the
// compositor's close ends it with status 0 and nothing said.

#include "tests/intersection/ProgramSupport.h"
#include "tests/support/Eventually.h"
#include "tests/support/WaylandConnection.h"

#include "quorin/platform/Platform.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace quorin::testing {
namespace {

constexpr const char* Title = "Quorin";

class WaylandProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::strcmp(platform::backendName(), "wayland") != 0) {
            GTEST_SKIP() << "not on the wayland row (the backend is " << platform::backendName()
                         << ")";
        }
        // The devices before the program's window (see WaylandConnection.h).
        input = std::make_unique<WaylandConnection>();
        if (!input->isOpen()) {
            GTEST_SKIP() << input->failure();
        }
        output = (fonts.path() / "output.txt").string();
        program = std::thread([this] {
            const std::string command = "cd '" + fonts.path().string() + "' && timeout 60 '" +
                                        QUORIN_INTERSECTION_PROGRAM + "' >'" + output + "' 2>&1";
            const int result = std::system(command.c_str());
            status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
        });
        ASSERT_TRUE(eventually([&] {
            return (swayWindowRect(Title, area) && area.width > 0) || status.load() != -2;
        }));
        ASSERT_EQ(status.load(), -2)
            << "the program ended at once: " << test::TempDirectory::contents(output);
    }
    void TearDown() override {
        if (program.joinable()) {
            swayClose(Title);
            program.join();
        }
    }

    // The scene's part of the window as the compositor shows it.
    std::vector<std::uint32_t> scene() {
        std::vector<std::uint32_t> pixels;
        const WaylandRect part{area.x + area.width / 2, area.y + area.height / 4, area.width / 2,
                               area.height / 2};
        screenshot(part, pixels);
        return pixels;
    }

    FontDirectory fonts;
    std::string output;
    std::unique_ptr<WaylandConnection> input;
    std::atomic<int> status{-2};
    std::thread program;
    WaylandRect area;
};

TEST_F(WaylandProgramTest, TheCompositorsCloseEndsItCleanly) {
    ASSERT_TRUE(swayClose(Title));
    program.join();
    EXPECT_EQ(status.load(), 0);
    EXPECT_EQ(test::TempDirectory::contents(output), "") << "a clean run says nothing";
    WaylandRect gone;
    EXPECT_FALSE(swayWindowRect(Title, gone));
}

// "Rand Cube" (the first button, at the window's top left) places the cube somewhere else: the
// scene the compositor shows changes with the click, and not before it.
TEST_F(WaylandProgramTest, AClickOnAButtonChangesTheScene) {
    std::vector<std::uint32_t> before;
    // Drawn and settled: shaded solids (not one flat colour: the compositor's background, or
    // the window before its OpenGL view's first frame), the same picture a good while apart.
    ASSERT_TRUE(eventually([&] {
        before = scene();
        std::set<std::uint32_t> colours(before.begin(), before.end());
        if (colours.size() < 8) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        return before == scene();
    })) << "the scene never showed, or never settled";
    // The pointer's enter first: sway's tree has the window before its input goes there.
    input->movePointer(area.x + 95, area.y + 30);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(scene(), before) << "the scene changed with no click";
    input->click(area.x + 95, area.y + 30);
    EXPECT_TRUE(eventually([&] {
        const std::vector<std::uint32_t> now = scene();
        return !now.empty() && now != before;
    })) << "the click did not change the scene";
}

} // namespace
} // namespace quorin::testing
