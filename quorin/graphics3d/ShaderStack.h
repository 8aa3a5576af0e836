#pragma once

#include "quorin/Export.h"
#include "quorin/graphics3d/Resource.h"
#include "quorin/object/Object.h"

namespace quorin::graphics3d {

// The shader program in force. The framework ships no shader, but the interface pass resets
// this stack so a program a subclass set never leaks into it.
class QUORIN_EXPORT ShaderStack : public object::Object {
    QUORIN_CLASS_PATH(object::Object, "ShaderStack")

public:
    // What a shader resource gives the stack.
    class Shader : public Resource {
        QUORIN_CLASS_PATH(Resource, "Shader")

    public:
        // Takes itself off the shader stack of the calling thread's current context, without
        // unapplying.
        ~Shader() override;

        // Makes the shader current, and undoes that.
        virtual void apply() = 0;
        virtual void unapply() = 0;
    };

    // Unapplies the current shader, if any, and applies `newShader` when it is another one. Null
    // is reset().
    void set(Shader* newShader) {
        if (newShader == shader) {
            return;
        }
        Shader* old = shader;
        shader = newShader;
        if (old != nullptr) {
            old->unapply();
        }
        if (newShader != nullptr) {
            newShader->apply();
        }
    }
    // Unapplies the current shader, if any, and forgets it.
    void reset() {
        if (shader != nullptr) {
            shader->unapply();
            shader = nullptr;
        }
    }
    // The shader applied last; null when none is.
    Shader* get() const noexcept { return shader; }
    // Forgets the current shader without a call, for one that is being destroyed.
    void forget(const Shader* gone) noexcept {
        if (shader == gone) {
            shader = nullptr;
        }
    }

private:
    Shader* shader = nullptr;
};

} // namespace quorin::graphics3d
