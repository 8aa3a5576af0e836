#pragma once

#include "samples/intersection/Cube.h"
#include "samples/intersection/Simd.h"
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

private:
    // The cube's faces, rounded, beside the box's: lanes 0 to 2 are the world axes x, y, z.
    struct Edges {
        simd::Float4 low, high;    // the cube's centre − and + its half size
        simd::Float4 lower, upper; // the box's minimum and maximum
    };
    Edges edgesOf(const Cube& cube) const noexcept;
    // Whether a cube face that rounds onto a face plane of the box lies beyond it exactly.
    bool apartOnPlane(const Cube& cube) const noexcept;
};

// Each comparison is a float against the sum or difference of two floats, and rounding to
// nearest is monotone and keeps every float as it is: a cube face that rounds beyond a face of
// the box lies beyond it exactly, one that rounds inside lies inside. Only a face that rounds
// onto the plane of the box's face needs more, and there the rounding error of that one
// addition, which two-sum gives exactly, has the sign of the exact margin. So the test is six
// float differences, the signs of the smaller one per axis, and a branch that is nearly never
// taken, inline where it is called.
inline AlignedBox::Edges AlignedBox::edgesOf(const Cube& cube) const noexcept {
    using namespace simd;
    const Float4 p = loadPadded(&cube.centre.x); // lane 3: the half size
    const Float4 e = splat(cube.halfSize);
    // Lane 3 of `lower` is maximum.x and of `upper` minimum.z; no decision reads it.
    return Edges{p - e, p + e, loadPadded(&minimum.x), pick<1, 2, 3, 0>(loadPadded(&minimum.z))};
}

inline bool AlignedBox::intersects(const Cube& cube) const noexcept {
    using namespace simd;
    const Edges edges = edgesOf(cube);
    // Strict: p[i] − e > M[i], or p[i] + e < m[i]. The difference of two floats has the sign of
    // its exact value (it is 0 only for equal floats, subnormals included), so each axis needs
    // only the smaller of its two differences: negative when the cube lies beyond a face, zero
    // when it rounds onto one. Adding 0 turns the one -0 a difference can give ((-0) − (+0), of
    // equal floats) into +0. The sign bits are then the answer: one comparison where comparing
    // both ways took four.
    const Float4 margin = min(edges.upper - edges.low, edges.high - edges.lower) + splat(0.0f);
    const bool separated = anySignOf3(margin);
    const bool onPlane = anyOf3(margin == splat(0.0f));
    if (!separated & onPlane) [[unlikely]] {
        return !apartOnPlane(cube);
    }
    return !separated;
}

} // namespace quorin::intersection
