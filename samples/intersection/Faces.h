#pragma once

#include "samples/intersection/AlignedBox.h"
#include "samples/intersection/Box.h"
#include "samples/intersection/Cube.h"
#include "samples/intersection/Vector.h"

#include <array>

namespace quorin::intersection {

// One face of a drawn solid: the normal handed to OpenGL before its corners, and the corners
// counter-clockwise seen from outside.
struct Face {
    Vector normal;
    Vector corners[4];
};

// The six faces of a solid in the order they are drawn. Kept apart from the drawing so the
// geometry can be checked without a display; the arrays live on the stack, nothing allocates.
using Faces = std::array<Face, 6>;

// Normals are the unit axes.
Faces facesOf(const Cube& cube) noexcept;
Faces facesOf(const AlignedBox& box) noexcept;
// Normals are cross products of the half-axes scaled to unit length; a zero cross product (a
// flat box) is passed on as it is, since it has no direction to scale.
Faces facesOf(const Box& box) noexcept;

} // namespace quorin::intersection
