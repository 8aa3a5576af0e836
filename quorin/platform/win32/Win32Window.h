#pragma once

// What the files of the Win32 window layer share. Only for quorin/platform/win32/.
#include "quorin/platform/NativeMessage.h"
#include "quorin/platform/win32/Win32.h"

#include <cstdint>

namespace quorin::platform {
class ThreadQueue;
}

namespace quorin::platform::win32 {

// A NativeWindow is the HWND itself.
inline HWND hwndOf(NativeWindow* window) noexcept {
    return reinterpret_cast<HWND>(window);
}
inline NativeWindow* handleOf(HWND window) noexcept {
    return reinterpret_cast<NativeWindow*>(window);
}

// The window is alive and was made by this backend (its class runs the backend's procedure),
// so the backend's own bytes of its storage are there.
bool isOwnWindow(HWND window);
// The window is alive and belongs to the calling thread.
bool isOnOwnThread(HWND window);
// The window's own device context (every class of this backend has CS_OWNDC), kept in the
// window's storage once asked for; null for a destroyed window.
HDC deviceContextOf(NativeWindow* window);

// Plugs the backend's event source into the calling thread's ThreadQueue (win32_event.cpp);
// every thread that makes a window does it first.
void plugEventSource();

// Leave tracking, one window per thread as the system has it (win32_input.cpp). The drain
// calls these for the pointer messages it takes: a pointer message for another window than the
// tracked one means the pointer has left the tracked one, whose leave goes into `queue` first;
// a leave message counts only for the window that is tracked (a late one from the system after
// the drain's own is dropped).
void pointerOver(ThreadQueue& queue, HWND window);
bool takeLeave(HWND window);

// The modifier keys the calling thread's messages have shown so far, as the bits of
// message::KeyModifiersCarried (win32_input.cpp).
std::uint32_t heldModifiers();

} // namespace quorin::platform::win32
