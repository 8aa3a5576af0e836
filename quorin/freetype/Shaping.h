#pragma once

#include <cstdint>

namespace quorin::freetype {

// How a line of text becomes glyphs. Automatic: runs of scripts that need it (combining marks,
// Arabic, Hebrew and other right-to-left or joining scripts, the Indic scripts) are shaped with
// HarfBuzz; other text takes one glyph per character at its own advance, as the atlas records
// give it (no kerning, so a Latin line looks as it always has). Always: every run is shaped,
// with the font's kerning and ligatures. Never: one glyph per character, in logical order.
enum class Shaping : std::int32_t {
    // Only the runs that need it are shaped.
    Automatic = 0,
    // Every run is shaped.
    Always = 1,
    // One glyph per character, in logical order.
    Never = 2,
};

} // namespace quorin::freetype
