#pragma once

#include "quorin/Export.h"

namespace quorin::gui3d {

// A colour of the interface: red, green, blue and alpha, each 0 to 1. A plain value with no
// object header. Only red, green and blue reach OpenGL; alpha is carried along.
struct QUORIN_EXPORT Color {
    // The channels.
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 0.0f;

    // Equal when all four channels are.
    friend bool operator==(const Color&, const Color&) = default;
};

} // namespace quorin::gui3d
