// The POSIX backend's translation of errno into the Win32 codes the error table uses.
#include "quorin/platform/posix/PosixFileSystem.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

namespace {

using quorin::platform::posix::missingFileError;
using quorin::platform::posix::PosixFileSystem;
using quorin::platform::posix::setLastError;
using quorin::platform::posix::Transfer;
using quorin::platform::posix::win32Error;

TEST(PosixFileErrorTest, ErrnoBecomesTheWin32Code) {
    const struct {
        int error;
        std::uint32_t reading;
        std::uint32_t writing;
    } cases[] = {
        {ENOENT, 2, 2},
        {ENOTDIR, 3, 3},
        {EMFILE, 4, 4},
        {ENFILE, 4, 4},
        {EACCES, 5, 5},
        {EPERM, 5, 5},
        {EISDIR, 5, 5},
        {EBADF, 6, 6},
        {ENOMEM, 8, 8},
        {EROFS, 19, 19},
        {EIO, 30, 29},
        {EWOULDBLOCK, 32, 32},
        {ETXTBSY, 32, 32},
        {EEXIST, 80, 80},
        {EINVAL, 87, 87},
        {ENXIO, 110, 110},
        {ENODEV, 110, 110},
        {ENOSPC, 112, 112},
        {EDQUOT, 112, 112},
        {ESPIPE, 132, 132},
        {ENAMETOOLONG, 206, 206},
        {EFBIG, 223, 223},
        {ESTALE, 1006, 1006},
        {EMEDIUMTYPE, 1785, 1785},
        {ELOOP, 1921, 1921},
        // Anything else is a general failure, which the error table has no row for.
        {EXDEV, 31, 31},
        {0, 31, 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(win32Error(c.error, Transfer::Reading), c.reading);
        EXPECT_EQ(win32Error(c.error, Transfer::Writing), c.writing);
    }
}

// Linux answers ENOENT for a missing file and for a missing directory on the way alike; the
// directory that should hold the last name tells them apart.
TEST(PosixFileErrorTest, AMissingDirectoryIsNotAMissingFile) {
    const quorin::test::TempDirectory directory;
    const std::string file = directory.write("file.txt", "x");
    const struct {
        std::string path;
        std::uint32_t code;
    } cases[] = {
        {directory.path("missing"), 2},
        {directory.path("missing") + "//", 2}, // trailing slashes belong to the name
        {directory.path("nodir/x"), 3},
        {directory.path("nodir/sub/x"), 3},
        {directory.path("nodir/x/"), 3},
        {file + "/x", 3}, // the parent is a file, not a directory
        {"quorin-no-such-file", 2},
        {"quorin-no-such-directory/x", 3},
        {"/quorin-no-such-file", 2},
        {"/quorin-no-such-directory/x", 3},
        {"", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(missingFileError(c.path.c_str()), c.code);
    }
}

// The text of a code is the errno that caused the thread's last failure when the code is that
// failure's, else that of the first errno the code stands for; a code none stands for has none.
TEST(PosixFileErrorTest, ErrorTextSaysWhatWentWrong) {
    PosixFileSystem files;
    std::thread([&] {
        char text[256];
        const struct {
            std::uint32_t code;
            int error; // 0: no text
        } cold[] = {{2, ENOENT},    {3, ENOTDIR}, {5, EACCES}, {29, EIO}, {206, ENAMETOOLONG},
                    {1921, ELOOP},  {0, 0},       {18, 0},     {31, 0},   {131, 0},
                    {0xFFFFFFFF, 0}};
        for (const auto& c : cold) {
            SCOPED_TRACE(c.code);
            EXPECT_EQ(files.errorText(c.code, text, sizeof text), c.error != 0);
            EXPECT_STREQ(text, c.error != 0 ? std::strerror(c.error) : "");
        }

        setLastError(3, ENOENT); // a missing directory
        EXPECT_TRUE(files.errorText(3, text, sizeof text));
        EXPECT_STREQ(text, std::strerror(ENOENT));
        EXPECT_TRUE(files.errorText(5, text, sizeof text)) << "another code keeps its own";
        EXPECT_STREQ(text, std::strerror(EACCES));

        setLastError(5, EISDIR);
        EXPECT_TRUE(files.errorText(5, text, sizeof text));
        EXPECT_STREQ(text, std::strerror(EISDIR));

        setLastError(31, EXDEV); // general failure: only the cause has words for it
        EXPECT_TRUE(files.errorText(31, text, sizeof text));
        EXPECT_STREQ(text, std::strerror(EXDEV));
        setLastError(31);
        EXPECT_FALSE(files.errorText(31, text, sizeof text));

        setLastError(5, EISDIR);
        EXPECT_TRUE(files.errorText(5, text, 4)) << "cut to the room given";
        EXPECT_EQ(std::string(text), std::string(std::strerror(EISDIR)).substr(0, 3));
        EXPECT_FALSE(files.errorText(5, text, 0));
    }).join();
}

} // namespace
