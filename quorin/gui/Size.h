#pragma once

#include "quorin/Export.h"

namespace quorin::gui {

// A width and a height, as floats; a plain value with no object header.
struct QUORIN_EXPORT Size {
    // The sides.
    float width = 0.0f;
    float height = 0.0f;

    // Equal when both sides are.
    friend bool operator==(const Size&, const Size&) = default;
};

} // namespace quorin::gui
