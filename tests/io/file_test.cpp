// SystemFile against real files in a temporary directory.
#include "quorin/io/FileNotFoundException.h"
#include "quorin/io/IllegalPositionModeException.h"
#include "tests/io/IoTest.h"
#include "tests/support/Shell.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "tests/support/WindowsHeaders.h" // FormatMessageA: the system's texts
#else
#include <sys/stat.h> // mkfifo: a FIFO to refuse
#endif

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using quorin::io::File;
using quorin::io::IllegalPositionModeException;
using quorin::io::IOException;
using quorin::io::SystemFile;
using quorin::system::Timestamp;
using quorin::test::failureOf;
using quorin::test::FileRef;
using quorin::test::finishesWithoutWaiting;
using quorin::test::IoTest;
using quorin::test::openFailure;
using quorin::test::openFile;
using quorin::test::TempDirectory;
namespace fs = std::filesystem;

// Opens, moves, reads, writes, resizes and closes files through SystemFile and compares each
// answer with a fixed expectation. Refusals come in two forms: open and seek raise an exception,
// while read, write and truncate answer 0. openFailure and failureOf turn a raised exception into
// one string, which is compared with the constants below. An open file shuts out every other open
// of the same path, so the tests let go of one reference before they open that path again, and on
// Windows also before they read the contents back by path.
constexpr int ForReading = SystemFile::ForReading;
constexpr int ForWriting = SystemFile::ForWriting;
// The flags are bits and can be combined. Passing 0 is also a valid open, and gives a file that
// refuses both reading and writing.
constexpr int ForBoth = ForReading | ForWriting;

const char* const NotFound = "Object:Exception:IOException:FileNotFoundException|"
                             "The system cannot find the file specified.";
// A plain IOException for an error without a row in the error table, with the system's words
// for it: for an errno value on Linux, a Win32 code on Windows.
std::string plain(unsigned error) {
#ifdef _WIN32
    char text[256] = "";
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, text, sizeof text, nullptr);
    while (length > 0 &&
           (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' ')) {
        text[--length] = '\0';
    }
    return std::string("Object:Exception:IOException|") + text;
#else
    return std::string("Object:Exception:IOException|") + std::strerror(static_cast<int>(error));
#endif
}

#ifdef _WIN32
const std::string BeforeTheStart = plain(131); // negative seek
const std::string PastTheRange = plain(87);    // invalid parameter
const std::string InvalidHandle = plain(6);
#else
const std::string BeforeTheStart = plain(EINVAL);
const std::string PastTheRange = plain(EOVERFLOW);
const std::string InvalidHandle = plain(EBADF);
#endif
const char* const Sharing = "Object:Exception:IOException|The process cannot access the file "
                            "because it is being used by another process.";
const char* const NotAFile = "Object:Exception:IOException:FileOpenException|"
                             "The system cannot open the device or file specified.";

// Each byte holds its own offset, so a byte that was read shows where it was read from: offset 7
// holds 7. The values stop at 99, which fits in a char whether it is signed or not.
std::string hundredBytes() {
    std::string bytes(100, '\0');
    for (int i = 0; i < 100; ++i) {
        bytes[i] = static_cast<char>(i);
    }
    return bytes;
}

// Timestamps of "now" as the system clock has it.
Timestamp now() {
    // One tick is a ten-millionth of a second, or 100 nanoseconds, so 1.5 seconds after 1970
    // counts 15,000,000 ticks. UnixEpoch then moves the count from 1970 to the zero point of
    // Timestamp.
    const auto since1970 =
        std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(
            std::chrono::system_clock::now().time_since_epoch());
    return Timestamp(Timestamp::UnixEpoch + static_cast<std::uint64_t>(since1970.count()));
}

TEST_F(IoTest, OpenFailuresRaiseTheirKindAndText) {
    const std::string existing = directory.write("plain.txt", "x");
    fs::create_directory(directory.path("sub"));
#ifndef _WIN32
    fs::create_symlink("loop", directory.path("loop"));
#endif
    // A missing directory on the way is "path not found", which has no row of its own in the
    // error table, not a missing file.
    const struct {
        const char* what;
        std::string path;
        std::string failure;
    } cases[] = {
        {"missing file", directory.path("missing.txt"), NotFound},
        {"missing file, trailing slash", directory.path("missing.txt") + "/", NotFound},
#ifdef _WIN32
        {"missing directory", directory.path("missing/file.txt"), plain(3)},
        {"missing directories", directory.path("missing/deeper/file.txt"), plain(3)},
        {"missing directory, relative", "quorin-no-such-directory/x", plain(3)},
        {"a file as a directory", existing + "/file.txt", plain(3)},
        {"a directory", directory.path("sub"), plain(5)},
        {"a name too long", directory.path(std::string(300, 'n')), plain(206)},
        {"a character device", "NUL", NotAFile},
        {"an empty path", "", plain(3)},
#else
        // (Under Wine the temporary directory may lie on another drive than the working one,
        // which no relative path reaches.)
        {"missing file, relative", fs::relative(directory.path("missing.txt")).string(), NotFound},
        {"missing directory", directory.path("missing/file.txt"), plain(ENOENT)},
        {"missing directories", directory.path("missing/deeper/file.txt"), plain(ENOENT)},
        {"missing directory, relative", "quorin-no-such-directory/x", plain(ENOENT)},
        {"a file as a directory", existing + "/file.txt", plain(ENOTDIR)},
        {"a directory", directory.path("sub"), plain(EISDIR)},
        {"a name too long", directory.path(std::string(300, 'n')), plain(ENAMETOOLONG)},
        {"a link to itself", directory.path("loop"), plain(ELOOP)},
        {"a character device", "/dev/null", NotAFile},
        {"an empty path", "", NotFound},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int flags : {0, ForReading, ForWriting, ForBoth}) {
            SCOPED_TRACE(flags);
            EXPECT_EQ(openFailure(c.path, flags), c.failure);
        }
    }
    EXPECT_FALSE(fs::exists(directory.path("missing.txt"))) << "open never creates a file";
}

TEST_F(IoTest, OpenWithoutPermissionIsDenied) {
    const std::string file = directory.write("locked.txt", "secret");
    fs::permissions(file, fs::perms::none);
    try {
        openFile(file, ForReading);
        GTEST_SKIP() << "this process reads files whatever their permissions (root)";
    } catch (const IOException& error) {
#ifdef _WIN32
        EXPECT_EQ(failureOf([&] { throw error; }), plain(5));
#else
        EXPECT_EQ(failureOf([&] { throw error; }), plain(EACCES));
#endif
    }
}

#ifndef _WIN32
// A FIFO without a writer would hold a plain open for reading forever, one without a reader
// an open for writing; neither may wait, and neither is a file.
TEST_F(IoTest, FifoIsRefusedWithoutWaiting) {
    const std::string fifo = directory.path("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (int flags : {0, ForReading, ForWriting, ForBoth}) {
        SCOPED_TRACE(flags);
        std::string failure;
        EXPECT_TRUE(finishesWithoutWaiting(fifo, [&] { failure = openFailure(fifo, flags); }));
        EXPECT_EQ(failure, NotAFile);
    }
}

// Reading this device never reaches an end, so it has to be turned away at open, before a read is
// possible.
TEST_F(IoTest, AnEndlessDeviceIsRefused) {
    EXPECT_EQ(openFailure("/dev/zero", ForReading), NotAFile);
}
#endif

TEST_F(IoTest, AnOpenFileRefusesOtherSystemFileOpensUntilReleased) {
    const std::string path = directory.write("shared.txt", "data");
    const std::string other = directory.write("other.txt", "data");
    FileRef first = openFile(path, ForReading);
    for (int flags : {0, ForReading, ForWriting, ForBoth}) {
        SCOPED_TRACE(flags);
        EXPECT_EQ(openFailure(path, flags), Sharing);
    }
    EXPECT_NE(openFile(other, ForBoth), nullptr) << "other files are not affected";
    first.reset();
    FileRef again = openFile(path, ForBoth);
    EXPECT_TRUE(again->isValid());
}

// The handle sibling holds the open's reference: the file stays open (and locked) while a copy
// of the handle lives, and closes when the last one goes.
TEST_F(IoTest, TheHandleOfAnOpenClosesTheFileWithItsLastCopy) {
    const std::string path = directory.write("held.txt", "data");
    auto file = SystemFile::openRef(path.c_str(), ForReading);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->getCount(), 1);
    auto copy = file;
    file.reset();
    EXPECT_TRUE(copy->isValid());
    EXPECT_EQ(openFailure(path, ForReading), Sharing);
    copy.reset();
    EXPECT_NE(openFile(path, ForReading), nullptr);
    EXPECT_THROW((void)SystemFile::openRef(directory.path("missing.txt").c_str(), ForReading),
                 quorin::io::FileNotFoundException);
}

// SystemFile's exclusive open is a lock that only SystemFile opens take: on POSIX an advisory
// flock, so an open that does not ask for it (fopen here) is neither refused nor refuses
// SystemFile. On Windows it is the system's share mode 0, which every other open meets.
TEST_F(IoTest, OpensWithoutSystemFileMeetTheLockOnlyOnWindows) {
    const std::string path = directory.write("shared.txt", "data");
    {
        FileRef held = openFile(path, ForBoth);
        std::ifstream plain(path, std::ios::binary);
#ifdef _WIN32
        EXPECT_FALSE(plain.is_open());
#else
        ASSERT_TRUE(plain.is_open()) << "an open without the lock is not refused";
        std::string contents;
        plain >> contents;
        EXPECT_EQ(contents, "data");
#endif
    }
    {
        std::ifstream plain(path, std::ios::binary);
        ASSERT_TRUE(plain.is_open());
#ifdef _WIN32
        EXPECT_EQ(openFailure(path, ForReading), Sharing);
#else
        FileRef file = openFile(path, ForBoth);
        EXPECT_TRUE(file->isValid()) << "an open without the lock does not refuse SystemFile";
        EXPECT_EQ(openFailure(path, ForReading), Sharing) << "the lock holds among SystemFiles";
#endif
    }
}

// The helper program opens the file given on its command line (through SystemFile, or with
// `how` "plain" through fopen) and prints what happened.
std::string openInChildProcess(const TempDirectory& directory, const std::string& path,
                               const std::string& how = "") {
    const std::string output = directory.path("child-output.txt");
    const std::string command = quorin::test::quoted(QUORIN_OPEN_HELPER) + " " +
                                quorin::test::quoted(path) + " 1 " + how + " > " +
                                quorin::test::quoted(output);
    const int status = quorin::test::runCommand(command);
    EXPECT_NE(status, -1);
    return quorin::test::withoutCarriageReturns(TempDirectory::contents(output));
}

// The same rule between processes.
TEST_F(IoTest, AnotherProcessMeetsTheLockOfAFileHeldOpenHere) {
    const std::string sharing = "IOException: The process cannot access the file because it is "
                                "being used by another process.\n";
    const std::string path = directory.write("held.txt", "data");
    {
        FileRef held = openFile(path, ForReading);
        EXPECT_EQ(openInChildProcess(directory, path), sharing);
#ifdef _WIN32
        EXPECT_EQ(openInChildProcess(directory, path, "plain"), "refused\n");
#else
        EXPECT_EQ(openInChildProcess(directory, path, "plain"), "opened\n");
#endif
    }
    EXPECT_EQ(openInChildProcess(directory, path), "opened\n");
    {
        std::ifstream plain(path, std::ios::binary);
        ASSERT_TRUE(plain.is_open());
#ifdef _WIN32
        EXPECT_EQ(openInChildProcess(directory, path), sharing);
#else
        EXPECT_EQ(openInChildProcess(directory, path), "opened\n");
#endif
    }
}

TEST_F(IoTest, SeekFromEachOriginAndRefusedModes) {
    FileRef file = openFile(directory.write("data.bin", hundredBytes()), ForReading);
    EXPECT_EQ(file->seek(0, File::FromEnd), 100);
    EXPECT_EQ(file->seek(-10, File::FromCurrent), 90);
    EXPECT_EQ(file->tell(), 90);
    EXPECT_EQ(file->seek(7, File::FromStart), 7);
    char byte = 0;
    EXPECT_EQ(file->read(&byte, 1), 1);
    EXPECT_EQ(byte, 7);

    for (int mode : {0, 4, -1}) {
        EXPECT_THROW(file->seek(5, mode), IllegalPositionModeException);
        EXPECT_EQ(file->tell(), 8) << "an illegal mode leaves the position alone";
    }

    // Before the start, and past the 32-bit range: refused, the position stays.
    EXPECT_EQ(failureOf([&] { file->seek(-9, File::FromCurrent); }), BeforeTheStart);
    EXPECT_EQ(failureOf([&] { file->seek(-1, File::FromStart); }), BeforeTheStart);
    EXPECT_EQ(failureOf([&] { file->seek(INT_MAX, File::FromEnd); }), PastTheRange);
    EXPECT_EQ(file->tell(), 8);
    EXPECT_EQ(file->seek(INT_MAX, File::FromStart), INT_MAX);
    EXPECT_EQ(failureOf([&] { file->seek(1, File::FromCurrent); }), PastTheRange);
    EXPECT_EQ(file->tell(), INT_MAX);

    EXPECT_TRUE(file->rewind());
    EXPECT_EQ(file->tell(), 0);
}

TEST_F(IoTest, SizeLeavesThePositionAlone) {
    FileRef file = openFile(directory.write("data.bin", hundredBytes()), ForReading);
    EXPECT_EQ(file->seek(33, File::FromStart), 33);
    EXPECT_EQ(file->size(), 100);
    EXPECT_EQ(file->tell(), 33);
    FileRef empty = openFile(directory.write("empty.bin", ""), ForReading);
    // An empty file answers 0, which stays distinct from the -1 of a closed one.
    EXPECT_EQ(empty->size(), 0);
}

TEST_F(IoTest, TruncateKeepsThePositionEvenPastTheNewEnd) {
    const std::string path = directory.write("data.bin", hundredBytes());
    FileRef file = openFile(path, ForBoth);
    EXPECT_EQ(file->seek(50, File::FromStart), 50);
    // Truncate answers the new length. The position of 50 now lies 40 bytes past the end and is
    // not pulled back.
    EXPECT_EQ(file->truncate(10), 10);
    EXPECT_EQ(file->tell(), 50);
    EXPECT_EQ(file->size(), 10);
#ifndef _WIN32
    // Outside Windows the exclusion does not stop a plain reader, so the contents can be checked
    // while the file is still open.
    EXPECT_EQ(TempDirectory::contents(path), hundredBytes().substr(0, 10));
#endif

    // Growing fills with zeros; a length the file cannot have leaves it alone.
    EXPECT_EQ(file->truncate(20), 20);
#ifndef _WIN32
    EXPECT_EQ(TempDirectory::contents(path), hundredBytes().substr(0, 10) + std::string(10, '\0'));
#endif
    // The 0 means refused, not a new length of zero: the size stays 20 and the position 50.
    EXPECT_EQ(file->truncate(-1), 0);
    EXPECT_EQ(file->size(), 20);
    EXPECT_EQ(file->tell(), 50);
#ifdef _WIN32
    file.reset(); // the open file shares with nobody, not even a reader behind its back
    EXPECT_EQ(TempDirectory::contents(path), hundredBytes().substr(0, 10) + std::string(10, '\0'));
#endif
}

TEST_F(IoTest, TruncateNeedsWriting) {
    const std::string path = directory.write("data.bin", hundredBytes());
    FileRef file = openFile(path, ForReading);
    EXPECT_EQ(file->truncate(10), 0);
    EXPECT_EQ(file->size(), 100);
}

TEST_F(IoTest, ReadsAndWritesNeedTheirFlag) {
    const std::string path = directory.write("data.bin", hundredBytes());
    char buffer[10] = {};
    {
        // The inner blocks end each reference before the next open of the same path, which would
        // otherwise fail as a sharing conflict.
        FileRef writeOnly = openFile(path, ForWriting);
        EXPECT_TRUE(writeOnly->isWritable());
        EXPECT_FALSE(writeOnly->isReadable());
        EXPECT_EQ(writeOnly->read(buffer, 10), 0);
        EXPECT_EQ(writeOnly->tell(), 0) << "a refused read does not move";
        EXPECT_EQ(writeOnly->write("abc", 3), 3);
        EXPECT_TRUE(writeOnly->flush());
    }
    {
        FileRef readOnly = openFile(path, ForReading);
        EXPECT_FALSE(readOnly->isWritable());
        EXPECT_EQ(readOnly->write("xyz", 3), 0);
        // The refused write did not move the position either, so this read starts at offset 0 and
        // finds the three bytes written in the block above.
        EXPECT_EQ(readOnly->read(buffer, 3), 3);
        EXPECT_EQ(std::string(buffer, 3), "abc") << "writing replaces bytes, never truncates";
    }
    FileRef neither = openFile(path, 0);
    EXPECT_EQ(neither->read(buffer, 1), 0);
    EXPECT_EQ(neither->write("q", 1), 0);
#ifdef _WIN32
    neither.reset(); // the open file shares with nobody, not even a reader behind its back
#endif
    // Only the first three bytes changed; the other 97 are as they were created.
    EXPECT_EQ(TempDirectory::contents(path), "abc" + hundredBytes().substr(3));
}

TEST_F(IoTest, ReadAtTheEndAnswersWhatIsLeftThenZero) {
    FileRef file = openFile(directory.write("data.bin", hundredBytes()), ForReading);
    char buffer[64];
    EXPECT_EQ(file->seek(-5, File::FromEnd), 95);
    // 64 bytes are asked for but only offsets 95 to 99 are left, so the answer is 5 and the last
    // byte read is 99.
    EXPECT_EQ(file->read(buffer, 64), 5);
    EXPECT_EQ(buffer[4], 99);
    EXPECT_EQ(file->read(buffer, 64), 0);
    EXPECT_EQ(file->seek(500, File::FromStart), 500);
    // Reading from beyond the end is no failure; it answers 0 just as at the end. Zero and
    // negative lengths do the same.
    EXPECT_EQ(file->read(buffer, 64), 0);
    EXPECT_EQ(file->read(buffer, 0), 0);
    EXPECT_EQ(file->read(buffer, -3), 0);
}

TEST_F(IoTest, WritingPastTheEndExtendsTheFile) {
    const std::string path = directory.write("data.bin", "ab");
    FileRef file = openFile(path, ForBoth);
    EXPECT_EQ(file->seek(4, File::FromStart), 4);
    // The file has 2 bytes and the write lands at offset 4, so the length becomes 5 and the gap at
    // offsets 2 and 3 reads as zeros.
    EXPECT_EQ(file->write("z", 1), 1);
    EXPECT_EQ(file->size(), 5);
#ifdef _WIN32
    file.reset(); // the open file shares with nobody, not even a reader behind its back
#endif
    // The length is given because the text contains zero bytes; without it the string would stop
    // after "ab".
    EXPECT_EQ(TempDirectory::contents(path), std::string("ab\0\0z", 5));
}

TEST_F(IoTest, ExplicitCloseEndsEveryOperation) {
    const std::string path = directory.write("data.bin", hundredBytes());
    FileRef file = openFile(path, ForBoth);
    file->close();
    EXPECT_FALSE(file->isValid());
    EXPECT_FALSE(file->isReadable());
    EXPECT_FALSE(file->isWritable());
    char buffer[4];
    EXPECT_EQ(file->read(buffer, 4), 0);
    EXPECT_EQ(file->write("x", 1), 0);
    EXPECT_EQ(file->tell(), -1);
    EXPECT_EQ(file->size(), -1);
    EXPECT_FALSE(file->flush());
    EXPECT_EQ(file->lastWriteTime().getValue(), 0u);
    EXPECT_EQ(failureOf([&] { file->seek(0, File::FromStart); }), InvalidHandle);
    EXPECT_EQ(failureOf([&] { file->rewind(); }), InvalidHandle);
    EXPECT_NO_THROW(file->close());
    // Closed means unlocked: the file opens again while this object still exists.
    EXPECT_NE(openFile(path, ForBoth), nullptr);
}

TEST_F(IoTest, TimesComeFromTheFileSystem) {
    // Taken before the file is created, and its partner after the open, so the two enclose every
    // moment at which the system could have stamped the file.
    const Timestamp before = now();
    const std::string path = directory.write("data.bin", "x");
    // 2009-02-13 23:31:30 UTC plus 123456700 nanoseconds.
    const auto written = std::chrono::sys_time<std::chrono::nanoseconds>(
        std::chrono::seconds(1234567890) + std::chrono::nanoseconds(123456700));
    // The file clock may count from a different epoch than the system clock, so the time is
    // converted before it is set.
    fs::last_write_time(path, std::chrono::file_clock::from_sys(written));
    FileRef file = openFile(path, ForReading);
    const Timestamp after = now();

#ifdef _WIN32
    // The Windows C runtime sets whole seconds.
    EXPECT_EQ(file->lastWriteTime(),
              Timestamp(Timestamp::UnixEpoch + 1234567890ULL * Timestamp::IntervalsPerSecond));
#else
    // 123456700 nanoseconds are exactly 1234567 intervals of 100, so nothing is lost to rounding
    // and the comparison can be exact.
    EXPECT_EQ(
        file->lastWriteTime(),
        Timestamp(Timestamp::UnixEpoch + 1234567890ULL * Timestamp::IntervalsPerSecond + 1234567));
#endif
    // Birth time, or status change time: either way set while this test ran. The file system
    // clock is coarse, so a second of slack either side.
    const std::uint64_t second = Timestamp::IntervalsPerSecond;
    // The last write was set back to 2009 but creation belongs to the present, so an answer taken
    // from the wrong field falls outside the window.
    const Timestamp created = file->creationTime();
#ifdef _WIN32
    // Wine has no birth time from a Linux file system and reports the last write instead.
    if (created != file->lastWriteTime())
#endif
    {
        EXPECT_GE(created.getValue(), before.getValue() - second);
        EXPECT_LE(created.getValue(), after.getValue() + second);
    }
    // Setting the last write time leaves the access time alone, so this one also lies within the
    // test's own window.
    const Timestamp accessed = file->lastAccessTime();
    EXPECT_GE(accessed.getValue(), before.getValue() - second);
    EXPECT_LE(accessed.getValue(), after.getValue() + second);
}

TEST_F(IoTest, ClassPaths) {
    FileRef file = openFile(directory.write("data.bin", ""), ForReading);
    EXPECT_STREQ(file->getClassPath().getText(), "Object:StreamFactory:File:SystemFile");
    EXPECT_STREQ(file->getInputStream()->getClassPath().getText(),
                 "Object:Stream:InputStream:FileInputStream");
    // The file was opened for reading only, yet it still hands out an output stream object; asking
    // for the stream does not depend on the flags.
    EXPECT_STREQ(file->getOutputStream()->getClassPath().getText(),
                 "Object:Stream:OutputStream:FileOutputStream");
    EXPECT_STREQ(file->creationTime().getClassPath().getText(), "Object:Timestamp");
}

} // namespace
