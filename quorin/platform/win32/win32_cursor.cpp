#include "quorin/platform/win32/Win32Display.h"
#include "quorin/platform/win32/Win32Window.h"

#include <iterator>

namespace quorin::platform::win32 {

namespace {

// The system's cursor of each PointerShape.
const LPCWSTR systemCursors[] = {
    reinterpret_cast<LPCWSTR>(IDC_ARROW),    reinterpret_cast<LPCWSTR>(IDC_IBEAM),
    reinterpret_cast<LPCWSTR>(IDC_HAND),     reinterpret_cast<LPCWSTR>(IDC_CROSS),
    reinterpret_cast<LPCWSTR>(IDC_SIZEWE),   reinterpret_cast<LPCWSTR>(IDC_SIZENS),
    reinterpret_cast<LPCWSTR>(IDC_SIZENWSE), reinterpret_cast<LPCWSTR>(IDC_SIZENESW),
    reinterpret_cast<LPCWSTR>(IDC_NO),       reinterpret_cast<LPCWSTR>(IDC_WAIT),
};

static_assert(std::size(systemCursors) == static_cast<std::size_t>(PointerShape::Busy) + 1);

} // namespace

bool answerSetCursor(HWND window, WPARAM wParam, LPARAM lParam) {
    // The system asks the window under the pointer first, and through its default handling
    // each parent in turn (naming the child): the window under the pointer decides, with the
    // cursor of the nearest window that has one.
    if (LOWORD(lParam) != HTCLIENT || reinterpret_cast<HWND>(wParam) != window) {
        return false;
    }
    for (HWND each = window; each != nullptr; each = GetParent(each)) {
        WindowRecord* record = recordOf(each);
        if (record == nullptr) {
            return false;
        }
        if (record->cursor != nullptr) {
            SetCursor(record->cursor);
            return true;
        }
        if (!record->child) {
            break;
        }
    }
    return false;
}

bool Win32Display::setCursor(NativeWindow* handle, PointerShape shape) {
    const auto index = static_cast<std::size_t>(shape);
    HWND window = hwndOf(handle);
    WindowRecord* record = recordOf(window);
    if (index >= std::size(systemCursors) || record == nullptr || !isOnOwnThread(window)) {
        return false;
    }
    // Shared system cursors: loaded again they are the same handle, and never destroyed.
    HCURSOR cursor = LoadCursorW(nullptr, systemCursors[index]);
    if (cursor == nullptr) {
        return false;
    }
    record->cursor = cursor;
    // The system asks again only as the pointer moves: a pointer already over the window (or
    // over a child that shows the window's cursor) takes the new one at once.
    POINT point{};
    if (GetCursorPos(&point)) {
        HWND under = WindowFromPoint(point);
        if (under == window || (under != nullptr && IsChild(window, under))) {
            SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
                         MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        }
    }
    return true;
}

} // namespace quorin::platform::win32
