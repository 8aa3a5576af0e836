#include "quorin/platform/x11/X11Display.h"

#include <X11/Xcursor/Xcursor.h>
#include <X11/cursorfont.h>

#include <iterator>
#include <mutex>

namespace quorin::platform::x11 {

namespace {

// The names a cursor theme files each shape under, and the cursor font's glyph for a display
// without a theme that has any of them. The cursor font's names come first: old themes (DMZ)
// have only those and newer ones (Adwaita, Breeze) have them too, while a name the theme
// lacks is taken from the "default" theme instead, which would mix two themes.
struct ShapeNames {
    const char* names[4];
    unsigned int glyph;
};

constexpr ShapeNames shapeNames[] = {
    {{"left_ptr", "default", nullptr, nullptr}, XC_left_ptr},
    {{"xterm", "text", nullptr, nullptr}, XC_xterm},
    {{"hand2", "pointer", "hand1", nullptr}, XC_hand2},
    {{"crosshair", "cross", nullptr, nullptr}, XC_crosshair},
    {{"sb_h_double_arrow", "ew-resize", "h_double_arrow", nullptr}, XC_sb_h_double_arrow},
    {{"sb_v_double_arrow", "ns-resize", "v_double_arrow", nullptr}, XC_sb_v_double_arrow},
    {{"bd_double_arrow", "nwse-resize", "size_fdiag", "bottom_right_corner"},
     XC_bottom_right_corner},
    {{"fd_double_arrow", "nesw-resize", "size_bdiag", "bottom_left_corner"}, XC_bottom_left_corner},
    {{"crossed_circle", "not-allowed", "circle", nullptr}, XC_X_cursor},
    {{"watch", "wait", nullptr, nullptr}, XC_watch},
};

static_assert(std::size(shapeNames) == static_cast<std::size_t>(PointerShape::Busy) + 1);
static_assert(std::size(shapeNames) == std::size(Connection{}.cursors));

::Cursor cursorOf(Connection& connection, PointerShape shape) {
    const auto index = static_cast<std::size_t>(shape);
    ::Cursor& cursor = connection.cursors[index];
    if (cursor != 0) {
        return cursor;
    }
    // libXcursor reads the theme's files and the environment (XCURSOR_THEME, XCURSOR_SIZE,
    // the Xcursor resources); it keeps no state of its own that two threads could share.
    for (const char* name : shapeNames[index].names) {
        if (name == nullptr) {
            break;
        }
        cursor = XcursorLibraryLoadCursor(connection.display, name);
        if (cursor != 0) {
            return cursor;
        }
    }
    cursor = XCreateFontCursor(connection.display, shapeNames[index].glyph);
    return cursor;
}

} // namespace

void wantCursor(WindowRecord* window) {
    if ((!window->topLevel && !window->cursorSet) || window->cursorDefined || !isLive(window)) {
        return;
    }
    window->cursorDefined = true;
    Connection& connection = *window->owner->connection;
    XDefineCursor(connection.display, window->xid, cursorOf(connection, window->cursor));
}

void forgetCursors(Connection& connection) {
    const bool live = !connection.lost.load(std::memory_order_acquire);
    for (::Cursor& cursor : connection.cursors) {
        if (live && cursor != 0) {
            XFreeCursor(connection.display, cursor);
        }
        cursor = 0;
    }
}

bool X11Display::setCursor(NativeWindow* handle, PointerShape shape) {
    if (static_cast<std::size_t>(shape) >= std::size(shapeNames)) {
        return false;
    }
    WindowRecord* window = ownWindow(handle);
    if (window == nullptr) {
        return false;
    }
    if (window->cursorSet && window->cursor == shape && window->cursorDefined) {
        return true;
    }
    window->cursor = shape;
    window->cursorSet = true;
    window->cursorDefined = false;
    wantCursor(window);
    return true;
}

} // namespace quorin::platform::x11
