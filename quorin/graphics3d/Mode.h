#pragma once

#include "quorin/Export.h"
#include "quorin/graphics3d/Resource.h"

#include "quorin/graphics3d/GL.h"

namespace quorin::graphics3d {

// A complete render mode: depth, stencil, blending, colour writes and the alpha test. Applying
// a mode states every piece of state it covers, so the result never depends on the mode before.
// Users set the fields after construction; the mode is applied through ModeStack::set.
class QUORIN_EXPORT Mode : public Resource {
    QUORIN_CLASS_PATH(Resource, "Mode")

public:
    // A comparison of this value turns its test off.
    static constexpr GLenum Off = 0xFFFFFFFFu;

    Mode() = default;
    // Takes itself off the mode stack of the calling thread's current context, without
    // unapplying.
    ~Mode() override;

    // Sends the whole mode to OpenGL.
    virtual void apply();
    // Called on the outgoing mode when another is set or the stack is reset. Does nothing here.
    virtual void unapply();

    // The depth range and test, the stencil operations and test, and the blend factors.
    float depthNear = 0.0f;
    float depthFar = 1.0f;
    GLenum depthFunction = GL_LEQUAL;
    bool depthWrite = false;
    GLenum stencilFail = GL_KEEP;
    GLenum stencilDepthFail = GL_KEEP;
    GLenum stencilPass = GL_KEEP;
    GLenum stencilFunction = Off;
    GLint stencilReference = 0;
    GLuint stencilCompareMask = 0xFFFFFFFFu;
    GLuint stencilWriteMask = 0;
    GLenum blendSource = GL_ONE;
    GLenum blendDestination = GL_ZERO;
    // Sent whenever the driver has the blend-equation extension, so it must always be valid.
    GLenum blendEquation = GL_FUNC_ADD;
    // The blend colour, the colour channels written, and the alpha test (Off: none).
    float blendColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool colorWrite[4] = {true, true, true, true};
    GLenum alphaFunction = Off;
    float alphaReference = 0.0f;
};

} // namespace quorin::graphics3d
