// The choice of backend: the usual one without QUORIN_PLATFORM, the named row with it, and one
// clear line (and the usual choice) for a name that no row has or a row that cannot serve. Runs the
// helper as a child, so each case chooses afresh in a process of its own.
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
         "Platform: QUORIN_PLATFORM=\"teletype\" is not a backend of this build (wayland, x11, "
         "egl); "
         "using x11\n"},
        // The display-less row when named, with or without a display server.
        {"env -u DISPLAY QUORIN_PLATFORM=egl", "egl works\n", ""},
        {"QUORIN_PLATFORM=egl", "egl works\n", ""},
        // Never without the name: a program started with no display must hear that it has
        // none, not run on windows nobody can see or close.
        {"env -u DISPLAY -u QUORIN_PLATFORM", "x11 works\n", ""},
        // Named where EGL has no driver: one line and the usual choice.
        {"env -u DISPLAY QUORIN_PLATFORM=egl __EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json",
         "x11 works\n", "Platform: QUORIN_PLATFORM=\"egl\" is not available here; using x11\n"},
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
