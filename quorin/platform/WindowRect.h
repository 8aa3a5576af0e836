#pragma once

#include "quorin/Export.h"

namespace quorin::platform {

// A rectangle of whole pixels, right and bottom exclusive: width = right - left.
struct QUORIN_EXPORT WindowRect {
    // The edges.
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    // The size, whether it is empty, and equality.
    int width() const noexcept { return right - left; }
    int height() const noexcept { return bottom - top; }
    bool isEmpty() const noexcept { return right <= left || bottom <= top; }
    bool operator==(const WindowRect&) const = default;
};

} // namespace quorin::platform
