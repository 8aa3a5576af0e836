/*
 * Formats an error line in a fixed stack buffer and passes it to the handler held in one atomic
 * pointer, which is never null, so reporting and swapping handlers need no lock.
 */
#include "quorin/platform/ErrorSink.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace quorin::platform {

namespace {

void writeToStandardError(const char* line) {
    std::fprintf(stderr, "%s\n", line);
}

std::atomic<ErrorSink::Handler> currentHandler{&writeToStandardError};

} // namespace

void ErrorSink::report(const char* prefix, const char* format, ...) {
    char line[512];
    int used = std::snprintf(line, sizeof line, "%s", prefix);
    // A prefix of 512 or more characters is dropped, so that the message starts at 0 and the room
    // left for it stays positive.
    if (used < 0 || used >= static_cast<int>(sizeof line)) {
        used = 0;
    }
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line + used, sizeof line - used, format, arguments);
    va_end(arguments);
    currentHandler.load(std::memory_order_acquire)(line);
}

ErrorSink::Handler ErrorSink::setHandler(Handler handler) {
    return currentHandler.exchange(handler != nullptr ? handler : &writeToStandardError,
                                   std::memory_order_acq_rel);
}

} // namespace quorin::platform
