#pragma once

#include "quorin/Export.h"

namespace quorin::freetype {

// The size of a line of text in a font, in pixels: the sum of its advances (after shaping) and
// the reach of its glyphs above and below the baseline.
struct QUORIN_EXPORT TextExtent {
    // The pen's travel from the line's start to its end.
    float width = 0.0f;
    // ascent + descent.
    float height = 0.0f;
    // From the baseline up to the highest glyph top, and down to the deepest glyph bottom.
    float ascent = 0.0f;
    float descent = 0.0f;
};

} // namespace quorin::freetype
