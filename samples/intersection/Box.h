#pragma once

#include "samples/intersection/AlignedBox.h"
#include "samples/intersection/Cube.h"
#include "samples/intersection/Vector.h"

namespace quorin::intersection {

// A box of any orientation: it covers centre + a·u0 + b·u1 + c·u2 for a, b, c in [-1, 1]. The
// half-axes u0, u1, u2 are perpendicular and non-zero; each is a unit direction scaled by the
// half extent along it. The squared half-axis lengths are kept with the box so that the tests
// never need a square root.
struct Box {
    Box() = default;
    // Computes the squared lengths from the half-axes.
    Box(const Vector& centre, const Vector& u0, const Vector& u1, const Vector& u2) noexcept;

    // Both tests count solids that only touch as separated. Their answers are exact for the
    // stored floats: a separating-axis test on the world axes, the box axes and the nine
    // edge-pair axes, where an edge-pair axis of zero length (a half-axis parallel to a world
    // axis) is skipped, since it cannot separate anything.
    bool intersects(const Cube& cube) const noexcept;
    bool intersects(const AlignedBox& aligned) const noexcept;

    Vector centre;
    Vector halfAxes[3];
    float halfAxisLengthsSquared[3] = {0.0f, 0.0f, 0.0f};
};

} // namespace quorin::intersection
