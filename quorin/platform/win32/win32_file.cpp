#include "quorin/platform/win32/Win32.h"
#include "quorin/platform/win32/Win32FileSystem.h"

#include <algorithm>
#include <cstdio>
#include <io.h>
#include <limits>

// A file handle is the system's own handle; NativeFile is never defined.

namespace quorin::platform::win32 {
namespace {

thread_local std::uint32_t lastErrorCode = 0;

constexpr std::uint32_t ErrorNegativeSeek = 131;
constexpr std::uint32_t ErrorSeekOnDevice = 132;

HANDLE handleOf(NativeFile* file) {
    return reinterpret_cast<HANDLE>(file);
}

std::uint64_t intervalsOf(const FILETIME& time) {
    return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

// Every operation refuses a null handle the same way.
bool refuseNull(NativeFile* file) {
    if (file == nullptr) {
        setLastError(FileSystem::ErrorInvalidHandle);
        return true;
    }
    return false;
}

} // namespace

void setLastError(std::uint32_t code) {
    lastErrorCode = code;
}

void keepLastError() {
    lastErrorCode = GetLastError();
}

NativeFile* Win32FileSystem::openFile(const char* path, bool read, bool write) {
    if (path == nullptr) {
        setLastError(ErrorInvalidParameter);
        return nullptr;
    }
    DWORD access = 0;
    if (read || !write) {
        access |= GENERIC_READ;
    }
    if (write) {
        access |= GENERIC_WRITE;
    }
    // Share mode 0: while this handle is open every other open of the file fails with a sharing
    // violation. A directory is refused by the system itself with access denied.
    const HANDLE handle =
        CreateFileA(path, access, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        keepLastError();
        return nullptr;
    }
    // Consoles, pipes and devices open too; only files on a disk are files here.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        setLastError(ErrorOpenFailed);
        return nullptr;
    }
    return reinterpret_cast<NativeFile*>(handle);
}

std::int32_t Win32FileSystem::readFile(NativeFile* file, void* buffer, std::int32_t count) {
    if (refuseNull(file)) {
        return 0;
    }
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::int32_t done = 0;
    while (done < count) {
        DWORD moved = 0;
        if (!ReadFile(handleOf(file), bytes + done, static_cast<DWORD>(count - done), &moved,
                      nullptr)) {
            keepLastError();
            break;
        }
        if (moved == 0) {
            break; // the end of the file
        }
        done += static_cast<std::int32_t>(moved);
    }
    return done;
}

std::int32_t Win32FileSystem::writeFile(NativeFile* file, const void* buffer, std::int32_t count) {
    if (refuseNull(file)) {
        return 0;
    }
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    std::int32_t done = 0;
    while (done < count) {
        DWORD moved = 0;
        if (!WriteFile(handleOf(file), bytes + done, static_cast<DWORD>(count - done), &moved,
                       nullptr)) {
            keepLastError();
            break;
        }
        if (moved == 0) {
            setLastError(ERROR_GEN_FAILURE);
            break;
        }
        done += static_cast<std::int32_t>(moved);
    }
    return done;
}

std::int32_t Win32FileSystem::seekFile(NativeFile* file, std::int32_t distance, Origin origin) {
    if (refuseNull(file)) {
        return -1;
    }
    // The target is worked out first so that a refused move leaves the position alone.
    LARGE_INTEGER base{};
    if (origin == FromCurrent) {
        const LARGE_INTEGER none{};
        if (!SetFilePointerEx(handleOf(file), none, &base, FILE_CURRENT)) {
            keepLastError();
            return -1;
        }
    } else if (origin == FromEnd) {
        if (!GetFileSizeEx(handleOf(file), &base)) {
            keepLastError();
            return -1;
        }
    }
    const std::int64_t target = base.QuadPart + distance;
    if (target < 0) {
        setLastError(ErrorNegativeSeek);
        return -1;
    }
    if (target > std::numeric_limits<std::int32_t>::max()) {
        setLastError(ErrorInvalidParameter);
        return -1;
    }
    LARGE_INTEGER position{};
    position.QuadPart = target;
    if (!SetFilePointerEx(handleOf(file), position, nullptr, FILE_BEGIN)) {
        keepLastError();
        return -1;
    }
    return static_cast<std::int32_t>(target);
}

bool Win32FileSystem::setEndOfFile(NativeFile* file) {
    if (refuseNull(file)) {
        return false;
    }
    if (!SetEndOfFile(handleOf(file))) {
        keepLastError();
        return false;
    }
    return true;
}

bool Win32FileSystem::flushFile(NativeFile* file) {
    if (refuseNull(file)) {
        return false;
    }
    if (!FlushFileBuffers(handleOf(file))) {
        keepLastError();
        return false;
    }
    return true;
}

bool Win32FileSystem::getFileTimes(NativeFile* file, FileTimes& times) {
    times = FileTimes{};
    if (refuseNull(file)) {
        return false;
    }
    FILETIME creation{}, lastAccess{}, lastWrite{};
    if (!GetFileTime(handleOf(file), &creation, &lastAccess, &lastWrite)) {
        keepLastError();
        return false;
    }
    times.creation = intervalsOf(creation);
    times.lastAccess = intervalsOf(lastAccess);
    times.lastWrite = intervalsOf(lastWrite);
    return true;
}

bool Win32FileSystem::closeFile(NativeFile* file) {
    if (refuseNull(file)) {
        return false;
    }
    if (!CloseHandle(handleOf(file))) {
        keepLastError();
        return false;
    }
    return true;
}

// The C runtime's own seek is no use here: on a pipe it reports success and moves nothing, and
// in text mode it guesses the raw length of what it has buffered (every line end taken for
// two bytes), landing short of the place or past it. So a file is skipped by reading what is
// skipped, which counts as reading does; the end of the file stops the reading, not the skip.
bool Win32FileSystem::skipStandardInput(std::int32_t count) {
    const auto input = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdin)));
    if (input == INVALID_HANDLE_VALUE || GetFileType(input) != FILE_TYPE_DISK) {
        setLastError(ErrorSeekOnDevice);
        return false;
    }
    if (count < 0) {
        setLastError(ErrorNegativeSeek);
        return false;
    }
    char skipped[512];
    while (count > 0) {
        const std::size_t wanted =
            std::min<std::size_t>(static_cast<std::size_t>(count), sizeof skipped);
        const std::size_t read = std::fread(skipped, 1, wanted, stdin);
        if (read == 0) {
            // As after a seek past the end: the next read finds the end, not an error.
            std::clearerr(stdin);
            break;
        }
        count -= static_cast<std::int32_t>(read);
    }
    return true;
}

std::uint32_t Win32FileSystem::lastError() {
    return lastErrorCode;
}

bool Win32FileSystem::errorText(std::uint32_t code, char* text, std::uint32_t size) {
    if (size == 0) {
        return false;
    }
    text[0] = '\0';
    if (code == 0) {
        return false; // "The operation completed successfully." says nothing about a failure
    }
    // The message in the user's language; inserts are never filled in (there is nothing to
    // fill them with).
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, text, size, nullptr);
    // Messages end with a line break.
    while (length > 0 &&
           (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' ')) {
        text[--length] = '\0';
    }
    if (length == 0) {
        text[0] = '\0';
        return false;
    }
    return true;
}

} // namespace quorin::platform::win32
