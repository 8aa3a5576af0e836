#pragma once

#include "quorin/graphics3d/Context.h"
#include "quorin/graphics3d/Mode.h"
#include "quorin/object/Object.h"
#include "samples/intersection/Camera.h"
#include "samples/intersection/ColourMaterial.h"
#include "samples/intersection/DirectionalLight.h"
#include "samples/intersection/RandomObjects.h"

namespace quorin::intersection {

// The scene's materials, one per solid, process-wide: created before main() with every field
// 0, given their colours by the first Scene, destroyed after main() returns.
ColourMaterial& cubeMaterial() noexcept;
ColourMaterial& alignedBoxMaterial() noexcept;
ColourMaterial& boxMaterial() noexcept;

// The 3D scene of one OpenGL view: its render mode, camera and light, and the draw of the
// three solids under them.
//
// Lives on the thread that draws: make it, draw it and release it there, with the view's
// OpenGL context current. Releasing it takes its mode and light off that context's stacks
// (the light's OpenGL light is switched off).
class Scene : public object::Object {
    QUORIN_CLASS_PATH(object::Object, "Scene")

public:
    // Builds the scene's resources on `context`, which must be current: the render mode (depth
    // test GL_LESS with depth writes, every stencil bit writable), the camera (near 10, far 2000,
    // loaded once here), the light bound to slot 0, and the colours of the three materials. The
    // light is sent while the model-view matrix is the identity, so it shines from (0.1, 0.2, 1.0)
    // in eye coordinates, from behind the viewer's right shoulder, however the scene is turned.
    explicit Scene(graphics3d::Context& context);
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // One frame of the scene: clears the frame buffer, loads the camera and `sceneMatrix` (the
    // model-view matrix, row by row), draws the cube, aligned box and box of `objects` in their
    // materials, and reports the intersecting pairs to the objects' label.
    //
    // The interface is not drawn here. The view's render goes on with the interface root: it
    // delivers the root's queued messages, then draws the root over the scene. That pass
    // resets the stacks and switches lighting and depth testing off for itself; the next draw
    // states them again.
    void draw(const float sceneMatrix[16], RandomObjects& objects);

    graphics3d::Mode& getMode() noexcept { return mode; }
    Camera& getCamera() noexcept { return camera; }
    DirectionalLight& getLight() noexcept { return light; }

private:
    graphics3d::Context& context;
    graphics3d::Mode mode;
    Camera camera;
    DirectionalLight light;
};

} // namespace quorin::intersection
