#pragma once

#include "quorin/Export.h"

namespace quorin::graphics {

// A position in a 2D coordinate space. A plain value: no object header, no reference count.
struct QUORIN_EXPORT Point {
    // The coordinates.
    float x = 0.0f;
    float y = 0.0f;

    // Equal when both coordinates are.
    friend bool operator==(const Point&, const Point&) = default;
};

} // namespace quorin::graphics
