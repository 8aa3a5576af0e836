#pragma once

// The Windows side of DisplaySupport.h: the test's own look at windows and its real input,
// through the system's input queue (SendInput) and the screen's pixels.

#include "tests/support/WindowsHeaders.h"

#include <cstdint>

namespace quorin::testing {

// The pointer buttons by the numbers the X server gives them: left, middle, right.
inline constexpr unsigned int Button1 = 1;
inline constexpr unsigned int Button2 = 2;
inline constexpr unsigned int Button3 = 3;

// The resource number a system cursor was loaded from (IDC_HAND's 32649, say), 0 for another
// cursor. Wine may hand two threads that load a shared cursor at once two handles for it, so
// cursors are told apart by this rather than by handle.
inline unsigned int cursorResource(HCURSOR cursor) {
    ICONINFOEXW info{};
    info.cbSize = sizeof info;
    if (cursor == nullptr || !GetIconInfoExW(cursor, &info)) {
        return 0;
    }
    if (info.hbmMask != nullptr) {
        DeleteObject(info.hbmMask);
    }
    if (info.hbmColor != nullptr) {
        DeleteObject(info.hbmColor);
    }
    return info.wResID;
}

inline unsigned int cursorResource(LPCWSTR systemCursor) {
    return static_cast<unsigned int>(reinterpret_cast<ULONG_PTR>(systemCursor));
}

class TestConnection {
public:
    bool isOpen() const { return GetDesktopWindow() != nullptr; }

    // The colour of one pixel of a window's client area on the screen, as 0xRRGGBB; -1 when it
    // cannot be read.
    long pixel(std::uintptr_t window, int x, int y) {
        POINT point{x, y};
        if (!ClientToScreen(hwnd(window), &point)) {
            return -1;
        }
        HDC screen = GetDC(nullptr);
        const COLORREF colour = GetPixel(screen, point.x, point.y);
        ReleaseDC(nullptr, screen);
        if (colour == CLR_INVALID) {
            return -1;
        }
        return static_cast<long>(GetRValue(colour)) << 16 |
               static_cast<long>(GetGValue(colour)) << 8 | GetBValue(colour);
    }

    // Real pointer and key input, through the system's input queue.
    void movePointer(int x, int y) {
        // A pointer that is there already would move nowhere and make no message, where the
        // X server reports a window that appears under the pointer as entered: a step away
        // first.
        POINT now{};
        if (GetCursorPos(&now) && now.x == x && now.y == y) {
            sendMove(x > 0 ? x - 1 : x + 1, y);
        }
        sendMove(x, y);
    }
    void button(unsigned int button, bool press) {
        INPUT input{};
        input.type = INPUT_MOUSE;
        switch (button) {
        case Button1:
            input.mi.dwFlags = press ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
            break;
        case Button2:
            input.mi.dwFlags = press ? MOUSEEVENTF_MIDDLEDOWN : MOUSEEVENTF_MIDDLEUP;
            break;
        default:
            input.mi.dwFlags = press ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP;
            break;
        }
        SendInput(1, &input, sizeof input);
    }
    // A key by its virtual-key code.
    void key(int virtualKey, bool press) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = static_cast<WORD>(virtualKey);
        input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(static_cast<UINT>(virtualKey), 0));
        input.ki.dwFlags = press ? 0 : KEYEVENTF_KEYUP;
        SendInput(1, &input, sizeof input);
    }
    // True once the window and all its ancestors are shown.
    bool isViewable(std::uintptr_t window) { return IsWindowVisible(hwnd(window)) != 0; }
    // Where a window's client area starts on the screen.
    bool origin(std::uintptr_t window, int& x, int& y) {
        POINT point{0, 0};
        if (!ClientToScreen(hwnd(window), &point)) {
            return false;
        }
        x = point.x;
        y = point.y;
        return true;
    }
    // The close box, as the system menu's Close sends it.
    void requestClose(std::uintptr_t window) {
        PostMessageA(hwnd(window), WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    // The system handles requests as they are made.
    void sync() {}
    // Moves a window's client area to (x, y) on the screen and sizes it, from outside the
    // window's thread, as the user dragging its frame does.
    void moveResize(std::uintptr_t window, int x, int y, int width, int height) {
        HWND native = hwnd(window);
        RECT outer{x, y, x + width, y + height};
        AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrA(native, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrA(native, GWL_EXSTYLE)));
        SetWindowPos(native, nullptr, outer.left, outer.top, outer.right - outer.left,
                     outer.bottom - outer.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // A window's position in its parent's client area and its size.
    bool geometry(std::uintptr_t window, int& x, int& y, int& width, int& height) {
        HWND native = hwnd(window);
        RECT rect{};
        if (!GetWindowRect(native, &rect)) {
            return false;
        }
        MapWindowPoints(HWND_DESKTOP, GetParent(native), reinterpret_cast<POINT*>(&rect), 2);
        x = rect.left;
        y = rect.top;
        width = rect.right - rect.left;
        height = rect.bottom - rect.top;
        return true;
    }
    // The number of this process's top-level windows on the screen.
    int topLevelCount() {
        int count = 0;
        EnumWindows(
            [](HWND window, LPARAM counted) -> BOOL {
                DWORD process = 0;
                GetWindowThreadProcessId(window, &process);
                if (process == GetCurrentProcessId() && IsWindowVisible(window)) {
                    ++*reinterpret_cast<int*>(counted);
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&count));
        return count;
    }

private:
    void sendMove(int x, int y) {
        const int width = GetSystemMetrics(SM_CXSCREEN);
        const int height = GetSystemMetrics(SM_CYSCREEN);
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dx = static_cast<LONG>((static_cast<long long>(x) * 65536 + width - 1) / width);
        input.mi.dy = static_cast<LONG>((static_cast<long long>(y) * 65536 + height - 1) / height);
        input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        SendInput(1, &input, sizeof input);
    }
    static HWND hwnd(std::uintptr_t window) { return reinterpret_cast<HWND>(window); }
};

} // namespace quorin::testing
