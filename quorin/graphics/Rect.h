#pragma once

#include "quorin/Export.h"
#include "quorin/graphics/Point.h"

namespace quorin::graphics {

// An axis-aligned rectangle: (x, y) is its top-left corner. A plain value like Point.
struct QUORIN_EXPORT Rect {
    // The top left corner and the size.
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    // Moves the origin by -p and keeps the size.
    Rect operator-(Point p) const { return Rect{x - p.x, y - p.y, width, height}; }

    // Equal when all four values are.
    friend bool operator==(const Rect&, const Rect&) = default;
};

} // namespace quorin::graphics
