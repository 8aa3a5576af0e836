#pragma once

#include "quorin/Export.h"

namespace quorin::platform {

// The name of the backend this process runs on ("x11", say): the row of the backend table that
// kernel(), fileSystem(), display() and rendering() answer from. The choice is made once, on
// the first use of any of them. The environment variable QUORIN_PLATFORM names the row to use;
// a name that no row has is reported once through the error sink and the usual choice holds.
QUORIN_EXPORT const char* backendName();

} // namespace quorin::platform
