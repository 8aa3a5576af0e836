#pragma once

#include "quorin/graphics3d/Light.h"
#include "samples/intersection/Vector.h"

namespace quorin::intersection {

// A light infinitely far away, shining along one direction. Applied through LightStack::set.
class DirectionalLight : public graphics3d::Light {
    QUORIN_CLASS_PATH(graphics3d::Light, "DirectionalLight")

public:
    DirectionalLight() = default;

    // Sends the light into GL_LIGHT0 + index. OpenGL turns the direction by the model-view
    // matrix in force now and keeps the result, so the matrix at this call fixes where the
    // light comes from.
    void apply(int index) override;

    // Red, green, blue, alpha each.
    float ambient[4] = {0.1f, 0.1f, 0.1f, 0.0f};
    float diffuse[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    float specular[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    // Towards the light; need not be of unit length.
    Vector direction;
};

} // namespace quorin::intersection
