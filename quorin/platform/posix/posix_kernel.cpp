#include "quorin/platform/posix/PosixKernel.h"

#include <cerrno>
#include <pthread.h>
#include <time.h>

namespace quorin::platform::posix {

void PosixKernel::sleep(std::uint32_t milliseconds) {
    timespec rest{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}

int PosixKernel::allocateSlot() {
    pthread_key_t key{};
    if (pthread_key_create(&key, nullptr) != 0) {
        return -1;
    }
    return static_cast<int>(key);
}

void PosixKernel::setSlot(int slot, void* value) {
    pthread_setspecific(static_cast<pthread_key_t>(slot), value);
}

void* PosixKernel::getSlot(int slot) {
    return pthread_getspecific(static_cast<pthread_key_t>(slot));
}

} // namespace quorin::platform::posix
