// The POSIX backend's translation of errno into the Win32 codes the error table uses.
#include "quorin/platform/posix/PosixFileSystem.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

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

} // namespace
