#include "quorin/platform/posix/PosixKernel.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace quorin::platform {

// An eventfd: raising adds to its counter, clearing reads the counter back to zero, and it is
// readable while the counter is not zero, so poll() can wait on it beside other descriptors.
struct NativeWaker {
    int descriptor = -1;
};

} // namespace quorin::platform

namespace quorin::platform::posix {

NativeWaker* PosixKernel::createWaker() {
    const int descriptor = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (descriptor < 0) {
        return nullptr;
    }
    return new NativeWaker{descriptor};
}

void PosixKernel::raiseWaker(NativeWaker* waker) {
    const std::uint64_t one = 1;
    // EAGAIN means the counter is at its limit: raised already, which is all a raise needs.
    while (write(waker->descriptor, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

bool PosixKernel::clearWaker(NativeWaker* waker) {
    std::uint64_t count = 0;
    ssize_t got = 0;
    while ((got = read(waker->descriptor, &count, sizeof count)) < 0 && errno == EINTR) {
    }
    return got == static_cast<ssize_t>(sizeof count);
}

void PosixKernel::waitWaker(NativeWaker* waker, int descriptor) {
    pollfd watched[2] = {{waker->descriptor, POLLIN, 0}, {descriptor, POLLIN, 0}};
    const nfds_t count = descriptor >= 0 ? 2 : 1;
    while (poll(watched, count, -1) < 0 && errno == EINTR) {
    }
}

int PosixKernel::wakerDescriptor(NativeWaker* waker) {
    return waker->descriptor;
}

void PosixKernel::destroyWaker(NativeWaker* waker) {
    if (waker != nullptr) {
        close(waker->descriptor);
        delete waker;
    }
}

} // namespace quorin::platform::posix
