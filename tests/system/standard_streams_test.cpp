// The standard streams, in this process and over redirected files in a child process.
#include "quorin/system/System.h"
#include "tests/support/Shell.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using quorin::system::System;
using quorin::test::quoted;
using quorin::test::runCommand;
using quorin::test::runCommandWithInput;
using quorin::test::TempDirectory;
using quorin::test::withoutCarriageReturns;

TEST(StandardStreamsTest, AnswerTheirBaseClassPathsAndStayOpen) {
    EXPECT_STREQ(System::in().getClassPath().getText(), "Object:Stream:InputStream");
    EXPECT_STREQ(System::out().getClassPath().getText(), "Object:Stream:OutputStream");
    EXPECT_STREQ(System::err().getClassPath().getText(), "Object:Stream:OutputStream");
    // close() is expected to refuse on all three, and the flushes below must still succeed after
    // it.
    EXPECT_FALSE(System::in().close());
    EXPECT_FALSE(System::out().close());
    EXPECT_FALSE(System::err().close());
    EXPECT_EQ(System::in().available(), 1);
    // A zero or negative length writes nothing and answers 0, not an error.
    EXPECT_EQ(System::out().write("x", 0), 0);
    EXPECT_EQ(System::err().write("x", -1), 0);
    EXPECT_TRUE(System::out().flush());
    EXPECT_TRUE(System::err().flush());
}

class StandardStreamsChildTest : public ::testing::Test {
protected:
    // Runs the helper with `input` as its standard input, read from a file or through a pipe.
    void run(const std::string& input, bool piped) {
        const std::string in = directory.write("in.txt", input);
        const std::string helper = quoted(QUORIN_STREAMS_HELPER);
        // The shell does the redirecting, so the helper starts with its output streams already on
        // the files, however its input is fed.
        const std::string redirect =
            " > " + quoted(directory.path("out.txt")) + " 2> " + quoted(directory.path("err.txt"));
        if (piped) {
            // A failed ASSERT leaves only run(), not the test that called it: out and err then
            // stay empty and the test's own comparisons fail too.
            ASSERT_EQ(runCommandWithInput(helper + redirect, input), 0);
        } else {
            ASSERT_EQ(runCommand(helper + " < " + quoted(in) + redirect), 0);
        }
        out = withoutCarriageReturns(TempDirectory::contents(directory.path("out.txt")));
        err = withoutCarriageReturns(TempDirectory::contents(directory.path("err.txt")));
    }

    TempDirectory directory;
    std::string out;
    std::string err;
};

TEST_F(StandardStreamsChildTest, ReadSkipAndWriteAFile) {
    run("hello, world!\n", false);
    // The 14 bytes go as 5 for "hello", 2 skipped for ", " and 5 for "world"; the last 2 are too
    // few for the 100-byte read, which answers 0, and available() still gives 1 afterwards.
    EXPECT_EQ(out, "[hello][world] read 5, skip 2, read 5, short read 0, available 1\n");
    EXPECT_EQ(err, "error stream\n");
}

TEST_F(StandardStreamsChildTest, APipeCannotSkip) {
    run("hello, world!\n", true);
    EXPECT_EQ(out.substr(0, 7), "[hello]");
    // A pipe has no position to move, so skip(2) answers 0; what the second read then gets is left
    // unchecked.
    EXPECT_NE(out.find("skip 0,"), std::string::npos) << out;
    EXPECT_EQ(err, "error stream\n");
}

} // namespace
