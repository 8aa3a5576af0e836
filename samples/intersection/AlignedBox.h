#pragma once

#include "samples/intersection/Cube.h"
#include "samples/intersection/Vector.h"

namespace quorin::intersection {

// A box with faces parallel to the world axes, from `minimum` to `maximum` (minimum ≤ maximum
// on every axis; equal values make a flat box).
struct AlignedBox {
    Vector minimum;
    Vector maximum;

    // True when the two solids share a point: a cube whose face lies on a face plane of the box
    // still intersects it. The answer is exact for the stored floats.
    bool intersects(const Cube& cube) const noexcept;
};

} // namespace quorin::intersection
