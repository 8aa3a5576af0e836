#include "quorin/platform/win32/Win32.h"
#include "quorin/platform/win32/Win32Kernel.h"

#include <algorithm>
#include <atomic>
#include <utility>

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

namespace {

// A slot is a thread-local slot, which keeps its value until the thread is gone: the destructors
// of thread_local objects that the C runtime runs late in a thread's end still find what the
// framework put there. A slot with an end has a fiber-local slot beside it, set whenever the
// value is, only for its callback, which the system runs when a thread ends, however it was
// started, before the thread's thread_local objects are destroyed. The callback is told only
// the fiber-local value, so each such slot has a callback of its own that knows its slot.
struct SlotEnder {
    std::atomic<DWORD> slot{TLS_OUT_OF_INDEXES};
    std::atomic<DWORD> trigger{FLS_OUT_OF_INDEXES};
    std::atomic<Kernel::SlotEnd> end{nullptr};
};
constexpr int enderCount = 8;
SlotEnder enders[enderCount];
std::atomic<int> endersUsed{0};
char armed = 0; // the fiber-local value: any pointer that is not null

template <int N>
void WINAPI endSlot(void*) {
    const DWORD slot = enders[N].slot.load(std::memory_order_acquire);
    const Kernel::SlotEnd end = enders[N].end.load(std::memory_order_acquire);
    if (slot == TLS_OUT_OF_INDEXES || end == nullptr) {
        return;
    }
    void* value = TlsGetValue(slot);
    if (value != nullptr) {
        TlsSetValue(slot, nullptr);
        end(value);
    }
}

template <int... N>
constexpr PFLS_CALLBACK_FUNCTION callbackOf(int n, std::integer_sequence<int, N...>) {
    PFLS_CALLBACK_FUNCTION callbacks[] = {&endSlot<N>...};
    return callbacks[n];
}

SlotEnder* enderOf(DWORD slot) {
    const int used = std::min(endersUsed.load(std::memory_order_acquire), enderCount);
    for (int n = 0; n < used; ++n) {
        if (enders[n].slot.load(std::memory_order_acquire) == slot) {
            return &enders[n];
        }
    }
    return nullptr;
}

} // namespace

int Win32Kernel::allocateSlot(SlotEnd atThreadEnd) {
    const DWORD slot = TlsAlloc();
    if (slot == TLS_OUT_OF_INDEXES) {
        return -1;
    }
    if (atThreadEnd == nullptr) {
        return static_cast<int>(slot);
    }
    const int n = endersUsed.fetch_add(1, std::memory_order_acq_rel);
    if (n >= enderCount) {
        TlsFree(slot);
        return -1;
    }
    // All of it is in place before the slot is handed out, so no thread can set the slot
    // before its callback knows what to call.
    enders[n].end.store(atThreadEnd, std::memory_order_release);
    const DWORD trigger = FlsAlloc(callbackOf(n, std::make_integer_sequence<int, enderCount>{}));
    if (trigger == FLS_OUT_OF_INDEXES) {
        TlsFree(slot);
        return -1;
    }
    enders[n].trigger.store(trigger, std::memory_order_release);
    enders[n].slot.store(slot, std::memory_order_release);
    return static_cast<int>(slot);
}

void Win32Kernel::setSlot(int slot, void* value) {
    TlsSetValue(static_cast<DWORD>(slot), value);
    if (value != nullptr) {
        if (SlotEnder* ender = enderOf(static_cast<DWORD>(slot))) {
            const DWORD trigger = ender->trigger.load(std::memory_order_acquire);
            if (FlsGetValue(trigger) == nullptr) {
                FlsSetValue(trigger, &armed);
            }
        }
    }
}

void* Win32Kernel::getSlot(int slot) {
    return TlsGetValue(static_cast<DWORD>(slot));
}

} // namespace quorin::platform::win32
