#include "quorin/platform/win32/Win32.h"
#include "quorin/platform/win32/Win32FileSystem.h"

#include <cstring>

// A search handle is the system's own find handle; NativeSearch is never defined. The system
// takes "/" and "\" alike, matches the wildcards itself and lists "." and "..".

namespace quorin::platform::win32 {
namespace {

void fill(FindRecord& record, const WIN32_FIND_DATAA& found) {
    std::memset(&record, 0, sizeof record);
    // The framework's four bits, which are the system's own; a file with none of them (an
    // archived or hidden one, say) is a normal file.
    const std::uint32_t kept =
        found.dwFileAttributes & (FileSystem::AttributeReadOnly | FileSystem::AttributeDirectory |
                                  FileSystem::AttributeDevice | FileSystem::AttributeNormal);
    record.attributes = kept != 0 ? kept : FileSystem::AttributeNormal;
    record.creationTime = (std::uint64_t{found.ftCreationTime.dwHighDateTime} << 32) |
                          found.ftCreationTime.dwLowDateTime;
    record.lastAccessTime = (std::uint64_t{found.ftLastAccessTime.dwHighDateTime} << 32) |
                            found.ftLastAccessTime.dwLowDateTime;
    record.lastWriteTime = (std::uint64_t{found.ftLastWriteTime.dwHighDateTime} << 32) |
                           found.ftLastWriteTime.dwLowDateTime;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        record.size = (std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
    }
    static_assert(sizeof record.name == sizeof found.cFileName);
    std::memcpy(record.name, found.cFileName, sizeof record.name - 1);
}

} // namespace

NativeSearch* Win32FileSystem::findFirst(const char* pattern, FindRecord& record) {
    if (pattern == nullptr) {
        setLastError(ErrorInvalidParameter);
        return nullptr;
    }
    WIN32_FIND_DATAA found{};
    const HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) {
        keepLastError();
        return nullptr;
    }
    fill(record, found);
    return reinterpret_cast<NativeSearch*>(search);
}

bool Win32FileSystem::findNext(NativeSearch* search, FindRecord& record) {
    if (search == nullptr) {
        setLastError(ErrorInvalidHandle);
        return false;
    }
    WIN32_FIND_DATAA found{};
    if (!FindNextFileA(reinterpret_cast<HANDLE>(search), &found)) {
        keepLastError();
        return false;
    }
    fill(record, found);
    return true;
}

void Win32FileSystem::findClose(NativeSearch* search) {
    if (search != nullptr) {
        FindClose(reinterpret_cast<HANDLE>(search));
    }
}

} // namespace quorin::platform::win32
