#pragma once

#include "quorin/Export.h"
#include "quorin/object/Object.h"

#include "quorin/graphics3d/GL.h"

namespace quorin::graphics3d {

// The matrix mode last selected through the cache. Code that changes the mode behind its back
// restores the mode before it returns.
class QUORIN_EXPORT MatrixStack : public object::Object {
    QUORIN_CLASS_PATH(object::Object, "MatrixStack")

public:
    // Selects the OpenGL matrix mode, sending it only when it changes.
    void setMode(GLenum newMode) {
        if (newMode != mode) {
            mode = newMode;
            glMatrixMode(newMode);
        }
    }
    // 0 until the first selection.
    GLenum getMode() const noexcept { return mode; }

private:
    GLenum mode = 0;
};

} // namespace quorin::graphics3d
