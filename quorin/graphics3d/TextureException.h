#pragma once

#include "quorin/graphics3d/Graphics3dException.h"

namespace quorin::graphics3d {

// OpenGL refused to make, bind, size or fill a texture, or the image had no pixel memory.
QUORIN_EXCEPTION(TextureException, Graphics3dException);

} // namespace quorin::graphics3d
