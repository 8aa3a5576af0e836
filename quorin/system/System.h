#pragma once

#include "quorin/Export.h"
#include "quorin/io/InputStream.h"
#include "quorin/io/OutputStream.h"
#include "quorin/object/Object.h"

namespace quorin::system {

// The process's standard input, output and error as streams: three process-wide objects made
// before main() and destroyed after it, over the buffered standard streams of the C library.
//
// Built into the quorin_io library: the streams are io streams, and io itself builds on this
// layer (docs/internal.md).
class QUORIN_EXPORT System : public object::Object {
public:
    // Reads and skips standard input. The streams declare no class path of their own.
    class StandardInputStream : public io::InputStream {
    public:
        // Reads `count` bytes as one item: answers `count` when all of them came, else 0.
        int read(void* buffer, int count) override;
        // Moves `count` bytes ahead: answers `count` on success, else 0 (standard input that
        // is a pipe or a terminal cannot move).
        int skip(int count) override;
        // Always 1: how much a pipe or terminal holds cannot be known beforehand.
        int available() override;
        // The standard streams stay open: does nothing and answers false.
        bool close() override;
    };

    // Writes to standard output or standard error.
    class StandardOutputStream : public io::OutputStream {
    public:
        // Writes `count` bytes as one item: answers `count` when all of them went, else 0.
        int write(const void* buffer, int count) override;
        // Flushes the buffer and answers true.
        bool flush() override;
        // Does nothing and answers false.
        bool close() override;
    };

    // The standard error stream.
    class StandardErrorStream : public io::OutputStream {
    public:
        int write(const void* buffer, int count) override;
        bool flush() override;
        bool close() override;
    };

    System() = delete;

    // The process-wide standard streams.
    static StandardInputStream& in() noexcept;
    static StandardOutputStream& out() noexcept;
    static StandardErrorStream& err() noexcept;
};

} // namespace quorin::system
