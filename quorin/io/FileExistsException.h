#pragma once

#include "quorin/io/IOException.h"

namespace quorin::io {

// The file exists already.
QUORIN_EXCEPTION(FileExistsException, IOException);

} // namespace quorin::io
