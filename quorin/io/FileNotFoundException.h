#pragma once

#include "quorin/io/IOException.h"

namespace quorin::io {

// The file or a directory of its path does not exist.
QUORIN_EXCEPTION(FileNotFoundException, IOException);

} // namespace quorin::io
