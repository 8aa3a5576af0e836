#pragma once

#include "quorin/Export.h"
#include "quorin/platform/WindowRect.h"

#include <cstdint>

namespace quorin::platform {

struct NativeWindow;

// The pointer's buttons: one of them in a button event, the ones held as bits in PointerEvent.
enum class Button : std::uint8_t { Left = 0x01, Middle = 0x02, Right = 0x04 };

// One notch of the wheel, in the units of WindowEvents::wheel.
inline constexpr float WheelNotch = 120.0f;

// A key went down or up.
struct QUORIN_EXPORT KeyEvent {
    // The framework's key code (VirtualKey.h).
    int key = 0;
    // The keyboard's own number for the key (its scan code), 0 when the system gives none:
    // tells apart keys that share a key code.
    int scanCode = 0;
    // The modifier bits held when the key event happened.
    std::uint32_t modifiers = 0;
    // Pressed (true) or released.
    bool down = true;
    // A press the system repeats while the key stays held; the first press is no repeat.
    bool repeat = false;
};

// The pointer, in the client coordinates of the window the event is for.
struct QUORIN_EXPORT PointerEvent {
    // The position; outside the client area while a held button keeps the pointer.
    int x = 0;
    int y = 0;
    // The Button bits held after the event.
    std::uint32_t buttons = 0;
    // The modifier bits held.
    std::uint32_t modifiers = 0;
};

// What happens to one native window, as typed calls from the backend to the window's owner.
// createWindow() takes the sink; the backend calls it from nowhere but the window's owning
// thread: from that thread's loop (ThreadQueue::dispatch) or from inside an operation the owner
// called (createWindow, destroyWindow, setGeometry, show, update). The hooks that answer bool
// answer whether they took the input; what is not taken gets the window system's default
// (on Win32, a child's wheel goes to its parent).
//
// Routing, the same on every backend:
// - key, text and wheel events go to the top-level window that has the keyboard focus, never
//   to a child window: the framework routes them on to its views;
// - pointer moves, buttons, entries and leaves go to the window under the pointer, child or
//   top-level. While a button is held the window where it went down keeps the pointer: moves
//   outside reach it as moves (coordinates outside its client area), the release too. Each
//   entry gives exactly one pointerEntered, before the first move inside, and one pointerLeft,
//   which comes once the pointer is outside and no button is held;
// - exposed comes when the thread's queue holds nothing else and the window's update region
//   is not empty (or at once, from update()); the region is empty again when it is called.
class QUORIN_EXPORT WindowEvents {
public:
    // The native window exists (it is the handle createWindow() will answer): first of all the
    // window's events, before the first moved and resized.
    virtual void created(NativeWindow* window) = 0;
    // The native window is being destroyed, before its children are: the last event.
    virtual void destroyed() = 0;
    // The client area's top-left corner: in screen coordinates for a top-level window, in the
    // parent's client coordinates for a child.
    virtual void moved(int x, int y) = 0;
    // The client area's new size.
    virtual void resized(int width, int height) = 0;
    // Paint the window: `area` is the bounding box of what needs painting (right and bottom
    // exclusive), the whole client area after a repaint asked for with no rectangle.
    virtual void exposed(const WindowRect& area) = 0;
    // The close box, or the window manager's request to close. Nothing is closed for it.
    virtual void closeRequested() = 0;
    // A top-level window became the active one, or stopped being it.
    virtual void activated(bool active) = 0;
    // A top-level window got the keyboard focus, or lost it (keys go elsewhere from now on).
    virtual void focusChanged(bool focused) = 0;

    // A key, and the character a key event typed (one whole Unicode code point, queued right
    // behind its key, in typing order).
    virtual bool key(const KeyEvent& event) = 0;
    virtual bool text(std::uint32_t codePoint, std::uint32_t modifiers) = 0;
    // The pointer moved, a button went down or up, the wheel turned (`delta` in WheelNotch
    // units per notch, positive away from the user; the position is the pointer's in this
    // window's client coordinates).
    virtual bool pointerMoved(const PointerEvent& event) = 0;
    virtual bool pointerButton(const PointerEvent& event, Button button, bool down) = 0;
    virtual bool wheel(const PointerEvent& event, float delta) = 0;
    // The pointer entered the client area (with its position), or left it.
    virtual void pointerEntered(const PointerEvent& event) = 0;
    virtual void pointerLeft() = 0;

protected:
    ~WindowEvents() = default;
};

// The keys held down when an input event happened: the bits of KeyEvent, PointerEvent and
// the text events.
namespace modifier {
// One bit per key, left and right apart.
inline constexpr std::uint32_t LeftShift = 0x01;
inline constexpr std::uint32_t RightShift = 0x02;
inline constexpr std::uint32_t LeftControl = 0x04;
inline constexpr std::uint32_t RightControl = 0x08;
inline constexpr std::uint32_t LeftAlt = 0x10;
inline constexpr std::uint32_t RightAlt = 0x20;
inline constexpr std::uint32_t LeftSystem = 0x40;
inline constexpr std::uint32_t RightSystem = 0x80;
// Either shift, either control.
inline constexpr std::uint32_t Shift = LeftShift | RightShift;
inline constexpr std::uint32_t Control = LeftControl | RightControl;
} // namespace modifier

} // namespace quorin::platform
