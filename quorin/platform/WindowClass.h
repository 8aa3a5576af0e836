#pragma once

#include "quorin/Export.h"
#include "quorin/platform/NativeMessage.h"

#include <cstdint>

namespace quorin::platform {

// A window procedure: every message of a window goes through the one installed on it. It runs
// on the thread that owns the window.
using WindowProcedure = std::intptr_t (*)(NativeWindow* window, std::uint32_t code,
                                          std::uintptr_t wParam, std::intptr_t lParam);

// What every window of a class shares. Classes are process-wide and live until the process
// ends.
struct QUORIN_EXPORT WindowClass {
    // The class name and the procedure of its windows.
    const char* name = nullptr;
    WindowProcedure procedure = nullptr;
    // style::VerticalRedraw, HorizontalRedraw, OwnDeviceContext.
    std::uint32_t style = 0;
    // Bytes of per-window storage, read and written with Display::getExtra / setExtra.
    int extraBytes = 0;
};

} // namespace quorin::platform
