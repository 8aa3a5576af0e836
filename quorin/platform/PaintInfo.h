#pragma once

#include "quorin/Export.h"
#include "quorin/platform/WindowRect.h"

namespace quorin::platform {

struct NativeWindow;

// Filled by Display::beginPaint: what is to be painted.
struct QUORIN_EXPORT PaintInfo {
    // The drawable to paint into (the window itself).
    NativeWindow* drawable = nullptr;
    // The background still needs erasing: the erase message answered 0.
    bool erase = false;
    // The bounding box of the update region, in client coordinates.
    WindowRect update;
};

} // namespace quorin::platform
