#pragma once

#include "quorin/Export.h"
#include "quorin/graphics3d/Light.h"
#include "quorin/object/Object.h"

#include "quorin/graphics3d/GL.h"

namespace quorin::graphics3d {

// The lights bound to OpenGL lights GL_LIGHT0 to GL_LIGHT7. A slot that holds a light means that
// its OpenGL light is enabled.
class QUORIN_EXPORT LightStack : public object::Object {
    QUORIN_CLASS_PATH(object::Object, "LightStack")

public:
    // Light slots of a context.
    static constexpr int Slots = 8;

    // Binds `light` to slot `index` when it is not bound there already: enables the OpenGL light
    // if the slot was empty, then applies the light into it. Null empties the slot and disables
    // its light. Indices outside 0 to 7 are ignored.
    void set(int index, Light* light) {
        if (index < 0 || index >= Slots || slots[index] == light) {
            return;
        }
        Light* old = slots[index];
        slots[index] = light;
        const GLenum glLight = static_cast<GLenum>(GL_LIGHT0 + index);
        if (light == nullptr) {
            glDisable(glLight);
            return;
        }
        if (old == nullptr) {
            glEnable(glLight);
        }
        light->apply(index);
    }

    // Empties every slot that holds `light` and disables its OpenGL light.
    void remove(const Light* light) {
        for (int index = 0; index < Slots; ++index) {
            if (slots[index] == light && light != nullptr) {
                slots[index] = nullptr;
                glDisable(static_cast<GLenum>(GL_LIGHT0 + index));
            }
        }
    }

    // The light in slot `index`; null when the slot is empty.
    Light* get(int index) const noexcept {
        return index >= 0 && index < Slots ? slots[index] : nullptr;
    }

private:
    Light* slots[Slots] = {};
};

} // namespace quorin::graphics3d
