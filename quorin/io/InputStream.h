#pragma once

#include "quorin/Export.h"
#include "quorin/io/Stream.h"

namespace quorin::io {

// A source of bytes.
class QUORIN_EXPORT InputStream : public Stream {
    QUORIN_CLASS_PATH(Stream, "InputStream")

public:
    // Reads up to `count` bytes into `buffer` and answers how many were read (0 at the end).
    virtual int read(void* buffer, int count) = 0;
    // Moves `count` bytes ahead without reading them and answers how far it moved.
    virtual int skip(int count) = 0;
    // The bytes that remain to be read.
    virtual int available() = 0;
    // Ends the caller's use of the stream; false when the stream is not one that closes.
    virtual bool close() = 0;
};

} // namespace quorin::io
