#pragma once

#include "quorin/object/Exception.h"

namespace quorin::freetype {

using object::Exception;

// The font subsystem's errors. Each carries its own class name as its message.
//
// FreetypeException: FreeType could not open a face (or could not be initialised at all).
QUORIN_EXCEPTION(FreetypeException, Exception);
// The catalogue holds no font at all, so nothing can be matched.
QUORIN_EXCEPTION(NoMatchException, FreetypeException);
// The matched file opened but gave no font.
QUORIN_EXCEPTION(FormatException, FreetypeException);

} // namespace quorin::freetype
