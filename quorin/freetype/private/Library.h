#pragma once

// Private to the freetype library (not installed): it speaks FreeType's own types.

#include "quorin/system/Mutex.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace quorin::freetype {

// The process's one FreeType library (null when it could not be initialised) and the font
// lock, held around every sequence of FreeType calls.
FT_Library libraryHandle() noexcept;
system::Mutex& fontLock() noexcept;

} // namespace quorin::freetype
