#pragma once

// What the files of the Win32 window layer share. Only for quorin/platform/win32/.
#include "quorin/platform/NativeMessage.h"
#include "quorin/platform/WindowEvents.h"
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

// What the backend keeps of one of its windows, in the window's own storage from its first
// message to its last (WM_NCDESTROY deletes it). Only the owning thread changes it.
struct WindowRecord {
    // The owner's sink; null once destroyed() has been called (and for a window made without).
    WindowEvents* events = nullptr;
    // The window's own device context (every class of this backend has CS_OWNDC).
    HDC deviceContext = nullptr;
    // The logical palette Rendering::setPalette gave it, kept realised by the procedure.
    HPALETTE palette = nullptr;
    bool child = false;
    // The outer size limits of a top-level window, answered to WM_GETMINMAXINFO.
    int minimumWidth = 1;
    int minimumHeight = 1;
    int maximumWidth = 32767;
    int maximumHeight = 32767;
    // The client area's place and size as last reported to the sink.
    bool placed = false;
    int x = 0;
    int y = 0;
    bool sized = false;
    int width = 0;
    int height = 0;
    // Between pointerEntered and pointerLeft.
    bool pointerInside = false;
    // The first half of a character outside the Basic Multilingual Plane, waiting for its
    // second.
    wchar_t highSurrogate = 0;
    // The system cursor Display::setCursor gave the window (shared, never destroyed); null:
    // its parent's, else the class's arrow.
    HCURSOR cursor = nullptr;
};

// The window is alive and was made by this backend (its class runs the backend's procedure).
bool isOwnWindow(HWND window);
// The window is alive and belongs to the calling thread.
bool isOnOwnThread(HWND window);
// The record of one of this backend's windows; null for any other window or a destroyed one.
WindowRecord* recordOf(HWND window);
// The window's own device context; null for a destroyed window or one of another backend.
HDC deviceContextOf(NativeWindow* window);

// The private message runOnOwner sends: lParam is the run, which the procedure carries out
// once it has checked that runOnOwner is waiting for it (win32_event.cpp).
inline constexpr UINT runMessage = WM_USER + 0x0151;
void runSent(HWND window, LPARAM run);

// Plugs the backend's event source into the calling thread's ThreadQueue (win32_event.cpp);
// every thread that makes a window does it first.
void plugEventSource();

// The modifier bits of the input message the procedure is handling: those of the key state
// the event source noted when it drained the message (the thread's key state has moved on by
// the time it is dispatched), or of the key state now for a message that did not come through
// it. Display::keyState answers from the same noted state while the message is delivered.
std::uint32_t messageModifiers(HWND window, UINT code, WPARAM wParam, LPARAM lParam);

// The modifier keys held in a key state (`state` answers as GetKeyState does), and in the
// calling thread's key state now, as modifier:: bits (win32_input.cpp).
std::uint32_t modifiersOf(std::int16_t (*state)(int key));
std::uint32_t heldModifiers();

// Pointer tracking as the event source drains the system's queue, one thread's windows at a
// time (win32_input.cpp). pointerMessage() comes before a client pointer message of one of the
// backend's windows is queued (and answers whether it is to be), pointerReleased() after a
// button release or a move is (it ends the grab once no button is held); each may queue a
// leave for a window the pointer has left.
// takeSystemLeave() answers whether the system's own leave notification counts.
bool pointerMessage(ThreadQueue& queue, HWND window, UINT code);
void pointerReleased(ThreadQueue& queue, HWND window, WPARAM keys);
bool takeSystemLeave(HWND window);
// The procedure calls captureLost() when the system takes a grab away (WM_CAPTURECHANGED: a
// menu, another window), forgetPointer() when a window goes.
void captureLost(HWND window);
void forgetPointer(HWND window);

// WM_SETCURSOR of a window (win32_cursor.cpp): true when the pointer is over its client area
// and it or one of its parents was given a cursor, which is then shown.
bool answerSetCursor(HWND window, WPARAM wParam, LPARAM lParam);

// A window's palette messages (win32_palette.cpp): what WM_QUERYNEWPALETTE and
// WM_PALETTECHANGED answer, and the palette deleted with the window.
LRESULT realizeOnQuery(HWND window, WindowRecord& record);
LRESULT realizeOnChange(HWND window, WindowRecord& record, HWND changer);
void deletePalette(WindowRecord& record);

} // namespace quorin::platform::win32
