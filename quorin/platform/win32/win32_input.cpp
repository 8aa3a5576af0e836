// Key state and the pointer's comings and goings, on the system's own per-thread input state.
// The event source drains the system's queue ahead of the procedures, so this is where the
// pointer's entries, leaves and grabs are decided, in the order of the messages drained.
#include "quorin/platform/ThreadQueue.h"
#include "quorin/platform/win32/Win32Display.h"
#include "quorin/platform/win32/Win32Window.h"

namespace quorin::platform::win32 {
namespace {

// The window of this thread the pointer is in (its leave is asked of the system), and the one
// a held button keeps the pointer in.
thread_local HWND tracked = nullptr;
thread_local HWND captured = nullptr;

// user32's own TrackMouseEvent: comctl32's _TrackMouseEvent only hands the request on to it.
void trackLeave(HWND window, bool cancel) {
    TRACKMOUSEEVENT request{};
    request.cbSize = sizeof request;
    request.dwFlags = TME_LEAVE | (cancel ? TME_CANCEL : 0);
    request.hwndTrack = window;
    request.dwHoverTime = 0;
    TrackMouseEvent(&request);
}

// The pointer left `window`: its leave goes into the queue now, ahead of whatever comes next.
void leave(ThreadQueue& queue, HWND window) {
    tracked = nullptr;
    trackLeave(window, true);
    queue.post(NativeMessage{handleOf(window), WM_MOUSELEAVE, 0, 0});
}

bool pointerOutside(HWND window) {
    POINT pointer{};
    RECT client{};
    if (!GetCursorPos(&pointer) || !GetClientRect(window, &client)) {
        return false;
    }
    POINT local = pointer;
    ScreenToClient(window, &local);
    return WindowFromPoint(pointer) != window || !PtInRect(&client, local);
}

bool isButtonPress(UINT code) {
    return code == WM_LBUTTONDOWN || code == WM_MBUTTONDOWN || code == WM_RBUTTONDOWN;
}

} // namespace

bool pointerMessage(ThreadQueue& queue, HWND window, UINT code) {
    if (captured != nullptr && GetCapture() != captured) {
        captured = nullptr; // someone else took the pointer (a menu, another window's grab)
    }
    if (captured != nullptr && window != captured) {
        // Made before the grab took hold: the pointer belongs to the window that has it.
        return code != WM_MOUSEMOVE;
    }
    if (tracked != nullptr && tracked != window && captured == nullptr) {
        // The system's own tracking would notice later, on a timer: the pointer is on another
        // of this thread's windows now, so the leave comes before that window's message.
        leave(queue, tracked);
    }
    if (isButtonPress(code) && captured == nullptr) {
        // The window a button went down in keeps the pointer until the last button is up:
        // moves outside reach it, and its leave waits for the release.
        SetCapture(window);
        captured = window;
    }
    if (tracked != window) {
        tracked = window;
        trackLeave(window, false);
    }
    return true;
}

void pointerReleased(ThreadQueue& queue, HWND window, WPARAM keys) {
    if (captured != window || (keys & (MK_LBUTTON | MK_MBUTTON | MK_RBUTTON)) != 0) {
        return;
    }
    captured = nullptr;
    ReleaseCapture();
    if (tracked != window) {
        return;
    }
    if (pointerOutside(window)) {
        leave(queue, window);
    } else {
        // A leave the system noticed while the button held the pointer was not taken: ask
        // again, now that the pointer is back inside.
        trackLeave(window, false);
    }
}

bool takeSystemLeave(HWND window) {
    if (window == nullptr || window != tracked || window == captured) {
        return false;
    }
    if (!pointerOutside(window)) {
        // The system's tracking looked while the pointer was on its way (Wine's looks on a
        // timer, and when it is asked): the pointer is still here, so the visit goes on.
        trackLeave(window, false);
        return false;
    }
    tracked = nullptr;
    return true;
}

void captureLost(HWND window) {
    if (captured != window) {
        return; // the drain gave it back itself, or it never had it
    }
    captured = nullptr;
    if (tracked != window) {
        return;
    }
    if (pointerOutside(window)) {
        leave(ThreadQueue::current(), window);
    } else {
        trackLeave(window, false);
    }
}

void forgetPointer(HWND window) {
    if (tracked == window) {
        tracked = nullptr;
    }
    if (captured == window) {
        captured = nullptr;
    }
}

std::uint32_t modifiersOf(std::int16_t (*state)(int key)) {
    struct Modifier {
        int key;
        std::uint32_t bits;
    };
    // The application key stands for both system keys, as the framework's hooks have it.
    static constexpr Modifier modifiers[] = {
        {VK_LSHIFT, modifier::LeftShift},
        {VK_RSHIFT, modifier::RightShift},
        {VK_LCONTROL, modifier::LeftControl},
        {VK_RCONTROL, modifier::RightControl},
        {VK_LMENU, modifier::LeftAlt},
        {VK_RMENU, modifier::RightAlt},
        {VK_LWIN, modifier::LeftSystem},
        {VK_RWIN, modifier::RightSystem},
        {VK_APPS, modifier::LeftSystem | modifier::RightSystem},
    };
    std::uint32_t bits = 0;
    for (const Modifier& each : modifiers) {
        if (state(each.key) < 0) {
            bits |= each.bits;
        }
    }
    return bits;
}

std::uint32_t heldModifiers() {
    return modifiersOf([](int key) { return static_cast<std::int16_t>(GetKeyState(key)); });
}

} // namespace quorin::platform::win32
