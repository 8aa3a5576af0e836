#pragma once

namespace quorin::graphics {

// A position in a 2D coordinate space. A plain value: no object header, no reference count.
struct Point {
    // The coordinates.
    float x = 0.0f;
    float y = 0.0f;

    // Equal when both coordinates are.
    friend bool operator==(const Point&, const Point&) = default;
};

} // namespace quorin::graphics
