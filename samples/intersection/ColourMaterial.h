#pragma once

#include "quorin/graphics3d/Material.h"

namespace quorin::intersection {

// A lit surface of plain colours, the same on front and back faces. Applied through
// MaterialStack::set, so a material set again sends nothing.
class ColourMaterial : public graphics3d::Material {
    QUORIN_CLASS_PATH(graphics3d::Material, "ColourMaterial")

public:
    ColourMaterial() = default;

    // Sends the four colours and the shininess. It also points colour tracking at ambient and
    // diffuse and makes the ambient colour current, which shows only where colour tracking is
    // switched on; the scene never switches it on, so the lit colour is the material's own.
    void apply() override;

    // Red, green, blue, alpha each.
    float ambient[4] = {0, 0, 0, 0};
    float diffuse[4] = {0, 0, 0, 0};
    float specular[4] = {0, 0, 0, 0};
    float emission[4] = {0, 0, 0, 0};
    float shininess = 0.0f;
};

} // namespace quorin::intersection
