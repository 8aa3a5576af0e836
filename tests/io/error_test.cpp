// The error table: every system code becomes its exception kind and the system's own text.
#include "quorin/io/DiskFullException.h"
#include "quorin/io/FileExistsException.h"
#include "quorin/io/FileNotFoundException.h"
#include "quorin/io/FileOpenException.h"
#include "quorin/io/FileReadException.h"
#include "quorin/io/FileSeekException.h"
#include "quorin/io/FileWriteException.h"
#include "quorin/io/IOException.h"
#include "quorin/io/IllegalPositionModeException.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "tests/support/WindowsHeaders.h" // FormatMessageA: the system's texts
#endif

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

namespace {

using namespace quorin::io;

struct Row {
    std::uint32_t code;
    const char* kind;
    std::string message;
};

const char* const Root = "Object:Exception:IOException";

// IOException is the root itself; other kinds are taken as its direct children, so
// "DiskFullException" gives "Object:Exception:IOException:DiskFullException". A kind that sits
// deeper does not fit this helper, which is why the path of IllegalPositionModeException is
// written out below.
std::string pathOf(const char* kind) {
    const std::string name = kind;
    return name == "IOException" ? Root : std::string(Root) + ":" + name;
}

TEST(ErrorTableTest, EveryCodeRaisesItsKindAndText) {
    const Row rows[] = {
        {2, "FileNotFoundException", "The system cannot find the file specified."},
        {4, "FileOpenException", "The system cannot open the file."},
        {19, "FileWriteException", "The media is write protected."},
        {25, "IOException", "The drive cannot locate a specific area or track on the disk."},
        {29, "FileWriteException", "The system cannot write to the specified device."},
        {30, "FileReadException", "The system cannot read from the specified device."},
        {32, "IOException",
         "The process cannot access the file because it is being used by another process."},
        {34, "IOException", "The wrong diskette is in the drive."},
        {80, "FileExistsException", "The file exists."},
        {110, "FileOpenException", "The system cannot open the device or file specified."},
        {112, "DiskFullException", "There is not enough space on the disk."},
        {132, "FileSeekException",
         "The file pointer cannot be set on the specified device or file."},
        {1005, "IOException", "The volume does not contain a recognized file system."},
        {1006, "IOException",
         "The volume for a file has been externally altered so that the opened file is no "
         "longer valid."},
        {1785, "IOException", "The disk media is not recognized. It may not be formatted."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        try {
            raiseError(row.code);
            ADD_FAILURE() << "raiseError returned";
        } catch (const IOException& error) {
            EXPECT_STREQ(error.getName().getText(), row.kind);
            EXPECT_STREQ(error.getClassPath().getText(), pathOf(row.kind).c_str());
            EXPECT_STREQ(error.getMessage().getText(), row.message.c_str());
            EXPECT_STREQ(error.toString().getText(), row.message.c_str());
        }
    }
}

// The system's own text for a Win32 code; "IOException" where it has none.
std::string systemText([[maybe_unused]] std::uint32_t code, [[maybe_unused]] int error) {
#ifdef _WIN32
    char text[256] = "";
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, text, sizeof text, nullptr);
    while (length > 0 &&
           (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' ')) {
        text[--length] = '\0';
    }
    return length > 0 && code != 0 ? text : "IOException";
#else
    return error != 0 ? std::strerror(error) : "IOException";
#endif
}

// Codes without a row of their own are plain IOExceptions that say why in the system's words:
// on Linux the text of an errno value that the code stands for, on Windows the system's message.
// A code the system has no words for keeps "IOException". On a thread of its own, so that no
// earlier failure of this thread describes the code instead.
TEST(ErrorTableTest, OtherCodesCarryTheSystemsText) {
    const struct {
        std::uint32_t code;
        int error; // on Linux; 0 for a code no errno stands for
    } rows[] = {
        {3, ENOTDIR},
        {5, EACCES},
        {6, EBADF},
        {8, ENOMEM},
        {87, EINVAL},
        {206, ENAMETOOLONG},
        {223, EFBIG},
        {1921, ELOOP},
        // No more files, general failure, negative seek: no errno of their own.
        {18, 0},
        {31, 0},
        {131, 0},
        {0, 0},
        {0xFFFFFFFF, 0},
    };
    std::thread([&] {
        for (const auto& row : rows) {
            SCOPED_TRACE(row.code);
            const std::string expected = systemText(row.code, row.error);
            if (row.code == 0 || row.code == 0xFFFFFFFF) {
                EXPECT_EQ(expected, "IOException");
            }
#ifndef _WIN32
            if (row.error != 0) {
                EXPECT_NE(expected, "IOException");
            }
#endif
            try {
                raiseError(row.code);
                ADD_FAILURE() << "raiseError returned";
            } catch (const IOException& error) {
                EXPECT_STREQ(error.getClassPath().getText(), Root);
                EXPECT_STREQ(error.getMessage().getText(), expected.c_str());
            }
        }
    }).join();
}

// EXPECT_THROW also accepts types derived from the one named, so code 132 passes both as
// FileSeekException and as the general Exception.
TEST(ErrorTableTest, KindsAreCaughtByTheirOwnTypeAndTheirParents) {
    EXPECT_THROW(raiseError(2), FileNotFoundException);
    EXPECT_THROW(raiseError(4), FileOpenException);
    EXPECT_THROW(raiseError(19), FileWriteException);
    EXPECT_THROW(raiseError(30), FileReadException);
    EXPECT_THROW(raiseError(80), FileExistsException);
    EXPECT_THROW(raiseError(112), DiskFullException);
    EXPECT_THROW(raiseError(132), FileSeekException);
    EXPECT_THROW(raiseError(132), quorin::object::Exception);
}

TEST(ErrorTableTest, DefaultMessagesAndCopies) {
    const IOException plain;
    EXPECT_STREQ(plain.getMessage().getText(), "IOException");

    const IllegalPositionModeException mode;
    EXPECT_STREQ(mode.getName().getText(), "IllegalPositionModeException");
    // The default message is the name of the class itself, not that of a parent.
    EXPECT_STREQ(mode.getMessage().getText(), "IllegalPositionModeException");
    EXPECT_STREQ(mode.getClassPath().getText(),
                 "Object:Exception:IOException:FileSeekException:IllegalPositionModeException");

    // A text given to the constructor replaces the default message, while the name stays that of
    // the class; the copy must carry over both.
    const FileNotFoundException original("gone");
    const FileNotFoundException copy(original);
    EXPECT_STREQ(copy.getMessage().getText(), "gone");
    EXPECT_STREQ(copy.getName().getText(), "FileNotFoundException");
}

} // namespace
