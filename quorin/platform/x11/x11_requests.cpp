// Xlib's request buffer, which only its internal header shows (the fields its request macros
// use, and so part of its binary interface). Kept apart: that header also defines min and max.
#include "quorin/platform/x11/X11Display.h"

#include <X11/Xlibint.h>

namespace quorin::platform::x11 {

bool connectionBroken(::Display* display) {
    return (display->flags & XlibDisplayIOError) != 0;
}

long requestBufferRoom(::Display* display) {
    return static_cast<long>(display->bufmax - display->buffer);
}

void discardRequests(Connection& connection) {
    ::Display* display = connection.display;
    if (connection.requestBuffer > 0) {
        display->bufptr = display->buffer;
        display->bufmax = display->buffer + connection.requestBuffer;
    }
}

} // namespace quorin::platform::x11
