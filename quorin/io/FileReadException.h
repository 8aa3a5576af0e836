#pragma once

#include "quorin/io/IOException.h"

namespace quorin::io {

// The device failed to read.
QUORIN_EXCEPTION(FileReadException, IOException);

} // namespace quorin::io
