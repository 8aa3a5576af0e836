#pragma once

#include "quorin/Export.h"

namespace quorin::gui3d {

// One character of a font map: where its bitmap lies in the atlas texture and how it sits on a
// line. Nine floats, no object header.
struct QUORIN_EXPORT Glyph {
    // Texture coordinates of the bitmap's corners, in the power-of-two texture.
    float s0 = 0.0f;
    float t0 = 0.0f;
    float s1 = 0.0f;
    float t1 = 0.0f;
    // Pen advance after the glyph, in pixels.
    float advance = 0.0f;
    // From the baseline up to the bitmap's top edge.
    float top = 0.0f;
    // From the pen to the bitmap's left edge.
    float left = 0.0f;
    float width = 0.0f;
    // From the baseline down to the bitmap's bottom edge (height - top).
    float bottom = 0.0f;
};

} // namespace quorin::gui3d
