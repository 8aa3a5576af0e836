/*
 * Implements a file over a native handle from the platform's file system. open() obtains the
 * handle, throws if there is none, and passes it to the new object, which gives it back in close()
 * or the destructor. The readable and writable flags guard the transfers; close() clears them
 * along with the handle, so later reads and writes answer 0. The position belongs to the handle,
 * so size() and truncate() have to move it and put it back.
 */
#include "quorin/io/SystemFile.h"

#include "quorin/io/IOException.h"
#include "quorin/io/IllegalPositionModeException.h"
#include "quorin/platform/FileSystem.h"

namespace quorin::io {
namespace {

using platform::FileSystem;

FileSystem& files() {
    return platform::fileSystem();
}

} // namespace

SystemFile* SystemFile::open(const char* path, int flags) {
    const bool reading = (flags & ForReading) != 0;
    const bool writing = (flags & ForWriting) != 0;
    platform::NativeFile* handle = files().openFile(path, reading, writing);
    if (handle == nullptr) {
        raiseLastError();
    }
    // Writing comes before reading here, the reverse of the order openFile() takes; both are bool,
    // so a swap would compile unnoticed.
    return new SystemFile(handle, writing, reading);
}

// The result of closing is dropped here; call close() first to learn of a failure.
SystemFile::~SystemFile() {
    if (handle != nullptr) {
        files().closeFile(handle);
    }
}

void SystemFile::close() {
    if (handle == nullptr) {
        return;
    }
    const bool closed = files().closeFile(handle);
    // The state is cleared before the throw below, so the destructor does not close the same
    // handle again.
    handle = nullptr;
    writable = false;
    readable = false;
    if (!closed) {
        raiseLastError();
    }
}

bool SystemFile::isValid() const {
    return handle != nullptr;
}

int SystemFile::write(const void* buffer, int count) {
    if (!writable) {
        return 0;
    }
    return files().writeFile(handle, buffer, count);
}

int SystemFile::read(void* buffer, int count) {
    if (!readable) {
        return 0;
    }
    return files().readFile(handle, buffer, count);
}

int SystemFile::seek(int offset, int mode) {
    FileSystem::Origin origin;
    switch (mode) {
    case FromStart:
        origin = FileSystem::FromStart;
        break;
    case FromCurrent:
        origin = FileSystem::FromCurrent;
        break;
    case FromEnd:
        origin = FileSystem::FromEnd;
        break;
    default:
        // Thrown before the file system is asked, so a wrong mode leaves the position alone.
        throw IllegalPositionModeException();
    }
    const int position = files().seekFile(handle, offset, origin);
    if (position == -1) {
        raiseLastError();
    }
    return position;
}

int SystemFile::tell() {
    // Moving by 0 reports the position without changing it. A failure is passed back as -1, where
    // seek() would throw.
    return files().seekFile(handle, 0, FileSystem::FromCurrent);
}

bool SystemFile::rewind() {
    if (files().seekFile(handle, 0, FileSystem::FromStart) != 0) {
        raiseLastError();
    }
    return true;
}

bool SystemFile::flush() {
    return files().flushFile(handle);
}

int SystemFile::size() {
    const int position = files().seekFile(handle, 0, FileSystem::FromCurrent);
    const int end = files().seekFile(handle, 0, FileSystem::FromEnd);
    // At position 40 of a 100-byte file the calls above answer 40 and 100, and this one returns to
    // 40.
    files().seekFile(handle, position, FileSystem::FromStart);
    return end;
}

int SystemFile::truncate(int length) {
    if (!writable) {
        return 0;
    }
    const int position = files().seekFile(handle, 0, FileSystem::FromCurrent);
    // Setting the end where a refused move left the position would cut the file short there.
    // (A refused move answers -1, so a length of -1 needs its own test.)
    if (length < 0 || files().seekFile(handle, length, FileSystem::FromStart) != length) {
        return 0;
    }
    const bool ended = files().setEndOfFile(handle);
    // The position is restored whether or not the new end was set.
    files().seekFile(handle, position, FileSystem::FromStart);
    return ended ? length : 0;
}

bool SystemFile::isWritable() {
    return writable;
}

bool SystemFile::isReadable() {
    return readable;
}

system::Timestamp SystemFile::creationTime() {
    // Starts zeroed, so a field the query leaves unfilled reads as 0 and not as an indeterminate
    // value.
    FileSystem::FileTimes times{};
    files().getFileTimes(handle, times);
    return system::Timestamp(times.creation);
}

system::Timestamp SystemFile::lastWriteTime() {
    FileSystem::FileTimes times{};
    files().getFileTimes(handle, times);
    return system::Timestamp(times.lastWrite);
}

system::Timestamp SystemFile::lastAccessTime() {
    FileSystem::FileTimes times{};
    files().getFileTimes(handle, times);
    return system::Timestamp(times.lastAccess);
}

} // namespace quorin::io
