// The streams embedded in a file.
#include "tests/io/IoTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using quorin::io::File;
using quorin::io::InputStream;
using quorin::io::OutputStream;
using quorin::io::SystemFile;
using quorin::test::FileRef;
using quorin::test::IoTest;
using quorin::test::openFile;
using quorin::test::TempDirectory;

TEST_F(IoTest, StreamsReadAndWriteAtTheFilePosition) {
    const std::string path = directory.write("data.txt", "0123456789");
    FileRef file = openFile(path, SystemFile::ForReading | SystemFile::ForWriting);
    OutputStream* output = file->getOutputStream();
    InputStream* input = file->getInputStream();
    EXPECT_EQ(output, file->getOutputStream()) << "one stream each, not a new one per call";

    // Both streams share the file's one position. Seeking to 2 and writing two bytes leaves it at
    // 4, so 10 - 4 = 6 bytes are available and the read starts at '4'.
    EXPECT_EQ(file->seek(2, File::FromStart), 2);
    EXPECT_EQ(output->write("ab", 2), 2);
    EXPECT_TRUE(output->flush());
    EXPECT_EQ(input->available(), 6);
    char buffer[3] = {};
    EXPECT_EQ(input->read(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "456");
#ifdef _WIN32
    file.reset(); // the open file shares with nobody, not even a reader behind its back
#endif
    // The write replaced "23" in place: the length is still ten and the bytes around it are
    // untouched.
    EXPECT_EQ(TempDirectory::contents(path), "01ab456789");
}

TEST_F(IoTest, SkipMovesPastTheEndAndAvailableGoesNegative) {
    FileRef file =
        openFile(directory.write("data.bin", std::string(100, 'x')), SystemFile::ForReading);
    InputStream* input = file->getInputStream();
    EXPECT_EQ(file->seek(90, File::FromStart), 90);
    EXPECT_EQ(input->available(), 10);
    // skip() returns the distance moved, not the bytes that were there: 90 + 20 = 110, which puts
    // available() at 100 - 110 = -10.
    EXPECT_EQ(input->skip(20), 20);
    EXPECT_EQ(file->tell(), 110);
    EXPECT_EQ(input->available(), -10);
    char byte;
    // Reading past the end yields 0 bytes and leaves the position at 110, so skipping by -30 next
    // lands on 80.
    EXPECT_EQ(input->read(&byte, 1), 0);
    EXPECT_EQ(input->skip(-30), -30);
    EXPECT_EQ(file->tell(), 80);
}

TEST_F(IoTest, SkippingBeforeTheStartThrows) {
    FileRef file = openFile(directory.write("data.bin", "abc"), SystemFile::ForReading);
    // From position 0 a step of -1 has nowhere to go; the throw must also leave the position where
    // it was.
    EXPECT_THROW(file->getInputStream()->skip(-1), quorin::io::IOException);
    EXPECT_EQ(file->tell(), 0);
}

// Closing gives up a reference the caller added; the file's own reference stays, so a stream
// closed without being retained first is not freed from inside its file.
TEST_F(IoTest, ClosingAStreamNeverDestroysIt) {
    FileRef file = openFile(directory.write("data.bin", "abc"), SystemFile::ForReading);
    InputStream* input = file->getInputStream();
    OutputStream* output = file->getOutputStream();
    // The file's own reference makes the count 1 and this one makes it 2, which the first close()
    // takes back to 1.
    input->retain();
    output->retain();
    EXPECT_EQ(input->getCount(), 2);
    EXPECT_TRUE(input->close());
    EXPECT_TRUE(output->close());
    EXPECT_EQ(input->getCount(), 1);
    EXPECT_EQ(output->getCount(), 1);

    // No added reference is left to give up, so this close() still succeeds but the count stays at
    // 1.
    EXPECT_TRUE(input->close());
    EXPECT_TRUE(output->close());
    EXPECT_EQ(input->getCount(), 1);
    EXPECT_EQ(output->getCount(), 1);
    char buffer[3];
    EXPECT_EQ(input->read(buffer, 3), 3) << "the stream still works";
}

} // namespace
