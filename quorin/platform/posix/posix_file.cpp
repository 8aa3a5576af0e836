#include "quorin/platform/posix/PosixFileSystem.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <limits>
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
std::uint32_t refusalFor(FileStatus::Kind kind) {
    return kind == FileStatus::Directory ? ErrorAccessDenied : FileSystem::ErrorOpenFailed;
}

} // namespace

std::uint32_t win32Error(int error, Transfer transfer) {
    switch (error) {
    case ENOENT:
        return 2; // file not found
    case ENOTDIR:
        return 3; // path not found
    case EMFILE:
    case ENFILE:
        return 4; // too many open files
    case EACCES:
    case EPERM:
    case EISDIR:
        return ErrorAccessDenied;
    case EBADF:
        return FileSystem::ErrorInvalidHandle;
    case ENOMEM:
        return 8; // not enough memory
    case EROFS:
        return 19; // write protected
    case EIO:
        return transfer == Transfer::Writing ? 29 : 30; // write fault, read fault
    case EAGAIN: // also EWOULDBLOCK: a lease held by another process
    case ETXTBSY:
        return FileSystem::ErrorSharingViolation;
    case EEXIST:
        return 80; // file exists
    case EINVAL:
        return FileSystem::ErrorInvalidParameter;
    case ENXIO:
    case ENODEV:
        return FileSystem::ErrorOpenFailed;
    case ENOSPC:
    case EDQUOT:
        return 112; // disk full
    case ESPIPE:
        return 132; // seek on device
    case ENAMETOOLONG:
        return 206; // file name exceeds range
    case EFBIG:
        return 223; // file too large
    case ESTALE:
        return 1006; // file invalid: the volume changed under an open file
    case EMEDIUMTYPE:
        return 1785; // unrecognized media
    case ELOOP:
        return 1921; // cannot resolve the file name
    default:
        return ErrorGeneralFailure;
    }
}

void setLastError(std::uint32_t code) {
    lastErrorCode = code;
}

void setLastErrorFromErrno(Transfer transfer) {
    lastErrorCode = win32Error(errno, transfer);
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
        setLastErrorFromErrno(Transfer::Reading);
        return nullptr;
    }
    if (status.kind != FileStatus::Regular) {
        setLastError(refusalFor(status.kind));
        return nullptr;
    }

    // The path may name something else by now: O_NONBLOCK keeps even that open from waiting,
    // and the second look refuses it.
    const int access = write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY;
    const int descriptor = retryingOpen(path, access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0) {
        setLastErrorFromErrno(Transfer::Reading);
        return nullptr;
    }
    if (!statusOfOpen(descriptor, status) || status.kind != FileStatus::Regular) {
        setLastError(status.kind == FileStatus::Regular ? win32Error(errno, Transfer::Reading)
                                                        : refusalFor(status.kind));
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
        setLastError(ErrorNegativeSeek);
        return -1;
    }
    if (target > std::numeric_limits<std::int32_t>::max()) {
        setLastError(ErrorInvalidParameter);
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

} // namespace quorin::platform::posix
