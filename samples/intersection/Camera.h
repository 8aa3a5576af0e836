#pragma once

#include "quorin/graphics/Rect.h"
#include "quorin/graphics3d/Resource.h"

namespace quorin::intersection {

// A perspective camera: a frustum from the near to the far plane through a window of the near
// plane, followed by a free 4 × 4 transform. It is not applied through a stack: the scene loads
// it on every frame.
class Camera : public graphics3d::Resource {
    QUORIN_CLASS_PATH(graphics3d::Resource, "Camera")

public:
    Camera() = default;

    // Loads the projection into OpenGL's projection matrix. The matrix mode is changed behind
    // the matrix-mode cache and put back as it was, so the cache stays right.
    virtual void apply();

    // The projection that apply() loads, row by row: transform · frustum.
    void projection(float out[16]) const noexcept;

    float near = 10.0f;
    float far = 100.0f;
    // The part of the near plane the view shows, in eye coordinates: left edge x, right edge
    // x + width, bottom y, top y + height (y grows upwards here, unlike on the screen).
    graphics::Rect window{-10.0f, -10.0f, 20.0f, 20.0f};
    // Row by row.
    float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

} // namespace quorin::intersection
