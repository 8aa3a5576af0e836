#pragma once

#include "quorin/Export.h"
#include "quorin/io/Stream.h"

namespace quorin::io {

// A sink of bytes.
class QUORIN_EXPORT OutputStream : public Stream {
    QUORIN_CLASS_PATH(Stream, "OutputStream")

public:
    // Writes up to `count` bytes from `buffer` and answers how many were written.
    virtual int write(const void* buffer, int count) = 0;
    // Passes on whatever the stream still holds; true when that worked.
    virtual bool flush() = 0;
    // Ends the caller's use of the stream; false when the stream is not one that closes.
    virtual bool close() = 0;
};

} // namespace quorin::io
