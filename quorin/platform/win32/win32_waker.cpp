#include "quorin/platform/win32/Win32.h"
#include "quorin/platform/win32/Win32Kernel.h"

#include <atomic>

namespace quorin::platform {

// A manual-reset event with a flag beside it, so that raising an already raised waker makes no
// system call and clearing can tell whether it was raised.
struct NativeWaker {
    HANDLE event = nullptr;
    std::atomic<bool> raised{false};
};

} // namespace quorin::platform

namespace quorin::platform::win32 {

NativeWaker* Win32Kernel::createWaker() {
    const HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (event == nullptr) {
        return nullptr;
    }
    auto* waker = new NativeWaker;
    waker->event = event;
    return waker;
}

void Win32Kernel::raiseWaker(NativeWaker* waker) {
    if (!waker->raised.exchange(true, std::memory_order_acq_rel)) {
        SetEvent(waker->event);
    }
}

bool Win32Kernel::clearWaker(NativeWaker* waker) {
    // The event goes down before the flag: a raise in between finds the flag up and leaves the
    // event alone, and this clear then answers that raise as its own. The other order could
    // leave the flag up over a lowered event, and every later raise would be lost.
    ResetEvent(waker->event);
    return waker->raised.exchange(false, std::memory_order_acq_rel);
}

void Win32Kernel::waitWaker(NativeWaker* waker, int descriptor) {
    if (descriptor == -1) {
        WaitForSingleObject(waker->event, INFINITE);
        return;
    }
    // A descriptor here is the value of a waitable handle (what wakerDescriptor answers). The
    // thread's window messages end the wait too, so a window system can watch its queue this
    // way; input already queued, seen or not, ends it at once.
    const HANDLE watched[2] = {waker->event,
                               reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(descriptor))};
    if (MsgWaitForMultipleObjectsEx(2, watched, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE) ==
        WAIT_FAILED) {
        // Not a handle after all: the waker and the messages still end the wait.
        MsgWaitForMultipleObjectsEx(1, watched, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

int Win32Kernel::wakerDescriptor(NativeWaker* waker) {
    // Handles carry 32 significant bits, so the event's handle survives the narrowing.
    return static_cast<int>(reinterpret_cast<std::intptr_t>(waker->event));
}

void Win32Kernel::destroyWaker(NativeWaker* waker) {
    if (waker != nullptr) {
        CloseHandle(waker->event);
        delete waker;
    }
}

} // namespace quorin::platform::win32
