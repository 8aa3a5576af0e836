/*
 * Turns a mode's fields into OpenGL calls, made when ModeStack::set has recorded the mode as
 * current. Applying needs a current context, because it also writes the stencil comparison into
 * that context's mode stack. Unapplying sends nothing.
 */
#include "quorin/graphics3d/Mode.h"

#include "quorin/graphics3d/Context.h"
#include "quorin/graphics3d/Extensions.h"

#include "quorin/graphics3d/GL.h"

namespace quorin::graphics3d {

Mode::~Mode() {
    Context* context = Context::currentOrNull();
    if (context != nullptr && context->hasFixedFunction()) {
        // Not reset(), which would call unapply: from this destructor that no longer reaches a
        // subclass's override.
        context->getModeStack().forget(this);
    }
}

void Mode::apply() {
    glColorMask(colorWrite[0], colorWrite[1], colorWrite[2], colorWrite[3]);

    if (depthFunction == Off) {
        glDisable(GL_DEPTH_TEST);
    } else {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(depthFunction);
    }
    // OpenGL writes no depth while the depth test is off, whatever this mask says.
    glDepthMask(depthWrite ? GL_TRUE : GL_FALSE);
    glDepthRange(static_cast<GLdouble>(depthNear), static_cast<GLdouble>(depthFar));

    if (stencilFunction == Off) {
        glDisable(GL_STENCIL_TEST);
    } else {
        glEnable(GL_STENCIL_TEST);
        // The mask is ANDed with both the reference and the stored value: reference 5 under mask 3
        // compares as 1.
        glStencilFunc(stencilFunction, stencilReference, stencilCompareMask);
    }
    // The write mask and the operations hold whether or not the test is on.
    glStencilMask(stencilWriteMask);
    glStencilOp(stencilFail, stencilDepthFail, stencilPass);
    ModeStack& stack = Context::current()->getModeStack();
    stack.setStencilFunction(static_cast<std::int32_t>(stencilFunction));
    stack.setStencilReference(stencilReference);
    stack.setStencilMask(static_cast<std::int32_t>(stencilCompareMask));

    // Only the exact pair (ONE, ZERO) means "no blending"; (ZERO, ZERO) blends to black.
    if (blendSource == GL_ONE && blendDestination == GL_ZERO) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(blendSource, blendDestination);
    }
    // Null until a table is published, or when that table lacks the entry; the blend equation then
    // stays as it was.
    if (auto blendEquationEXT =
            Extensions::shared<PFNGLBLENDEQUATIONEXTPROC>(Extensions::Entry::glBlendEquationEXT)) {
        blendEquationEXT(blendEquation);
    }
    if (auto blendColorEXT =
            Extensions::shared<PFNGLBLENDCOLOREXTPROC>(Extensions::Entry::glBlendColorEXT)) {
        blendColorEXT(blendColor[0], blendColor[1], blendColor[2], blendColor[3]);
    }

    if (alphaFunction == Off) {
        glDisable(GL_ALPHA_TEST);
    } else {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(alphaFunction, alphaReference);
    }
}

void Mode::unapply() {}

} // namespace quorin::graphics3d
