/*
 * Maps the three process streams onto the C library's stdin, stdout and stderr. The stream objects
 * add no buffer here, so output written through them shares one buffer, and one order, with direct
 * C library calls on the same stream. Both output streams write through writeItem().
 */
#include "quorin/system/System.h"

#include "quorin/object/Startup.h"
#include "quorin/platform/FileSystem.h"

#include <cstdio>

namespace quorin::system {
namespace {

System::StandardInputStream standardInput QUORIN_STARTUP(QUORIN_STARTUP_STANDARD_STREAMS);
System::StandardOutputStream standardOutput QUORIN_STARTUP(QUORIN_STARTUP_STANDARD_STREAMS);
System::StandardErrorStream standardError QUORIN_STARTUP(QUORIN_STARTUP_STANDARD_STREAMS);

int writeItem(std::FILE* stream, const void* buffer, int count) {
    if (count <= 0) {
        return 0;
    }
    // As a single item, fwrite returns 1 or 0, never a byte count. If 6 of 10 bytes go out before
    // an error, the answer is 0, not 6.
    return std::fwrite(buffer, static_cast<std::size_t>(count), 1, stream) == 1 ? count : 0;
}

} // namespace

System::StandardInputStream& System::in() noexcept {
    return standardInput;
}

System::StandardOutputStream& System::out() noexcept {
    return standardOutput;
}

System::StandardErrorStream& System::err() noexcept {
    return standardError;
}

int System::StandardInputStream::read(void* buffer, int count) {
    // A negative count would become a huge size in the cast below.
    if (count <= 0) {
        return 0;
    }
    // With 10 bytes asked and 4 left, this answers 0, though those 4 are consumed.
    return std::fread(buffer, static_cast<std::size_t>(count), 1, stdin) == 1 ? count : 0;
}

int System::StandardInputStream::skip(int count) {
    return platform::fileSystem().skipStandardInput(count) ? count : 0;
}

int System::StandardInputStream::available() {
    return 1;
}

bool System::StandardInputStream::close() {
    return false;
}

int System::StandardOutputStream::write(const void* buffer, int count) {
    return writeItem(stdout, buffer, count);
}

bool System::StandardOutputStream::flush() {
    std::fflush(stdout);
    return true;
}

bool System::StandardOutputStream::close() {
    return false;
}

int System::StandardErrorStream::write(const void* buffer, int count) {
    return writeItem(stderr, buffer, count);
}

bool System::StandardErrorStream::flush() {
    std::fflush(stderr);
    return true;
}

bool System::StandardErrorStream::close() {
    return false;
}

} // namespace quorin::system
