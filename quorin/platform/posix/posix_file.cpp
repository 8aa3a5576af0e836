#include "quorin/platform/posix/PosixFileSystem.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorin::platform {

struct NativeFile {
    int descriptor;
};

} // namespace quorin::platform

namespace quorin::platform::posix {
namespace {

// Win32 codes that only this file produces.
constexpr std::uint32_t ErrorPathNotFound = 3;
constexpr std::uint32_t ErrorAccessDenied = 5;
constexpr std::uint32_t ErrorGeneralFailure = 31;
constexpr std::uint32_t ErrorNegativeSeek = 131;

// 100-nanosecond intervals from 1 January 1601 to 1 January 1970.
constexpr std::int64_t UnixEpochSeconds = 11644473600;
constexpr std::int64_t IntervalsPerSecond = 10000000;

thread_local std::uint32_t lastErrorCode = 0;

std::uint64_t intervalsSince1601(std::int64_t seconds, std::uint32_t nanoseconds) {
    const std::int64_t since1601 = seconds + UnixEpochSeconds;
    if (since1601 < 0) {
        return 0; // before the earliest time a Timestamp can hold
    }
    return static_cast<std::uint64_t>(since1601) * IntervalsPerSecond + nanoseconds / 100;
}

FileStatus::Kind kindOf(std::uint32_t mode) {
    if (S_ISREG(mode)) {
        return FileStatus::Regular;
    }
    return S_ISDIR(mode) ? FileStatus::Directory : FileStatus::Other;
}

// statx is missing on old kernels and refused by some sandboxes; stat then has no birth time.
bool statusWithoutBirthTime(int directory, const char* name, int flags, FileStatus& status) {
    struct stat info {};
    if (fstatat(directory, name, &info, flags) != 0) {
        return false;
    }
    status.kind = kindOf(info.st_mode);
    status.writableByAnyone = (info.st_mode & 0222) != 0;
    status.size = static_cast<std::uint64_t>(info.st_size);
    status.times.creation = intervalsSince1601(info.st_ctim.tv_sec, info.st_ctim.tv_nsec);
    status.times.lastAccess = intervalsSince1601(info.st_atim.tv_sec, info.st_atim.tv_nsec);
    status.times.lastWrite = intervalsSince1601(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
    return true;
}

int retryingOpen(const char* path, int flags) {
    int descriptor;
    do {
        descriptor = ::open(path, flags);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

// The refusal for a path that exists but is no regular file: a directory is denied as the
// Win32 system denies it, anything else cannot be opened as a file at all.
void refuse(FileStatus::Kind kind) {
    if (kind == FileStatus::Directory) {
        setLastError(ErrorAccessDenied, EISDIR);
    } else {
        setLastError(FileSystem::ErrorOpenFailed, ENXIO);
    }
}

// The last error of a failed look at, or open of, `path`, from errno.
void setLastErrorOfPath(const char* path) {
    const int error = errno;
    setLastError(error == ENOENT ? missingFileError(path) : win32Error(error, Transfer::Reading),
                 error);
}

// errno values and their Win32 codes, when reading and when writing. An error may appear more
// than once; its first row also gives the text of that code (errorText).
struct ErrnoRow {
    int error;
    std::uint32_t reading;
    std::uint32_t writing;
};

constexpr ErrnoRow errnoRows[] = {
    {ENOENT, 2, 2},  // file not found
    {ENOTDIR, 3, 3}, // path not found
    {EMFILE, 4, 4},  // too many open files
    {ENFILE, 4, 4},
    {EACCES, ErrorAccessDenied, ErrorAccessDenied},
    {EPERM, ErrorAccessDenied, ErrorAccessDenied},
    {EISDIR, ErrorAccessDenied, ErrorAccessDenied},
    {EBADF, FileSystem::ErrorInvalidHandle, FileSystem::ErrorInvalidHandle},
    {ENOMEM, 8, 8},  // not enough memory
    {EROFS, 19, 19}, // write protected
    {EIO, 30, 29},   // read fault, write fault
    // Also EWOULDBLOCK: a lease held by another process.
    {EAGAIN, FileSystem::ErrorSharingViolation, FileSystem::ErrorSharingViolation},
    {ETXTBSY, FileSystem::ErrorSharingViolation, FileSystem::ErrorSharingViolation},
    {EEXIST, 80, 80}, // file exists
    {EINVAL, FileSystem::ErrorInvalidParameter, FileSystem::ErrorInvalidParameter},
    {ENXIO, FileSystem::ErrorOpenFailed, FileSystem::ErrorOpenFailed},
    {ENODEV, FileSystem::ErrorOpenFailed, FileSystem::ErrorOpenFailed},
    {ENOSPC, 112, 112}, // disk full
    {EDQUOT, 112, 112},
    {ESPIPE, 132, 132},        // seek on device
    {ENAMETOOLONG, 206, 206},  // file name exceeds range
    {EFBIG, 223, 223},         // file too large
    {ESTALE, 1006, 1006},      // file invalid: the volume changed under an open file
    {EMEDIUMTYPE, 1785, 1785}, // unrecognized media
    {ELOOP, 1921, 1921},       // cannot resolve the file name
};

// What the last failure of the calling thread was, and the errno that says why (0 for none).
thread_local int lastErrorCause = 0;

// strerror_r comes as the GNU function, which answers its text, or as the POSIX one, which
// fills the buffer and answers 0.
[[maybe_unused]] const char* strerrorText(const char* text, const char*) {
    return text;
}
[[maybe_unused]] const char* strerrorText(int result, const char* buffer) {
    return result == 0 ? buffer : nullptr;
}

} // namespace

std::uint32_t win32Error(int error, Transfer transfer) {
    for (const ErrnoRow& row : errnoRows) {
        if (row.error == error) {
            return transfer == Transfer::Writing ? row.writing : row.reading;
        }
    }
    return ErrorGeneralFailure;
}

void setLastError(std::uint32_t code, int cause) {
    lastErrorCode = code;
    lastErrorCause = cause;
}

void setLastErrorFromErrno(Transfer transfer) {
    const int error = errno;
    setLastError(win32Error(error, transfer), error);
}

std::uint32_t missingFileError(const char* path) {
    // The parent is what precedes the last name; trailing slashes belong to that name.
    std::size_t end = std::strlen(path);
    while (end > 1 && path[end - 1] == '/') {
        --end;
    }
    std::size_t slash = end;
    while (slash > 0 && path[slash - 1] != '/') {
        --slash;
    }
    if (slash == 0) {
        return FileSystem::ErrorFileNotFound; // a name in the current directory
    }
    const std::string parent(path, slash == 1 ? 1 : slash - 1);
    struct stat info {};
    const bool there = stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    return there ? FileSystem::ErrorFileNotFound : ErrorPathNotFound;
}

namespace {

bool statusAt(int directory, const char* name, int flags, FileStatus& status) {
    struct statx info {};
    if (statx(directory, name, flags | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME,
              &info) != 0) {
        if (errno != ENOSYS && errno != EPERM) {
            return false;
        }
        return statusWithoutBirthTime(directory, name, flags, status);
    }
    status.kind = kindOf(info.stx_mode);
    status.writableByAnyone = (info.stx_mode & 0222) != 0;
    status.size = info.stx_size;
    const statx_timestamp& created =
        (info.stx_mask & STATX_BTIME) != 0 ? info.stx_btime : info.stx_ctime;
    status.times.creation = intervalsSince1601(created.tv_sec, created.tv_nsec);
    status.times.lastAccess = intervalsSince1601(info.stx_atime.tv_sec, info.stx_atime.tv_nsec);
    status.times.lastWrite = intervalsSince1601(info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec);
    return true;
}

} // namespace

bool statusOf(int directory, const char* name, bool followLinks, FileStatus& status) {
    return statusAt(directory, name, followLinks ? 0 : AT_SYMLINK_NOFOLLOW, status);
}

bool statusOfOpen(int descriptor, FileStatus& status) {
    return statusAt(descriptor, "", AT_EMPTY_PATH, status);
}

NativeFile* PosixFileSystem::openFile(const char* path, bool read, bool write) {
    if (path == nullptr) {
        setLastError(ErrorInvalidParameter);
        return nullptr;
    }
    // Look before opening: opening a device can have effects of its own, and a FIFO could
    // wait for a writer forever.
    FileStatus status{};
    if (!statusOf(AT_FDCWD, path, true, status)) {
        setLastErrorOfPath(path);
        return nullptr;
    }
    if (status.kind != FileStatus::Regular) {
        refuse(status.kind);
        return nullptr;
    }

    // The path may name something else by now: O_NONBLOCK keeps even that open from waiting,
    // and the second look refuses it.
    const int access = write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY;
    const int descriptor = retryingOpen(path, access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0) {
        setLastErrorOfPath(path);
        return nullptr;
    }
    if (!statusOfOpen(descriptor, status) || status.kind != FileStatus::Regular) {
        if (status.kind == FileStatus::Regular) {
            setLastErrorFromErrno(Transfer::Reading);
        } else {
            refuse(status.kind);
        }
        ::close(descriptor);
        return nullptr;
    }
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags >= 0) {
        fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    }

    // No sharing: an exclusive lock on this open file description conflicts with the lock of
    // every other open of the file, in this process and in every other. A file system that
    // cannot lock at all still opens the file, unguarded.
    while (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno == EWOULDBLOCK) {
            ::close(descriptor);
            setLastError(ErrorSharingViolation);
            return nullptr;
        }
        break;
    }
    return new NativeFile{descriptor};
}

std::int32_t PosixFileSystem::readFile(NativeFile* file, void* buffer, std::int32_t count) {
    if (file == nullptr) {
        setLastError(ErrorInvalidHandle);
        return 0;
    }
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::int32_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(file->descriptor, bytes + done, static_cast<size_t>(count - done));
        if (n > 0) {
            done += static_cast<std::int32_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            setLastErrorFromErrno(Transfer::Reading);
            break;
        }
    }
    return done;
}

std::int32_t PosixFileSystem::writeFile(NativeFile* file, const void* buffer, std::int32_t count) {
    if (file == nullptr) {
        setLastError(ErrorInvalidHandle);
        return 0;
    }
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    std::int32_t done = 0;
    while (done < count) {
        const ssize_t n =
            ::write(file->descriptor, bytes + done, static_cast<size_t>(count - done));
        if (n > 0) {
            done += static_cast<std::int32_t>(n);
        } else if (n == 0) {
            setLastError(ErrorGeneralFailure);
            break;
        } else if (errno != EINTR) {
            setLastErrorFromErrno(Transfer::Writing);
            break;
        }
    }
    return done;
}

std::int32_t PosixFileSystem::seekFile(NativeFile* file, std::int32_t distance, Origin origin) {
    if (file == nullptr) {
        setLastError(ErrorInvalidHandle);
        return -1;
    }
    // The target is worked out first so that a refused move leaves the position alone.
    std::int64_t base = 0;
    if (origin == FromCurrent) {
        base = lseek(file->descriptor, 0, SEEK_CUR);
    } else if (origin == FromEnd) {
        struct stat info {};
        base = fstat(file->descriptor, &info) == 0 ? info.st_size : -1;
    }
    if (base < 0) {
        setLastErrorFromErrno(Transfer::Reading);
        return -1;
    }
    const std::int64_t target = base + distance;
    if (target < 0) {
        setLastError(ErrorNegativeSeek, EINVAL);
        return -1;
    }
    if (target > std::numeric_limits<std::int32_t>::max()) {
        setLastError(ErrorInvalidParameter, EOVERFLOW);
        return -1;
    }
    if (lseek(file->descriptor, target, SEEK_SET) < 0) {
        setLastErrorFromErrno(Transfer::Reading);
        return -1;
    }
    return static_cast<std::int32_t>(target);
}

bool PosixFileSystem::setEndOfFile(NativeFile* file) {
    if (file == nullptr) {
        setLastError(ErrorInvalidHandle);
        return false;
    }
    const off_t position = lseek(file->descriptor, 0, SEEK_CUR);
    if (position < 0) {
        setLastErrorFromErrno(Transfer::Writing);
        return false;
    }
    int result;
    do {
        result = ftruncate(file->descriptor, position);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        setLastErrorFromErrno(Transfer::Writing);
        return false;
    }
    return true;
}

bool PosixFileSystem::flushFile(NativeFile* file) {
    if (file == nullptr) {
        setLastError(ErrorInvalidHandle);
        return false;
    }
    int result;
    do {
        result = fsync(file->descriptor);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        setLastErrorFromErrno(Transfer::Writing);
        return false;
    }
    return true;
}

bool PosixFileSystem::getFileTimes(NativeFile* file, FileTimes& times) {
    times = FileTimes{};
    if (file == nullptr) {
        setLastError(ErrorInvalidHandle);
        return false;
    }
    FileStatus status{};
    if (!statusOfOpen(file->descriptor, status)) {
        setLastErrorFromErrno(Transfer::Reading);
        return false;
    }
    times = status.times;
    return true;
}

bool PosixFileSystem::closeFile(NativeFile* file) {
    if (file == nullptr) {
        setLastError(ErrorInvalidHandle);
        return false;
    }
    const int result = ::close(file->descriptor);
    // Linux releases the descriptor even when close is interrupted: retrying could close a
    // descriptor another thread has just been given.
    const bool closed = result == 0 || errno == EINTR;
    if (!closed) {
        // A close reports writes the system could not complete after all.
        setLastErrorFromErrno(Transfer::Writing);
    }
    delete file;
    return closed;
}

bool PosixFileSystem::skipStandardInput(std::int32_t count) {
    if (std::fseek(stdin, count, SEEK_CUR) != 0) {
        setLastErrorFromErrno(Transfer::Reading);
        return false;
    }
    return true;
}

std::uint32_t PosixFileSystem::lastError() {
    return lastErrorCode;
}

bool PosixFileSystem::errorText(std::uint32_t code, char* text, std::uint32_t size) {
    if (size == 0) {
        return false;
    }
    text[0] = '\0';
    int cause = code == lastErrorCode ? lastErrorCause : 0;
    for (const ErrnoRow& row : errnoRows) {
        if (cause != 0) {
            break;
        }
        if (row.reading == code || row.writing == code) {
            cause = row.error;
        }
    }
    if (code == 0 || cause == 0) {
        return false;
    }
    char buffer[256];
    const char* found = strerrorText(strerror_r(cause, buffer, sizeof buffer), buffer);
    if (found == nullptr || found[0] == '\0') {
        return false;
    }
    std::snprintf(text, size, "%s", found);
    return true;
}

} // namespace quorin::platform::posix
