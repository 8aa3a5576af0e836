#include "quorin/platform/FileSystem.h"

#include "quorin/platform/posix/PosixFileSystem.h"

#include <new>

namespace quorin::platform {

FileSystem& fileSystem() {
    // Constructed in place and never destroyed, so files closed by objects torn down after
    // main() still reach it.
    alignas(posix::PosixFileSystem) static unsigned char storage[sizeof(posix::PosixFileSystem)];
    static FileSystem* const instance = new (storage) posix::PosixFileSystem();
    return *instance;
}

} // namespace quorin::platform
