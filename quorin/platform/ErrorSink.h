#pragma once

#include "quorin/Export.h"

namespace quorin::platform {

// Where the backends' errors go: one line each, starting with the backend's prefix ("X11: ",
// "GLX: "). The framework has no logging of its own; these lines are for the person running
// the program, and tests capture them. By default each line is written to the standard error
// stream. A program with a log of its own routes them there with setLogHandler(), which gets
// the level, the prefix and the text apart, and a pointer of the program's.
class QUORIN_EXPORT ErrorSink {
public:
    // How much a line matters.
    enum class Level {
        Error,       // something the framework could not do
        Warning,     // something it did otherwise than asked
        Information, // something worth knowing that went as it should
    };

    // Takes one line of error text.
    using Handler = void (*)(const char* line);
    // Takes one line: its level, the backend's prefix ("X11: ", as it appears at the start of
    // the line), the text after the prefix, and the pointer given to setLogHandler().
    using LogHandler = void (*)(Level level, const char* prefix, const char* text, void* user);

    // A log handler with its pointer, as setLogHandler() installs and answers them.
    struct LogRoute {
        // The handler; null for the default, which joins prefix and text into one line for the
        // line handler (setHandler()).
        LogHandler handler = nullptr;
        // Handed to `handler` with every line.
        void* user = nullptr;
    };

    // Formats one error line (printf-style, without the newline) and hands it on.
    static void report(const char* prefix, const char* format, ...)
        __attribute__((format(printf, 2, 3)));
    // The same at `level`.
    static void report(Level level, const char* prefix, const char* format, ...)
        __attribute__((format(printf, 3, 4)));

    // Installs the line handler, which the default log handler gives each whole line (null
    // restores the default: the line on the standard error stream); answers the previous one.
    // Any thread.
    static Handler setHandler(Handler handler);
    // Installs `handler` for the whole process, for every line from now on, with `user` handed
    // to it each time (a null handler restores the default, and with it the line handler);
    // answers the route it replaces. Any thread; a line being reported at that moment goes to
    // one route or the other, never to a handler with the other's pointer.
    static LogRoute setLogHandler(LogHandler handler, void* user = nullptr);
};

} // namespace quorin::platform
