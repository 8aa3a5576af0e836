#pragma once

#include "quorin/io/IOException.h"

namespace quorin::io {

// The device has no room left.
QUORIN_EXCEPTION(DiskFullException, IOException);

} // namespace quorin::io
