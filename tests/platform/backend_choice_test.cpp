// The choice of backend: the usual one without QUORIN_PLATFORM, the named row with it, and one
// clear line (and the usual choice) for a name that no row has. Runs the helper as a child, so
// each case chooses afresh in a process of its own.
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using quorin::test::TempDirectory;

struct Case {
    const char* environment; // prefix of the command line
    const char* out;
    const char* err;
};

TEST(BackendChoiceTest, TheEnvironmentNamesARowAndAnUnknownNameIsReportedOnce) {
    const Case cases[] = {
        {"env -u QUORIN_PLATFORM", "x11 works\n", ""},
        {"QUORIN_PLATFORM=", "x11 works\n", ""},
        {"QUORIN_PLATFORM=x11", "x11 works\n", ""},
        // Even without a display the kernel and the files work; the display says it has none.
        {"env -u DISPLAY QUORIN_PLATFORM=x11", "x11 works\n", ""},
        {"QUORIN_PLATFORM=teletype", "x11 works\n",
         "Platform: QUORIN_PLATFORM=\"teletype\" is not a backend of this build (wayland, x11); "
         "using "
         "x11\n"},
    };
    for (const Case& c : cases) {
        TempDirectory directory;
        const std::string command = std::string(c.environment) + " '" + QUORIN_BACKEND_HELPER +
                                    "' > '" + directory.path("out.txt") + "' 2> '" +
                                    directory.path("err.txt") + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_EQ(TempDirectory::contents(directory.path("out.txt")), c.out) << command;
        EXPECT_EQ(TempDirectory::contents(directory.path("err.txt")), c.err) << command;
    }
}

} // namespace
