#pragma once

#include "quorin/Export.h"
#include "quorin/graphics3d/Extensions.h"
#include "quorin/graphics3d/Texture.h"
#include "quorin/object/Object.h"

#include "quorin/graphics3d/GL.h"

namespace quorin::graphics3d {

// The texture bound on each of eight texture units, and the target last recorded for each. The
// framework binds through unit 0 only; the other units are only ever cleared.
class QUORIN_EXPORT TextureStack : public object::Object {
    QUORIN_CLASS_PATH(object::Object, "TextureStack")

public:
    // Texture units of a context.
    static constexpr int Units = 8;

    // Binds `texture` on unit 0 unless it is bound there already. When its target is not the
    // unit's recorded one and the recorded target is enabled, the enable moves to the new
    // target; enabling a target otherwise is the caller's business. Null binds no texture on
    // the recorded target.
    void bind(Texture* texture) {
        if (units[0].texture == texture) {
            return;
        }
        units[0].texture = texture;
        Extensions::shared<PFNGLACTIVETEXTUREARBPROC>(Extensions::Entry::glActiveTextureARB)(
            GL_TEXTURE0_ARB);
        if (texture == nullptr) {
            glBindTexture(units[0].target, 0);
            return;
        }
        const GLenum target = texture->getTarget();
        if (target != units[0].target) {
            if (glIsEnabled(units[0].target)) {
                glDisable(units[0].target);
                glEnable(target);
            }
            units[0].target = target;
        }
        glBindTexture(target, texture->getTextureName());
    }

    // Empties every unit that holds `texture`. No OpenGL call: the texture is going away.
    void remove(const Texture* texture) noexcept {
        for (Unit& unit : units) {
            if (unit.texture == texture) {
                unit.texture = nullptr;
            }
        }
    }

    // Forgets what unit 0 holds, for code that bound a texture directly: the next bind binds
    // whatever it is given.
    void reset() noexcept { units[0].texture = nullptr; }

    // The texture bound on `unit`; null when none.
    Texture* get(int unit) const noexcept {
        return unit >= 0 && unit < Units ? units[unit].texture : nullptr;
    }
    // The target `unit`'s texture is bound to.
    GLenum getTarget(int unit) const noexcept {
        return unit >= 0 && unit < Units ? units[unit].target : 0;
    }

private:
    struct Unit {
        Texture* texture = nullptr;
        GLenum target = GL_TEXTURE_2D;
    };
    Unit units[Units];
};

} // namespace quorin::graphics3d
