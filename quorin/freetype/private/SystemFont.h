#pragma once

// Private to the freetype library (not installed).

#include "quorin/types/String.h"

namespace quorin::freetype {

// The file of the system's best match for a fontconfig pattern, from a configuration loaded for
// this call alone; empty when there is none or the system has no fontconfig.
types::String systemFontPath(const char* pattern);

// The file of the system's preferred font that has a glyph for `code` (fontconfig's sorted
// match for a pattern whose character set holds it), or empty when no installed font has one,
// or the system has no fontconfig.
types::String systemFontFor(char32_t code);

} // namespace quorin::freetype
