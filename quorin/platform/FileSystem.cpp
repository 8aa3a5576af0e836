#include "quorin/platform/FileSystem.h"

#ifdef _WIN32
#include "quorin/platform/win32/Win32FileSystem.h"
#else
#include "quorin/platform/posix/PosixFileSystem.h"
#endif

#include <new>

namespace quorin::platform {

#ifdef _WIN32
using BackendFileSystem = win32::Win32FileSystem;
#else
using BackendFileSystem = posix::PosixFileSystem;
#endif

FileSystem& fileSystem() {
    // Constructed in place and never destroyed, so files closed by objects torn down after
    // main() still reach it.
    alignas(BackendFileSystem) static unsigned char storage[sizeof(BackendFileSystem)];
    static FileSystem* const instance = new (storage) BackendFileSystem();
    return *instance;
}

} // namespace quorin::platform
