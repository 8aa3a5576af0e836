#include "quorin/platform/win32/Win32.h"
#include "quorin/platform/win32/Win32Kernel.h"

namespace quorin::platform::win32 {

void Win32Kernel::sleep(std::uint32_t milliseconds) {
    Sleep(milliseconds);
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
