#pragma once

#include "quorin/io/IOException.h"

namespace quorin::io {

// The file cannot be opened: too many files are open, or the path names no regular file.
QUORIN_EXCEPTION(FileOpenException, IOException);

} // namespace quorin::io
