#include "quorin/platform/ErrorSink.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <thread>

namespace quorin::platform {

namespace {

void writeToStandardError(const char* line) {
    std::fprintf(stderr, "%s\n", line);
}

std::atomic<ErrorSink::Handler> currentHandler{&writeToStandardError};

// The handler and its pointer change together, so a reporter copies both under a lock of its
// own: two word copies, held far too briefly to be worth sleeping on, and taken before the
// backends exist (the lines that choosing one writes come through here).
std::atomic_flag routeBusy = ATOMIC_FLAG_INIT;
ErrorSink::LogRoute currentRoute;

class RouteHeld {
public:
    RouteHeld() noexcept {
        while (routeBusy.test_and_set(std::memory_order_acquire)) {
            std::this_thread::yield();
        }
    }
    ~RouteHeld() { routeBusy.clear(std::memory_order_release); }
    RouteHeld(const RouteHeld&) = delete;
    RouteHeld& operator=(const RouteHeld&) = delete;
};

ErrorSink::LogRoute route() noexcept {
    RouteHeld hold;
    return currentRoute;
}

void deliver(ErrorSink::Level level, const char* prefix, const char* format, va_list arguments) {
    if (prefix == nullptr) {
        prefix = "";
    }
    // One line as it always was (512 bytes at most, prefix first); a log handler gets the
    // prefix and the text after it apart.
    char line[512];
    int used = std::snprintf(line, sizeof line, "%s", prefix);
    if (used < 0 || used >= static_cast<int>(sizeof line)) {
        used = 0;
        prefix = "";
    }
    std::vsnprintf(line + used, sizeof line - used, format, arguments);
    const ErrorSink::LogRoute to = route();
    if (to.handler != nullptr) {
        to.handler(level, prefix, line + used, to.user);
        return;
    }
    currentHandler.load(std::memory_order_acquire)(line);
}

} // namespace

void ErrorSink::report(const char* prefix, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    deliver(Level::Error, prefix, format, arguments);
    va_end(arguments);
}

void ErrorSink::report(Level level, const char* prefix, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    deliver(level, prefix, format, arguments);
    va_end(arguments);
}

ErrorSink::Handler ErrorSink::setHandler(Handler handler) {
    return currentHandler.exchange(handler != nullptr ? handler : &writeToStandardError,
                                   std::memory_order_acq_rel);
}

ErrorSink::LogRoute ErrorSink::setLogHandler(LogHandler handler, void* user) {
    RouteHeld hold;
    const LogRoute previous = currentRoute;
    currentRoute = handler != nullptr ? LogRoute{handler, user} : LogRoute{};
    return previous;
}

} // namespace quorin::platform
