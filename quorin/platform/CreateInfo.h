#pragma once

#include "quorin/Export.h"

#include <cstdint>

namespace quorin::platform {

struct NativeWindow;

// The message::Create record: what createWindow was given. `parameter` comes first, as
// procedures read it.
struct QUORIN_EXPORT CreateInfo {
    // The creation parameter, the parent, the class and title, the style bits and the frame.
    void* parameter = nullptr;
    NativeWindow* parent = nullptr;
    const char* className = nullptr;
    const char* title = nullptr;
    std::uint32_t style = 0;
    std::uint32_t extendedStyle = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

} // namespace quorin::platform
