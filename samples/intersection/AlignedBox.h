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
    // The exact answer when some cube face rounds onto a face plane of the box.
    bool intersectsOnPlane(const Cube& cube) const noexcept;
};

// Each comparison is a float against the sum or difference of two floats, and rounding to
// nearest is monotone and keeps every float as it is: a cube face that rounds beyond a face of
// the box lies beyond it exactly, one that rounds inside lies inside. Only a face that rounds
// onto the plane of the box's face needs more, and there the rounding error of that one
// addition, which two-sum gives exactly, has the sign of the exact margin. So the test is six
// float differences, the signs of the smaller one per axis, and a branch that is nearly never
// taken, inline where it is called.
//
// It reads the solids in the pieces `place` writes (Place.h): the cube whole, the box as its
// first 16 bytes and its last 8, so a test right after a placement takes every value from
// the store that wrote it.
inline bool AlignedBox::intersects(const Cube& cube) const noexcept {
    using namespace simd;
    const Float4 p = loadPadded(&cube.centre.x); // lane 3: the half size
    const Float4 e = pick<3, 3, 3, 3>(p);
    Float4 lower = loadPadded(&minimum.x); // lane 3: maximum.x
    keepInRegister(lower);
    const Float4 upper = pick<3, 4, 5, 5>(lower, load2(&maximum.y));
    // Strict: p[i] − e > M[i], or p[i] + e < m[i]. The difference of two floats has the sign of
    // its exact value (it is 0 only for equal floats, subnormals included), so each axis needs
    // only the smaller of its two differences: negative when the cube lies beyond a face, zero
    // when it rounds onto one. The sign bits are the answer unless a difference is zero
    // (which may be -0, of equal floats): those cubes take the exact path.
    const Float4 margin = min(upper - (p - e), (p + e) - lower);
    if (anyOf3(margin == splat(0.0f))) [[unlikely]] {
        return intersectsOnPlane(cube);
    }
    return !anySignOf3(margin);
}

} // namespace quorin::intersection
