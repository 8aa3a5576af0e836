#include "quorin/platform/posix/PosixKernel.h"

#include <cerrno>
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>

namespace quorin::platform {

// A timerfd: a read consumes every expiration that has accumulated, which is exactly the
// auto-reset behaviour wanted (periods missed while nobody waited collapse into one signal).
struct NativeTimer {
    int descriptor = -1;
};

} // namespace quorin::platform

namespace quorin::platform::posix {

NativeTimer* PosixKernel::createTimer() {
    const int descriptor = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    if (descriptor < 0) {
        return nullptr;
    }
    return new NativeTimer{descriptor};
}

void PosixKernel::setTimer(NativeTimer* timer, std::uint32_t periodMs) {
    itimerspec schedule{};
    schedule.it_value.tv_nsec = 1; // due at once
    schedule.it_interval.tv_sec = static_cast<time_t>(periodMs / 1000);
    schedule.it_interval.tv_nsec = static_cast<long>(periodMs % 1000) * 1000000L;
    timerfd_settime(timer->descriptor, 0, &schedule, nullptr);
}

void PosixKernel::cancelTimer(NativeTimer* timer) {
    const itimerspec disarmed{};
    timerfd_settime(timer->descriptor, 0, &disarmed, nullptr);
}

void PosixKernel::waitTimer(NativeTimer* timer) {
    std::uint64_t expirations = 0;
    while (read(timer->descriptor, &expirations, sizeof expirations) < 0 && errno == EINTR) {
    }
}

void PosixKernel::destroyTimer(NativeTimer* timer) {
    if (timer != nullptr) {
        close(timer->descriptor);
        delete timer;
    }
}

} // namespace quorin::platform::posix
