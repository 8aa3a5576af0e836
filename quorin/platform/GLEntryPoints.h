#pragma once

#include "quorin/Export.h"

#include <string>

namespace quorin::platform {

// The extension entry points the rendering backends know, with the extension that brings each.
// A window system's loader may answer an address for a name its context does not provide (GLX
// answers one for any name at all), so a backend hands out an extension's functions only while
// the current context advertises that extension.
//
// The extension that brings the function `name`, or null when none of the known ones does.
QUORIN_EXPORT const char* extensionOf(const char* name);
// The name ends in a vendor's suffix (ARB, EXT, NV, ...): the function of some extension.
QUORIN_EXPORT bool hasVendorSuffix(const char* name);
// `word` is one of the space-separated words of `list` (an extension string).
QUORIN_EXPORT bool hasWord(const std::string& list, const char* word);

} // namespace quorin::platform
