/*
 * Turns a solid into six quads whose corner order and normal agree. The two axis-aligned solids
 * share one table, filled from their lowest and highest corners. The free box instead reaches its
 * corners by signed sums of its half-axes and takes its normals from their cross products.
 */
#include "samples/intersection/Faces.h"

#include <cmath>

namespace quorin::intersection {

namespace {

// The faces of the axis-aligned solid from (x0, y0, z0) to (x1, y1, z1).
Faces alignedFaces(float x0, float y0, float z0, float x1, float y1, float z1) noexcept {
    // Needs x0 ≤ x1, and likewise for y and z: with one pair swapped, the corners would run
    // clockwise seen from outside.
    return Faces{{
        {{-1, 0, 0}, {{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}}},
        {{1, 0, 0}, {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}},
        {{0, -1, 0}, {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}},
        {{0, 1, 0}, {{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}}},
        {{0, 0, -1}, {{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}}},
        {{0, 0, 1}, {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}},
    }};
}

Vector cross(const Vector& a, const Vector& b) noexcept {
    return Vector{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vector unit(const Vector& v) noexcept {
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    // The negated comparison also catches NaN, and a vector so short that its squares underflow to
    // zero comes back unscaled too.
    if (!(squared > 0.0f)) {
        return v;
    }
    const float scale = 1.0f / std::sqrt(squared);
    return Vector{v.x * scale, v.y * scale, v.z * scale};
}

} // namespace

Faces facesOf(const Cube& cube) noexcept {
    const Vector& c = cube.centre;
    const float e = cube.halfSize;
    return alignedFaces(c.x - e, c.y - e, c.z - e, c.x + e, c.y + e, c.z + e);
}

Faces facesOf(const AlignedBox& box) noexcept {
    const Vector& a = box.minimum;
    const Vector& b = box.maximum;
    return alignedFaces(a.x, a.y, a.z, b.x, b.y, b.z);
}

Faces facesOf(const Box& box) noexcept {
    const Vector& c = box.centre;
    const Vector& u0 = box.halfAxes[0];
    const Vector& u1 = box.halfAxes[1];
    const Vector& u2 = box.halfAxes[2];
    // The corner c + s0·u0 + s1·u1 + s2·u2 for signs of ±1.
    auto corner = [&](float s0, float s1, float s2) {
        return Vector{c.x + s0 * u0.x + s1 * u1.x + s2 * u2.x,
                      c.y + s0 * u0.y + s1 * u1.y + s2 * u2.y,
                      c.z + s0 * u0.z + s1 * u1.z + s2 * u2.z};
    };
    constexpr float m = -1.0f;
    constexpr float p = 1.0f;
    // Each normal is the cross product of the face's first two edges: the first face runs along
    // +u1, then +u0, and has u1 × u0. That points outwards, to the -u2 side, as long as the
    // half-axes are right-handed, (u0 × u1)·u2 > 0.
    return Faces{{
        {unit(cross(u1, u0)), {corner(m, m, m), corner(m, p, m), corner(p, p, m), corner(p, m, m)}},
        {unit(cross(u2, u1)), {corner(m, m, m), corner(m, m, p), corner(m, p, p), corner(m, p, m)}},
        {unit(cross(u0, u2)), {corner(m, m, m), corner(p, m, m), corner(p, m, p), corner(m, m, p)}},
        {unit(cross(u1, u2)), {corner(p, p, p), corner(p, m, p), corner(p, m, m), corner(p, p, m)}},
        {unit(cross(u2, u0)), {corner(p, p, p), corner(p, p, m), corner(m, p, m), corner(m, p, p)}},
        {unit(cross(u0, u1)), {corner(p, p, p), corner(m, p, p), corner(m, m, p), corner(p, m, p)}},
    }};
}

} // namespace quorin::intersection
