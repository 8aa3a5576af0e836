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

#include <cstdint>
#include <string>

namespace {

using namespace quorin::io;

// Drives raiseError with a table of codes and checks the exception it throws, caught through the
// IOException base, for its name, class path, message and toString text. The table has no column
// for the class path, because pathOf builds it from the kind. The two later tests cover what the
// table cannot show: that the C++ type thrown can be caught as itself or as a parent, and what
// exceptions hold when they are constructed directly, without raiseError.
struct Row {
    std::uint32_t code;
    const char* kind;
    // Compared with both getMessage and toString. Codes without a text of their own expect
    // "IOException" here.
    const char* message;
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
        // Codes without a row of their own: path not found, access denied, no more files,
        // sharing buffer, invalid parameter, negative seek, and codes nobody knows.
        {0, "IOException", "IOException"},
        {3, "IOException", "IOException"},
        {5, "IOException", "IOException"},
        {18, "IOException", "IOException"},
        {31, "IOException", "IOException"},
        {87, "IOException", "IOException"},
        {131, "IOException", "IOException"},
        {0xFFFFFFFF, "IOException", "IOException"},
    };
    for (const Row& row : rows) {
        // All rows share the checks below, so a failure message needs the code to tell which row
        // it belongs to.
        SCOPED_TRACE(row.code);
        try {
            raiseError(row.code);
            // Reached only when nothing was thrown. It records a failure without leaving the loop,
            // so the remaining rows still run.
            ADD_FAILURE() << "raiseError returned";
        } catch (const IOException& error) {
            // The catch is by reference to the base, so the name still comes from the derived
            // object and is not cut down to "IOException".
            EXPECT_STREQ(error.getName().getText(), row.kind);
            EXPECT_STREQ(error.getClassPath().getText(), pathOf(row.kind).c_str());
            EXPECT_STREQ(error.getMessage().getText(), row.message);
            EXPECT_STREQ(error.toString().getText(), row.message);
        }
    }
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
