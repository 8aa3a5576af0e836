#pragma once

// Private to the freetype library (not installed).

#include "quorin/types/String.h"

namespace quorin::freetype {

// The file of the system's best match for a fontconfig pattern, from a configuration loaded for
// this call alone; empty when there is none or the system has no fontconfig.
types::String systemFontPath(const char* pattern);

} // namespace quorin::freetype
