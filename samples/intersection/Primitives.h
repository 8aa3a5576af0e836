#pragma once

#include "samples/intersection/AlignedBox.h"
#include "samples/intersection/Box.h"
#include "samples/intersection/Cube.h"

namespace quorin::intersection {

// Draw one solid with the current material: one batch of six quads, each face a normal and
// four corners (see Faces.h for the geometry). They change no other state and allocate nothing.
void drawCube(const Cube& cube) noexcept;
void drawAlignedBox(const AlignedBox& box) noexcept;
void drawBox(const Box& box) noexcept;

} // namespace quorin::intersection
