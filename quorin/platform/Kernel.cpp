#include "quorin/platform/Kernel.h"

#include "quorin/platform/posix/PosixKernel.h"

#include <new>

namespace quorin::platform {

Kernel& kernel() {
    // Constructed in place and never destroyed: objects torn down after main() still lock,
    // signal and join through it.
    alignas(posix::PosixKernel) static unsigned char storage[sizeof(posix::PosixKernel)];
    static Kernel* const instance = new (storage) posix::PosixKernel();
    return *instance;
}

} // namespace quorin::platform
