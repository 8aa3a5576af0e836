#include "quorin/platform/posix/PosixKernel.h"

#include <atomic>
#include <cerrno>
#include <linux/membarrier.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace quorin::platform::posix {

void PosixKernel::sleep(std::uint32_t milliseconds) {
    timespec rest{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}

bool PosixKernel::serializeThreads() {
    // The private expedited barrier interrupts only the processors that run this process's
    // threads; it has to be registered for once.
    enum : int { Unknown, Registered, Unavailable };
    static std::atomic<int> state{Unknown};
    if (state.load(std::memory_order_acquire) == Unknown) {
        const bool registered =
            syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
        state.store(registered ? Registered : Unavailable, std::memory_order_release);
    }
    return state.load(std::memory_order_acquire) == Registered &&
           syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0;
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
