#pragma once

#include "quorin/Export.h"
#include "quorin/graphics3d/Material.h"
#include "quorin/object/Object.h"

namespace quorin::graphics3d {

// The material in force. Setting the same material again sends nothing.
class QUORIN_EXPORT MaterialStack : public object::Object {
    QUORIN_CLASS_PATH(object::Object, "MaterialStack")

public:
    // Applies `newMaterial` when it is not the current one; the outgoing one gets no call.
    // Null forgets the current material.
    void set(Material* newMaterial) {
        if (newMaterial != material) {
            material = newMaterial;
            if (newMaterial != nullptr) {
                newMaterial->apply();
            }
        }
    }
    // Forgets the current material, so the next set applies whatever it is given.
    void reset() noexcept { material = nullptr; }
    // The material applied last; null after reset().
    Material* get() const noexcept { return material; }

private:
    Material* material = nullptr;
};

} // namespace quorin::graphics3d
