/*
 * Drops a dying shader from the current context's stack without calling its pure virtual unapply.
 */
#include "quorin/graphics3d/ShaderStack.h"

#include "quorin/graphics3d/Context.h"

namespace quorin::graphics3d {

ShaderStack::Shader::~Shader() {
    Context* context = Context::currentOrNull();
    if (context != nullptr) {
        context->getShaderStack().forget(this);
    }
}

} // namespace quorin::graphics3d
