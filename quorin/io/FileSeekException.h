#pragma once

#include "quorin/io/IOException.h"

namespace quorin::io {

// The position cannot be set.
QUORIN_EXCEPTION(FileSeekException, IOException);

} // namespace quorin::io
