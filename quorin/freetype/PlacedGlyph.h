#pragma once

#include "quorin/Export.h"
#include "quorin/freetype/FontGlyph.h"

#include <cstdint>

namespace quorin::freetype {

// One glyph of a laid-out line, in visual order, left to right: which page of its font's atlas
// holds it (0 is the atlas of the codes 0 to 255), its record there, and where its origin lies
// relative to the line's start on the baseline (x to the right, y upward, in pixels).
struct QUORIN_EXPORT PlacedGlyph {
    // The atlas page and the glyph's cell, size, advance and bearings on it.
    std::int32_t page = 0;
    FontGlyph glyph;
    // The glyph's origin: the pen position plus the shaper's offsets.
    float x = 0.0f;
    float y = 0.0f;
    // Byte offset in the text of the first character the glyph stands for.
    std::uint32_t cluster = 0;
};

} // namespace quorin::freetype
