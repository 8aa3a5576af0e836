/*
 * The light stack holds plain pointers, so a dying light is taken off the current context's stack
 * here.
 */
#include "quorin/graphics3d/Light.h"

#include "quorin/graphics3d/Context.h"

namespace quorin::graphics3d {

Light::~Light() {
    Context* context = Context::currentOrNull();
    if (context != nullptr && context->hasFixedFunction()) {
        context->getLightStack().remove(this);
    }
}

} // namespace quorin::graphics3d
