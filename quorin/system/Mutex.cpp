/*
 * Backs each mutex with its own native lock, made, operated and destroyed through the platform
 * kernel.
 */
#include "quorin/system/Mutex.h"

#include "quorin/platform/Kernel.h"

namespace quorin::system {

Mutex::Mutex() : criticalSection(platform::kernel().createLock()) {}

Mutex::~Mutex() {
    // No thread may still hold or await the lock here.
    platform::kernel().destroyLock(criticalSection);
}

bool Mutex::lock() {
    platform::kernel().lock(criticalSection);
    return true;
}

bool Mutex::unlock() {
    platform::kernel().unlock(criticalSection);
    return true;
}

} // namespace quorin::system
