// Key state and pointer-leave tracking, on the system's own per-thread input state.
#include "quorin/platform/ThreadQueue.h"
#include "quorin/platform/WindowMessage.h"
#include "quorin/platform/win32/Win32Display.h"
#include "quorin/platform/win32/Win32Window.h"

namespace quorin::platform::win32 {
namespace {

// The window of this thread whose leave is asked for.
thread_local HWND tracked = nullptr;

void cancelSystemTracking(HWND window) {
    TRACKMOUSEEVENT request{};
    request.cbSize = sizeof request;
    request.dwFlags = TME_LEAVE | TME_CANCEL;
    request.hwndTrack = window;
    TrackMouseEvent(&request);
}

} // namespace

void pointerOver(ThreadQueue& queue, HWND window) {
    if (tracked == nullptr || tracked == window) {
        return;
    }
    // The system's own tracking would notice later, on a timer: the pointer is on another of
    // this thread's windows now, so the leave comes before that window's message.
    HWND left = tracked;
    tracked = nullptr;
    cancelSystemTracking(left);
    queue.post(NativeMessage{handleOf(left), WM_MOUSELEAVE, 0, 0});
}

bool takeLeave(HWND window) {
    if (window == nullptr || window != tracked) {
        return false;
    }
    tracked = nullptr;
    return true;
}

std::uint32_t heldModifiers() {
    namespace msg = message;
    struct Modifier {
        int key;
        std::uint32_t bits;
    };
    // The application key stands for both system keys, as the framework's hooks have it.
    static constexpr Modifier modifiers[] = {
        {VK_LSHIFT, msg::ModLeftShift},
        {VK_RSHIFT, msg::ModRightShift},
        {VK_LCONTROL, msg::ModLeftControl},
        {VK_RCONTROL, msg::ModRightControl},
        {VK_LMENU, msg::ModLeftAlt},
        {VK_RMENU, msg::ModRightAlt},
        {VK_LWIN, msg::ModLeftSystem},
        {VK_RWIN, msg::ModRightSystem},
        {VK_APPS, msg::ModLeftSystem | msg::ModRightSystem},
    };
    std::uint32_t bits = 0;
    for (const Modifier& each : modifiers) {
        if (GetKeyState(each.key) < 0) {
            bits |= each.bits;
        }
    }
    return bits;
}

std::int16_t Win32Display::keyState(int virtualKey) {
    return GetKeyState(virtualKey);
}

bool Win32Display::trackMouseLeave(NativeWindow* window) {
    if (!isOnOwnThread(hwndOf(window))) {
        return false;
    }
    HWND native = hwndOf(window);
    if (tracked != nullptr && tracked != native) {
        cancelSystemTracking(tracked);
    }
    tracked = native;
    // A pointer outside the client area already has left: the leave comes at once (Wine's
    // tracking would wait for the pointer to move first).
    POINT pointer{};
    RECT client{};
    if (GetCursorPos(&pointer) && GetClientRect(native, &client)) {
        POINT local = pointer;
        ScreenToClient(native, &local);
        if (WindowFromPoint(pointer) != native || !PtInRect(&client, local)) {
            return PostMessageA(native, WM_MOUSELEAVE, 0, 0) != 0;
        }
    }
    TRACKMOUSEEVENT request{};
    request.cbSize = sizeof request;
    request.dwFlags = TME_LEAVE;
    request.hwndTrack = native;
    request.dwHoverTime = 0;
    return TrackMouseEvent(&request) != 0;
}

} // namespace quorin::platform::win32
