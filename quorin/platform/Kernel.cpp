#include "quorin/platform/Kernel.h"

#ifdef _WIN32
#include "quorin/platform/win32/Win32Kernel.h"
#else
#include "quorin/platform/posix/PosixKernel.h"
#endif

#include <new>

namespace quorin::platform {

#ifdef _WIN32
using BackendKernel = win32::Win32Kernel;
#else
using BackendKernel = posix::PosixKernel;
#endif

Kernel& kernel() {
    // Constructed in place and never destroyed: objects torn down after main() still lock,
    // signal and join through it.
    alignas(BackendKernel) static unsigned char storage[sizeof(BackendKernel)];
    static Kernel* const instance = new (storage) BackendKernel();
    return *instance;
}

} // namespace quorin::platform
