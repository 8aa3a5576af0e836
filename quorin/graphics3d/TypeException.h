#pragma once

#include "quorin/graphics3d/Graphics3dException.h"

namespace quorin::graphics3d {

// A pixel-format code that textures do not take; thrown before any OpenGL state changes.
QUORIN_EXCEPTION(TypeException, Graphics3dException);

} // namespace quorin::graphics3d
