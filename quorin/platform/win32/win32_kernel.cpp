#include "quorin/platform/win32/Win32.h"
#include "quorin/platform/win32/Win32Kernel.h"

#include <algorithm>

namespace quorin::platform::win32 {

void Win32Kernel::sleep(std::uint32_t milliseconds) {
    Sleep(milliseconds);
}

void Win32Kernel::yieldThread() {
    SwitchToThread();
}

int Win32Kernel::usableProcessors() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
        return 1;
    }
    // The system answers a thread's own mask only as the old one when it sets a new one: set
    // the process's, read what the thread had, and put that back.
    const HANDLE self = GetCurrentThread();
    const DWORD_PTR own = SetThreadAffinityMask(self, process);
    if (own != 0) {
        SetThreadAffinityMask(self, own);
    }
    const DWORD_PTR mask = own != 0 ? own & process : process;
    const int count = __builtin_popcountll(static_cast<unsigned long long>(mask));
    return count > 0 ? count : 1;
}

std::int64_t Win32Kernel::monotonicNanoseconds() {
    static const std::int64_t frequency = [] {
        LARGE_INTEGER counts{};
        QueryPerformanceFrequency(&counts);
        return static_cast<std::int64_t>(counts.QuadPart);
    }();
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    // Whole seconds and the rest apart, so the product never overflows.
    const std::int64_t seconds = now.QuadPart / frequency;
    const std::int64_t rest = now.QuadPart % frequency;
    return seconds * 1'000'000'000 + rest * 1'000'000'000 / frequency;
}

static_assert(sizeof(std::atomic<int>) == sizeof(int), "an address wait compares a plain int");

bool Win32Kernel::serializeThreads() {
    // Interrupts every processor that runs a thread of this process, as a barrier of its own.
    FlushProcessWriteBuffers();
    return true;
}

void Win32Kernel::waitOnWord(std::atomic<int>& word, int expected,
                             std::int64_t timeoutNanoseconds) {
    // Rounded up, so a short wait still sleeps instead of turning into a spin.
    const DWORD milliseconds = timeoutNanoseconds < 0
                                   ? INFINITE
                                   : static_cast<DWORD>(std::min<std::int64_t>(
                                         (timeoutNanoseconds + 999'999) / 1'000'000, INFINITE - 1));
    WaitOnAddress(&word, &expected, sizeof expected, milliseconds);
}

void Win32Kernel::wakeOnWord(std::atomic<int>& word) {
    WakeByAddressSingle(&word);
}

int Win32Kernel::allocateSlot() {
    const DWORD slot = TlsAlloc();
    return slot == TLS_OUT_OF_INDEXES ? -1 : static_cast<int>(slot);
}

void Win32Kernel::setSlot(int slot, void* value) {
    TlsSetValue(static_cast<DWORD>(slot), value);
}

void* Win32Kernel::getSlot(int slot) {
    return TlsGetValue(static_cast<DWORD>(slot));
}

} // namespace quorin::platform::win32
