// Xlib's request buffer and display lock, which only its internal header shows (the fields and
// lock functions its request macros use, and so part of its binary interface). Kept apart: that
// header also defines min and max.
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

void resumeAfterLoss(::Display* display) {
    // The I/O-error path gives back the display lock before it runs the handlers (keeping the
    // display to this thread with the user lock, XLockDisplay's, which it never gives back) and
    // does not take it again when the exit handler returns. The call that met the error took it
    // and gives it back on its way out: without this, a second release of a free mutex
    // (undefined for a default one). LockDisplay waits for no user lock of this thread's own.
    LockDisplay(display);
}

} // namespace quorin::platform::x11
