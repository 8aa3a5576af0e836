#pragma once

namespace quorin::intersection {

// A point or direction in world units. A plain value: no object header, no reference count.
struct Vector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    // Component i: 0 is x, 1 is y, 2 is z.
    float operator[](int i) const noexcept { return i == 0 ? x : (i == 1 ? y : z); }

    friend bool operator==(const Vector&, const Vector&) = default;
};

} // namespace quorin::intersection
