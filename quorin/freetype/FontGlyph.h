#pragma once

#include "quorin/Export.h"

#include <cstdint>

namespace quorin::freetype {

// Where one character's glyph lies in its font's atlas and how it is placed on a line. A
// plain record: a font keeps 256 of them by value.
struct QUORIN_EXPORT FontGlyph {
    // Top-left corner of the glyph's cell in the atlas, in pixels; the bitmap starts there.
    std::int32_t x = 0;
    std::int32_t y = 0;
    // Size of the rendered bitmap, in pixels.
    std::int32_t width = 0;
    std::int32_t height = 0;
    // From the glyph's metrics (not from the bitmap's offsets), in pixels.
    float advanceX = 0.0f;
    float advanceY = 0.0f;
    float bearingX = 0.0f;
    float bearingY = 0.0f;
};

} // namespace quorin::freetype
