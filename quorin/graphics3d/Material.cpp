/*
 * Clears the material stack's plain pointer when the material in force dies; a new material at the
 * same address would otherwise be skipped as already set.
 */
#include "quorin/graphics3d/Material.h"

#include "quorin/graphics3d/Context.h"

namespace quorin::graphics3d {

Material::~Material() {
    Context* context = Context::currentOrNull();
    if (context != nullptr && context->hasFixedFunction() &&
        context->getMaterialStack().get() == this) {
        context->getMaterialStack().reset();
    }
}

void Material::apply() {}

bool Material::supports(int) const {
    return false;
}

} // namespace quorin::graphics3d
