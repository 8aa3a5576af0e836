#pragma once

#include "quorin/Export.h"
#include "quorin/platform/NativeMessage.h"
#include "quorin/platform/PaintInfo.h"
#include "quorin/platform/PaletteEntry.h"
#include "quorin/platform/WindowClass.h"
#include "quorin/platform/WindowRect.h"

#include <cstdint>

namespace quorin::platform {

// A logical palette of the backend. True-colour displays never make one.
struct NativePalette;

// The window system below the framework: window classes, native windows and their procedures,
// the window messages of each thread's queue, painting, geometry and input state.
//
// A window belongs to the thread that created it. Its messages arrive in that thread's
// ThreadQueue, and its procedure only ever runs on that thread. Operations marked "any thread"
// may be called from elsewhere: those that need the owner are carried out by the owner the
// next time it takes messages, while the caller waits. The rest are for the owning thread;
// called from another they fail.
//
// A window handle stays unique for the life of the process: an operation given the handle of
// a destroyed window fails (answers false, null or 0) and does nothing. Without a display every
// window operation fails, after one error line through the ErrorSink.
class QUORIN_EXPORT Display {
public:
    virtual ~Display() = default;

    // Any thread: the window system can be reached.
    virtual bool isAvailable() = 0;

    // Called once, on whichever window thread noticed, when the window system has gone away
    // for good (the X server ended). Every window is dead from then on: operations on them
    // answer at once and talk to nobody. Any thread; null removes the handler.
    using LostHandler = void (*)();
    virtual void setLostHandler(LostHandler handler) = 0;

    // Classes. Any thread. registerClass answers false when the name is taken already.
    virtual bool registerClass(const WindowClass& windowClass) = 0;
    virtual bool isClassRegistered(const char* name) = 0;

    // Creates a window of a registered class on the calling thread. Sends GetMinMaxInfo (for
    // top-level windows) and Create to the class procedure, then shows the window if the style
    // has style::Visible. `width` and `height` are the outer size; x and y may be
    // style::DefaultPosition. With a parent the window is a child of it, placed in the parent's
    // client coordinates. Null when the class is unknown, there is no display, or Create
    // answered -1.
    virtual NativeWindow* createWindow(const char* className, const char* title,
                                       std::uint32_t style, std::uint32_t extendedStyle, int x,
                                       int y, int width, int height, NativeWindow* parent,
                                       void* parameter) = 0;
    // Sends Destroy to the window and then to its children, and destroys them all. Owner only.
    virtual bool destroyWindow(NativeWindow* window) = 0;
    // Any thread.
    virtual bool isWindow(NativeWindow* window) = 0;
    virtual NativeWindow* getParent(NativeWindow* window) = 0;
    // Any thread: the id of the owning thread; 0 for a destroyed window.
    virtual std::uint32_t getWindowThreadId(NativeWindow* window) = 0;
    // Any thread: the window system's own id of the window (an X window id), for tools and
    // tests that talk to the window system directly; the server knows it by the time
    // createWindow returns. 0 for a destroyed window.
    virtual std::uintptr_t getSystemId(NativeWindow* window) = 0;

    // The procedure of a window and per-window storage. Any thread. The setters answer the
    // previous value (null or 0 when the window is gone, or `offset` is outside the class's
    // extra bytes).
    virtual WindowProcedure getProcedure(NativeWindow* window) = 0;
    virtual WindowProcedure setProcedure(NativeWindow* window, WindowProcedure procedure) = 0;
    virtual std::intptr_t getUserData(NativeWindow* window) = 0;
    virtual std::intptr_t setUserData(NativeWindow* window, std::intptr_t value) = 0;
    // A pointer-sized value at a byte offset into the window's extra bytes.
    virtual std::intptr_t getExtra(NativeWindow* window, int offset) = 0;
    virtual std::intptr_t setExtra(NativeWindow* window, int offset, std::intptr_t value) = 0;
    // Calls a procedure with a message: how a procedure put in front of another passes on what
    // it does not serve.
    virtual std::intptr_t callProcedure(WindowProcedure procedure, NativeWindow* window,
                                        std::uint32_t code, std::uintptr_t wParam,
                                        std::intptr_t lParam) = 0;
    // What a window does with a message its procedure does not serve.
    virtual std::intptr_t defaultProcedure(NativeWindow* window, std::uint32_t code,
                                           std::uintptr_t wParam, std::intptr_t lParam) = 0;

    // Any thread: the window's procedure with the message, on the owner; the answer is the
    // procedure's (0 when the window is gone before the owner got to it).
    virtual std::intptr_t sendMessage(NativeWindow* window, std::uint32_t code,
                                      std::uintptr_t wParam, std::intptr_t lParam) = 0;
    // Any thread: queues the message for the window's owner.
    virtual bool postMessage(NativeWindow* window, std::uint32_t code, std::uintptr_t wParam,
                             std::intptr_t lParam) = 0;
    // For a key-down that produces a character, queues the Char message behind it. Answers
    // whether it did. A backend whose input method makes the characters as the key events
    // arrive has queued them behind their key already and answers false.
    virtual bool translateMessage(const NativeMessage& message) = 0;
    // Hands a window message of the calling thread's queue to its window's procedure and
    // answers the result; thread messages (no window) and messages of gone windows answer 0.
    virtual std::intptr_t dispatchMessage(const NativeMessage& message) = 0;

    // Painting. invalidateRect: any thread; adds the rectangle (null: the whole client area)
    // to the update region and wakes the owner, whose queue then makes a Paint message once it
    // holds nothing else. The region is kept as its bounding box.
    virtual bool invalidateRect(NativeWindow* window, const WindowRect* rect, bool erase) = 0;
    // Removes the rectangle (null: all) from the update region. A rectangle that does not
    // cover the whole bounding box leaves it as it is. Any thread.
    virtual bool validateRect(NativeWindow* window, const WindowRect* rect) = 0;
    // The bounding box of the update region; false when it is empty.
    virtual bool getUpdateRect(NativeWindow* window, WindowRect& rect) = 0;
    // Owner: starts painting. Sends EraseBackground when the region asks for it, fills `info`
    // and validates the window. Answers the drawable, null on failure.
    virtual NativeWindow* beginPaint(NativeWindow* window, PaintInfo& info) = 0;
    // Owner: ends the painting beginPaint() began; false for a window of another thread or a
    // destroyed one.
    virtual bool endPaint(NativeWindow* window, const PaintInfo& info) = 0;
    // Owner: sends Paint at once when the update region is not empty.
    virtual bool updateWindow(NativeWindow* window) = 0;
    // The drawable of a window, to hand to painting and the Rendering operations: the window
    // itself, as every window keeps its own. Null for a destroyed window.
    virtual NativeWindow* getDrawable(NativeWindow* window) = 0;

    // Text and geometry.
    // Any thread: sends message::SetText (whose default stores it and sets the caption).
    virtual bool setWindowText(NativeWindow* window, const char* text) = 0;
    // Any thread: copies the text into `buffer` (always terminated); answers its full length.
    virtual int getWindowText(NativeWindow* window, char* buffer, int size) = 0;
    // Any thread: (0, 0, width, height) of the client area.
    virtual bool getClientRect(NativeWindow* window, WindowRect& rect) = 0;
    // Any thread: the outer rectangle in screen coordinates.
    virtual bool getWindowRect(NativeWindow* window, WindowRect& rect) = 0;
    // Any thread: a client point to screen coordinates.
    virtual bool clientToScreen(NativeWindow* window, int& x, int& y) = 0;
    // The outer rectangle of a window of that style whose client area is `rect`.
    virtual bool adjustWindowRect(WindowRect& rect, std::uint32_t style,
                                  std::uint32_t extendedStyle) = 0;
    // Any thread: moves and sizes the window (outer size; flags style::NoMove, NoSize, ...).
    // The owner's procedure gets Move and Size before this returns, for what really changed.
    // Top-level windows are held to their tracking sizes, every window to 1 to 32767 pixels.
    // Each request reads a top-level window's tracking sizes again (GetMinMaxInfo) and hands
    // them to the window manager, also one that neither moves nor sizes.
    virtual bool setWindowPosition(NativeWindow* window, int x, int y, int width, int height,
                                   std::uint32_t flags) = 0;
    // Owner: style::Show, Hide, ... Answers whether the window was visible before.
    virtual bool showWindow(NativeWindow* window, int command) = 0;
    // Whether the window is shown.
    virtual bool isWindowVisible(NativeWindow* window) = 0;

    // Any thread: how much larger than at 96 dots per inch the desktop wants things drawn
    // (1.0 when it says nothing; 1.5 at 144 dpi). Read again on every call.
    virtual float contentScale() = 0;

    // Input. The state of a virtual key as the calling thread's messages have shown it so far:
    // key::IsDown while held, key::IsToggled for a lock key that is on.
    virtual std::int16_t keyState(int virtualKey) = 0;
    // Owner: asks for one message::MouseLeave when the pointer leaves the window's client area
    // (at once if it is outside already).
    virtual bool trackMouseLeave(NativeWindow* window) = 0;

    // Colour. On a true-colour display there is no palette: isPaletteDevice answers false and
    // createPalette null. The system palette is a fixed table.
    virtual bool isPaletteDevice(NativeWindow* drawable) = 0;
    virtual int getSystemPaletteEntries(int first, int count, PaletteEntry* entries) = 0;
    virtual NativePalette* createPalette(const PaletteEntry* entries, int count) = 0;
    // Answers the palette that was selected before.
    virtual NativePalette* selectPalette(NativeWindow* drawable, NativePalette* palette,
                                         bool background) = 0;
    // Answers the number of entries mapped into the system palette.
    virtual int realizePalette(NativeWindow* drawable) = 0;
    // Reset a palette's mapping and destroy a palette; false where there are no palettes (a
    // true-colour display) or on failure.
    virtual bool unrealizePalette(NativePalette* palette) = 0;
    virtual bool deletePalette(NativePalette* palette) = 0;
};

// The process's window system, created on first use and never destroyed.
QUORIN_EXPORT Display& display();

} // namespace quorin::platform
