#pragma once

#include "quorin/Export.h"
#include "quorin/io/File.h"
#include "quorin/object/Ref.h"

namespace quorin::platform {
struct NativeFile;
}

namespace quorin::io {

// A file of the operating system, opened by path, exclusively: while it is open, every other
// SystemFile open of the same file fails with a sharing violation, in this process and in
// others. What other opens meet depends on the system. On Windows the share mode is 0, so
// every other open fails and none succeeds while another is open. On POSIX the lock is an
// advisory flock, which only SystemFile opens take: an open(2) or fopen that does not ask for
// it neither fails nor makes SystemFile::open fail, and the file may change under the holder.
//
// Only regular files open. A directory, FIFO, socket or device is refused at once, without
// waiting and without reading from it, so whoever opens every entry of a directory can never
// hang. Positions and sizes are 32-bit: positions past 2^31 - 1 cannot be reached.
class QUORIN_EXPORT SystemFile : public File {
    QUORIN_CLASS_PATH(File, "SystemFile")

public:
    // Flags of open(); both may be given.
    static constexpr int ForReading = 1;
    static constexpr int ForWriting = 2;

    // Opens an existing file (it never creates one) and answers it with a count of 1, owned by
    // the caller. Throws the I/O exception of the failure.
    static SystemFile* open(const char* path, int flags);
    // The same, in a handle that releases the file (closing it) when it goes.
    static object::Ref<SystemFile> openRef(const char* path, int flags) {
        return object::Ref<SystemFile>::adopt(open(path, flags));
    }

    SystemFile(const SystemFile&) = delete;
    SystemFile& operator=(const SystemFile&) = delete;
    // Closes the file if it is still open; a failure to close is ignored here, so call close()
    // to hear about it.
    ~SystemFile() override;

    // True while the file is open.
    bool isValid() const override;

    int write(const void* buffer, int count) override;
    int read(void* buffer, int count) override;
    // Throws IllegalPositionModeException for an unknown mode, before touching the file, and
    // the I/O exception of the failure when the position cannot be set (before the start, or
    // past 2^31 - 1).
    int seek(int offset, int mode) override;
    // -1 when the position cannot be read.
    int tell() override;
    // Back to the start, throwing the I/O exception when that fails; and writes what the system
    // buffers, false when it cannot.
    bool rewind() override;
    bool flush() override;
    // The length in bytes; the position stays where it was.
    int size() override;
    // Answers 0 and leaves the file alone when it is not writable or cannot be given that
    // length (a negative one, for example).
    int truncate(int length) override;
    // Whether the file was opened ForWriting, and ForReading.
    bool isWritable() override;
    bool isReadable() override;
    // Where the file system records no birth time, the creation time is the last change of the
    // file's status.
    system::Timestamp creationTime() override;
    system::Timestamp lastWriteTime() override;
    system::Timestamp lastAccessTime() override;

    // Closes the file now and throws the I/O exception of a failed close; the file is closed
    // either way. Afterwards reads and writes answer 0 and positioning fails. Closing a closed
    // file does nothing.
    void close();

private:
    SystemFile(platform::NativeFile* handle, bool writable, bool readable) noexcept
        : handle(handle), writable(writable), readable(readable) {}

    platform::NativeFile* handle;
    bool writable;
    bool readable;
};

} // namespace quorin::io
