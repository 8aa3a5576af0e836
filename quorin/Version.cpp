#include "quorin/Version.h"

namespace quorin {

// Compiled into the library: the version it was built as, whatever headers a program used.
const char* version() noexcept {
    return QUORIN_VERSION_STRING;
}

int versionNumber() noexcept {
    return QUORIN_VERSION;
}

} // namespace quorin
