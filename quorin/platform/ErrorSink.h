#pragma once

#include "quorin/Export.h"

namespace quorin::platform {

// Where the backends' errors go: one line each, starting with the backend's prefix ("X11: ",
// "GLX: "). The framework has no logging; these lines are for the person running the program,
// and tests capture them. The default handler writes each line to the standard error stream.
class QUORIN_EXPORT ErrorSink {
public:
    // Takes one line of error text.
    using Handler = void (*)(const char* line);

    // Formats one line (printf-style, without the newline) and hands it to the handler.
    static void report(const char* prefix, const char* format, ...)
        __attribute__((format(printf, 2, 3)));
    // Installs a handler (null restores the default); answers the previous one. Any thread.
    static Handler setHandler(Handler handler);
};

} // namespace quorin::platform
