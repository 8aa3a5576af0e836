#include "quorin/platform/posix/PosixFileSystem.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <string>

namespace quorin::platform {

struct NativeSearch {
    DIR* directory;
    // The wildcard last part of the pattern.
    std::string match;
};

} // namespace quorin::platform

namespace quorin::platform::posix {
namespace {

constexpr std::uint32_t ErrorPathNotFound = 3;

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

void fill(FindRecord& record, const char* name, std::size_t length, const FileStatus& status) {
    std::memset(&record, 0, sizeof record);
    std::uint32_t attributes = 0;
    if (status.kind == FileStatus::Directory) {
        attributes = FileSystem::AttributeDirectory;
    } else if (status.kind == FileStatus::Other) {
        attributes = FileSystem::AttributeDevice;
    }
    if (!status.writableByAnyone) {
        attributes |= FileSystem::AttributeReadOnly;
    }
    record.attributes = attributes != 0 ? attributes : FileSystem::AttributeNormal;
    record.creationTime = status.times.creation;
    record.lastAccessTime = status.times.lastAccess;
    record.lastWriteTime = status.times.lastWrite;
    record.size = status.kind == FileStatus::Regular ? status.size : 0;
    std::memcpy(record.name, name, length);
}

} // namespace

// The last `*` seen is the only backtracking point needed: a later mismatch only ever has to
// give that star one more character.
bool matchesPattern(const char* pattern, const char* name) noexcept {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name != '\0') {
        if (*pattern == '?') {
            ++pattern;
            ++name;
            while (isContinuationByte(*name)) {
                ++name;
            }
        } else if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == *name) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    // At the end of the name only stars may remain, or a final ".*": an empty extension
    // matches a name that has none, so "*.*" lists every name.
    while (*pattern == '*') {
        ++pattern;
    }
    if (pattern[0] == '.' && pattern[1] == '*') {
        ++pattern;
        while (*pattern == '*') {
            ++pattern;
        }
    }
    return *pattern == '\0';
}

NativeSearch* PosixFileSystem::findFirst(const char* pattern, FindRecord& record) {
    if (pattern == nullptr) {
        setLastError(ErrorInvalidParameter);
        return nullptr;
    }
    const char* last = pattern + std::strlen(pattern);
    while (last != pattern && !isSeparator(last[-1])) {
        --last;
    }
    std::string path = last == pattern ? std::string(".") : std::string(pattern, last);
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }

    // opendir never waits: it opens with O_DIRECTORY, which refuses FIFOs and devices at once.
    DIR* directory = opendir(path.c_str());
    if (directory == nullptr) {
        setLastError(errno == ENOENT || errno == ENOTDIR ? ErrorPathNotFound
                                                         : win32Error(errno, Transfer::Reading));
        return nullptr;
    }
    auto* search = new NativeSearch{directory, last};
    if (!findNext(search, record)) {
        if (lastError() == ErrorNoMoreFiles) {
            setLastError(ErrorFileNotFound); // listed, but nothing matched
        }
        findClose(search);
        return nullptr;
    }
    return search;
}

bool PosixFileSystem::findNext(NativeSearch* search, FindRecord& record) {
    if (search == nullptr) {
        setLastError(ErrorInvalidHandle);
        return false;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(search->directory);
        if (entry == nullptr) {
            setLastError(errno == 0 ? ErrorNoMoreFiles : win32Error(errno, Transfer::Reading));
            return false;
        }
        const std::size_t length = std::strlen(entry->d_name);
        // A name the record cannot hold whole would name another file; no Linux file system
        // makes one (their limit is 255 bytes).
        if (length >= sizeof record.name || !matchesPattern(search->match.c_str(), entry->d_name)) {
            continue;
        }
        // Entries are described by what they lead to, so a link to a directory counts as a
        // directory; a dangling link is described as itself. An entry removed since the
        // listing was read is gone and not offered.
        FileStatus status{};
        const int at = dirfd(search->directory);
        if (!statusOf(at, entry->d_name, true, status) &&
            !statusOf(at, entry->d_name, false, status)) {
            continue;
        }
        fill(record, entry->d_name, length, status);
        return true;
    }
}

void PosixFileSystem::findClose(NativeSearch* search) {
    if (search != nullptr) {
        closedir(search->directory);
        delete search;
    }
}

} // namespace quorin::platform::posix
