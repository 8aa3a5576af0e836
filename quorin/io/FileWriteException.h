#pragma once

#include "quorin/io/IOException.h"

namespace quorin::io {

// Writing failed, or the medium is write protected.
QUORIN_EXCEPTION(FileWriteException, IOException);

} // namespace quorin::io
