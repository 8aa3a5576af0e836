#pragma once

#include "quorin/Export.h"
#include "quorin/container/Chainable.h"
#include "quorin/graphics3d/Extensions.h"
#include "quorin/graphics3d/FrameBuffer.h"
#include "quorin/graphics3d/LightStack.h"
#include "quorin/graphics3d/MaterialStack.h"
#include "quorin/graphics3d/MatrixStack.h"
#include "quorin/graphics3d/ModeStack.h"
#include "quorin/graphics3d/ShaderStack.h"
#include "quorin/graphics3d/TextureStack.h"
#include "quorin/object/Object.h"
#include "quorin/platform/NativeMessage.h"
#include "quorin/platform/Rendering.h"

namespace quorin::graphics3d {

// The framework's record of one OpenGL rendering context: its extension table, the size of the
// window it draws into, and the caches (stacks) of the state the framework changes often, so a
// material, light, mode, texture binding or matrix mode reaches OpenGL only when it changes.
//
// A process-wide registry finds the record of a rendering context; each thread remembers the
// record it last looked up or made current. Stack operations act on the calling thread's record
// and take no lock. Records live until the process ends.
class QUORIN_EXPORT Context : public object::Object, public container::Chainable<Context> {
    QUORIN_CLASS_PATH(object::Object, "Context")

public:
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    ~Context() override;

    // The calling thread's record; looked up when the thread has none yet. The record is not
    // checked against the OpenGL context that is current now.
    static Context* current();
    // The record of the OpenGL context current on the calling thread, made on first use, and
    // made the thread's record. Throws Graphics3dException when no OpenGL context is current or
    // the context lacks an entry point the framework needs.
    static Context* lookup();
    // The calling thread's record, or null; never looks up.
    static Context* currentOrNull() noexcept;
    // For the owner of a rendering context that has just deleted it: its record stays (other
    // threads may still name it) but no longer answers for the handle, so a later context that
    // the window system gives the same handle gets a fresh record. The calling thread forgets
    // the record if it names it.
    static void forget(platform::NativeGLContext* renderingContext);

    // Makes the rendering context current on the calling thread, drawing into its window, reads
    // the window's size into the frame buffer and makes this the thread's record. False when the
    // window system refuses, or the rendering context has been forgotten.
    bool makeCurrent();

    // The context's extension table, frame buffer and state stacks. The matrix, material,
    // light, texture and mode stacks drive the fixed-function pipeline: a context without it
    // (see hasFixedFunction) refuses them with Graphics3dException rather than let them issue
    // calls that do not exist there.
    Extensions& getExtensions() noexcept { return extensions; }
    FrameBuffer& getFrameBuffer() noexcept { return frameBuffer; }
    MatrixStack& getMatrixStack() { return fixedFunctionStack(matrixStack, "MatrixStack"); }
    MaterialStack& getMaterialStack() { return fixedFunctionStack(materialStack, "MaterialStack"); }
    LightStack& getLightStack() { return fixedFunctionStack(lightStack, "LightStack"); }
    TextureStack& getTextureStack() { return fixedFunctionStack(textureStack, "TextureStack"); }
    ShaderStack& getShaderStack() noexcept { return shaderStack; }
    ModeStack& getModeStack() { return fixedFunctionStack(modeStack, "ModeStack"); }
    // Whether the context has the fixed-function pipeline: false for core, forward-compatible
    // and ES contexts, whose stacks above are refused (they never hold anything).
    bool hasFixedFunction() const noexcept { return extensions.hasFixedFunction(); }
    // The drawable, which on this platform is the window itself.
    platform::NativeWindow* getWindow() const noexcept { return window; }
    // The native rendering context whose state this record caches.
    platform::NativeGLContext* getRenderingContext() const noexcept { return renderingContext; }

private:
    // Built for the OpenGL context current on the calling thread.
    Context();

    template <typename Stack>
    Stack& fixedFunctionStack(Stack& stack, const char* name) {
        if (!hasFixedFunction()) {
            refuseFixedFunction(name);
        }
        return stack;
    }
    [[noreturn]] static void refuseFixedFunction(const char* stack);

    Extensions extensions;
    FrameBuffer frameBuffer;
    MatrixStack matrixStack;
    MaterialStack materialStack;
    LightStack lightStack;
    TextureStack textureStack;
    ShaderStack shaderStack;
    ModeStack modeStack;
    platform::NativeWindow* window;
    platform::NativeGLContext* renderingContext;
};

} // namespace quorin::graphics3d
