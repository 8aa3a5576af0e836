#pragma once

#include "quorin/Export.h"
#include "quorin/io/InputStream.h"
#include "quorin/io/OutputStream.h"
#include "quorin/io/StreamFactory.h"
#include "quorin/system/Timestamp.h"

namespace quorin::io {

// A file: random access by 32-bit positions, and one input and one output stream over it.
//
// The two streams live inside the file and end with it. getInputStream() and getOutputStream()
// add no reference; a caller that keeps a stream beyond its use of the file retains the file.
class QUORIN_EXPORT File : public StreamFactory {
    QUORIN_CLASS_PATH(StreamFactory, "File")

public:
    // Position modes of seek().
    static constexpr int FromStart = 1;
    static constexpr int FromCurrent = 2;
    static constexpr int FromEnd = 3;

    // Reads from the file's current position.
    class FileInputStream : public InputStream {
        QUORIN_CLASS_PATH(InputStream, "FileInputStream")

    public:
        // A stream over `file`, which must outlive it.
        explicit FileInputStream(File* file) noexcept : file(file) {}

        int read(void* buffer, int count) override;
        // Moves ahead even past the end of the file, and answers the distance moved.
        int skip(int count) override;
        // Negative once the position lies past the end.
        int available() override;
        // Gives up a reference the caller added with retain(); the file's own is never given
        // up, so closing never destroys the stream. Answers true.
        bool close() override;

    private:
        File* file;
    };

    // Writes at the file's current position.
    class FileOutputStream : public OutputStream {
        QUORIN_CLASS_PATH(OutputStream, "FileOutputStream")

    public:
        // A stream over `file`, which must outlive it.
        explicit FileOutputStream(File* file) noexcept : file(file) {}

        int write(const void* buffer, int count) override;
        bool flush() override;
        // As FileInputStream::close().
        bool close() override;

    private:
        File* file;
    };

    File() noexcept : input(this), output(this) {}
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Streams over this file.
    InputStream* getInputStream() override;
    OutputStream* getOutputStream() override;

    // Both answer the bytes moved: fewer than `count` at the end of the file or on an error,
    // 0 when the file was not opened for that direction.
    virtual int write(const void* buffer, int count) = 0;
    virtual int read(void* buffer, int count) = 0;
    // Moves `offset` bytes from the place `mode` names (FromStart, FromCurrent, FromEnd) and
    // answers the new position. Past the end is allowed.
    virtual int seek(int offset, int mode) = 0;
    // The position; back to the start; writes what is buffered.
    virtual int tell() = 0;
    virtual bool rewind() = 0;
    virtual bool flush() = 0;
    // The length in bytes; the position stays where it was.
    virtual int size() = 0;
    // Makes the file `length` bytes long and answers it; the position stays where it was,
    // even if that is now past the end.
    virtual int truncate(int length) = 0;
    // Whether the file was opened for writing, and for reading.
    virtual bool isWritable() = 0;
    virtual bool isReadable() = 0;
    // The file's creation, last write and last read.
    virtual system::Timestamp creationTime() = 0;
    virtual system::Timestamp lastWriteTime() = 0;
    virtual system::Timestamp lastAccessTime() = 0;

private:
    FileInputStream input;
    FileOutputStream output;
};

} // namespace quorin::io
