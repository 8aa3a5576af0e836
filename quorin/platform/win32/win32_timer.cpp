#include "quorin/platform/win32/Win32.h"
#include "quorin/platform/win32/Win32Kernel.h"

// A timer handle is the system's own auto-reset waitable timer: one wait consumes one signal,
// and periods that pass while nobody waits collapse into that one.

namespace quorin::platform::win32 {
namespace {

HANDLE handleOf(NativeTimer* timer) {
    return reinterpret_cast<HANDLE>(timer);
}

} // namespace

NativeTimer* Win32Kernel::createTimer() {
    return reinterpret_cast<NativeTimer*>(CreateWaitableTimerA(nullptr, FALSE, nullptr));
}

void Win32Kernel::setTimer(NativeTimer* timer, std::uint32_t periodMs) {
    LARGE_INTEGER due{};
    due.QuadPart = -1; // relative: one 100-nanosecond unit from now, so at once
    SetWaitableTimer(handleOf(timer), &due, static_cast<LONG>(periodMs), nullptr, nullptr, FALSE);
}

void Win32Kernel::cancelTimer(NativeTimer* timer) {
    CancelWaitableTimer(handleOf(timer));
}

void Win32Kernel::waitTimer(NativeTimer* timer) {
    WaitForSingleObject(handleOf(timer), INFINITE);
}

void Win32Kernel::destroyTimer(NativeTimer* timer) {
    if (timer != nullptr) {
        CloseHandle(handleOf(timer));
    }
}

} // namespace quorin::platform::win32
