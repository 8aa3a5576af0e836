#pragma once

#include "quorin/Export.h"

#include <cstdint>

namespace quorin::platform {

// Opaque records owned by the backend.
struct NativeFile;
struct NativeSearch;

// One entry of a directory enumeration, filled whole by the backend (every byte it does not set
// is zero).
struct QUORIN_EXPORT FindRecord {
    // FileSystem::Attribute* bits.
    std::uint32_t attributes;
    // File times in 100-nanosecond intervals since 1 January 1601 (UTC). The creation time is
    // the birth time where the file system records one, else the last status change.
    std::uint64_t creationTime;
    std::uint64_t lastAccessTime;
    std::uint64_t lastWriteTime;
    // In bytes; 0 for directories.
    std::uint64_t size;
    // Zero-terminated, at most 259 characters.
    char name[260];
};

// The file-system services below the framework: files opened by path, and directory listings.
//
// Failures answer a null handle, -1 or false and leave an error code for the calling thread in
// lastError(). The codes use the Win32 numbering (2 file not found, 3 path not found, 5 access
// denied, 32 sharing violation, ...), so one error table above serves every backend.
//
// Every operation may be called from any thread; one handle is used by one thread at a time.
class QUORIN_EXPORT FileSystem {
public:
    // Where a seek counts from.
    enum Origin { FromStart, FromCurrent, FromEnd };

    // Attribute bits of a file or directory.
    enum Attribute : std::uint32_t {
        AttributeReadOnly = 0x01,
        AttributeDirectory = 0x10,
        // Anything that is neither a regular file nor a directory: a FIFO, a socket, a device.
        AttributeDevice = 0x40,
        // A regular file with none of the other attributes.
        AttributeNormal = 0x80,
    };

    // Error codes the framework itself looks at.
    enum Error : std::uint32_t {
        ErrorFileNotFound = 2,
        ErrorInvalidHandle = 6,
        ErrorNoMoreFiles = 18,
        ErrorSharingViolation = 32,
        ErrorInvalidParameter = 87,
        ErrorOpenFailed = 110,
    };

    // A file's times, in 100-nanosecond intervals since 1601.
    struct FileTimes {
        // Created, last read, last written.
        std::uint64_t creation;
        std::uint64_t lastAccess;
        std::uint64_t lastWrite;
    };

    virtual ~FileSystem() = default;

    // Files.
    //
    // Opens an existing regular file; never creates one. Nothing else opens: a directory fails
    // with access denied (5), any other kind of file (FIFO, socket, device) with "open failed"
    // (110), and trying never blocks. The open is exclusive: while this handle is open, every
    // other openFile of the same file, in this process or another, fails with a sharing
    // violation (32). Win32 refuses every other open too (share mode 0) and fails while
    // another is open; POSIX locks with an advisory flock, which opens that do not ask for it
    // neither meet nor hold. With neither `read` nor `write` the file is opened for reading.
    virtual NativeFile* openFile(const char* path, bool read, bool write) = 0;
    // Transfer up to `count` bytes at the current position and answer how many moved: fewer
    // only at the end of the file or on an error. Nothing moves for a count below 1.
    virtual std::int32_t readFile(NativeFile* file, void* buffer, std::int32_t count) = 0;
    virtual std::int32_t writeFile(NativeFile* file, const void* buffer, std::int32_t count) = 0;
    // Moves the position and answers it. Positions are 0 to 2^31 - 1: a move before the start
    // or past that range fails with -1 and leaves the position where it was. Moving past the
    // end of the file is allowed.
    virtual std::int32_t seekFile(NativeFile* file, std::int32_t distance, Origin origin) = 0;
    // Makes the file end at the current position (shorter or longer).
    virtual bool setEndOfFile(NativeFile* file) = 0;
    // Writes everything the system holds for the file through to the device.
    virtual bool flushFile(NativeFile* file) = 0;
    // Answers false, and zero times, when they cannot be read.
    virtual bool getFileTimes(NativeFile* file, FileTimes& times) = 0;
    // Gives the handle up, also when closing reports an error (answered as false).
    virtual bool closeFile(NativeFile* file) = 0;

    // Directories.
    //
    // `pattern` is a directory path and a last part with the wildcards `*` (any run of
    // characters) and `?` (any one character), separated by "/" or "\"; a pattern without a
    // separator lists the current directory. A final ".*" also matches names without an
    // extension, so "*.*" lists every entry. Letter case counts where the file system's does. Every
    // entry the system lists is offered, "." and
    // ".." included, in the system's order.
    //
    // findFirst answers a search handle and fills `record` with the first match, or answers
    // null: with file not found (2) when nothing in the directory matches, or with the error
    // of the directory itself (path not found (3) when it does not exist).
    virtual NativeSearch* findFirst(const char* pattern, FindRecord& record) = 0;
    // Fills `record` with the next match; false when there is none (or listing failed).
    virtual bool findNext(NativeSearch* search, FindRecord& record) = 0;
    // Ends a search findFirst() began.
    virtual void findClose(NativeSearch* search) = 0;

    // The standard input.
    //
    // Moves the process's buffered standard input (the C runtime's `stdin`) `count` bytes
    // forward, counted as reading counts them; moving past the end of the input is allowed.
    // Answers false, with nothing moved, where the input cannot move: a pipe, a terminal or a
    // device, and on Windows any count below 0.
    virtual bool skipStandardInput(std::int32_t count) = 0;

    // The code of the calling thread's last failed operation above.
    virtual std::uint32_t lastError() = 0;
    // Writes the system's text for an error code into `text` (zero-terminated, cut to `size`
    // bytes): for the code of the calling thread's last failure, the text of what went wrong
    // there (on POSIX one code stands for several errno values). Answers false, with an empty
    // text, for 0 and for a code the system has no text for.
    virtual bool errorText(std::uint32_t code, char* text, std::uint32_t size) = 0;
};

// The process's file-system backend, created on first use and never destroyed.
QUORIN_EXPORT FileSystem& fileSystem();

} // namespace quorin::platform
