#pragma once

#include "quorin/Export.h"
#include "quorin/platform/NativeMessage.h"
#include "quorin/platform/WindowEvents.h"
#include "quorin/platform/WindowRect.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorin::platform {

// What a new window is. A top-level window has a caption, a system menu, a sizing border and a
// maximise box (no minimise box): the one kind the framework makes.
struct QUORIN_EXPORT WindowOptions {
    // The position that lets the window system choose.
    static constexpr int DefaultPosition = static_cast<int>(0x80000000u);

    // With a parent the window is a child of it; without, a top-level window.
    NativeWindow* parent = nullptr;
    // The name the window system files the window under (the Win32 window class, X11's
    // WM_CLASS), for tools and tests that look for it.
    const char* className = "";
    // The caption of a top-level window; a child's window name.
    const char* title = "";
    // The client area's top-left corner (the parent's client coordinates for a child) and its
    // size. A top-level window may take DefaultPosition.
    int x = DefaultPosition;
    int y = DefaultPosition;
    int width = 0;
    int height = 0;
    // The smallest and largest outer size (borders and caption included) the user may give a
    // top-level window; see setSizeLimits().
    int minimumWidth = 1;
    int minimumHeight = 1;
    int maximumWidth = 32767;
    int maximumHeight = 32767;
    // Shown at once.
    bool visible = true;
};

// The pointer's shapes a window can show while the pointer is over it.
enum class PointerShape : std::uint8_t {
    Arrow,
    IBeam,
    Hand,
    Crosshair,
    // Resizing left and right, up and down, and along the two diagonals (top-left to
    // bottom-right, top-right to bottom-left).
    ResizeHorizontal,
    ResizeVertical,
    ResizeDiagonalDown,
    ResizeDiagonalUp,
    NotAllowed,
    Busy,
};

// Where text is cut and pasted: the clipboard, and the selection the last selected text offers
// (X11's PRIMARY, pasted with the middle button), which systems without one do not keep.
enum class Selection : std::uint8_t { Clipboard, Primary };

// The window system below the framework: native windows, their events, repainting, geometry
// and input state. Each window reports what happens to it through the WindowEvents sink it was
// made with.
//
// A window belongs to the thread that created it. Its events arrive in that thread's
// ThreadQueue and its sink is only ever called on that thread. Operations marked "any thread"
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

    // Creates a window on the calling thread, which owns it from then on. `events` gets
    // created(), then the window's first moved() and resized(); the window is shown if
    // `options.visible`. Null when there is no display or the parent is not the calling thread's.
    // The sink must outlive the window.
    virtual NativeWindow* createWindow(const WindowOptions& options, WindowEvents* events) = 0;
    // Destroys the window and its children, each sink getting destroyed() (the parent's
    // first). Owner only.
    virtual bool destroyWindow(NativeWindow* window) = 0;
    // Any thread.
    virtual bool isWindow(NativeWindow* window) = 0;
    virtual NativeWindow* getParent(NativeWindow* window) = 0;
    // Any thread: the id of the owning thread; 0 for a destroyed window.
    virtual std::uint32_t getWindowThreadId(NativeWindow* window) = 0;
    // Any thread: the window system's own id of the window (an X window id, an HWND), for
    // tools and tests that talk to the window system directly; the server knows it by the time
    // createWindow returns. 0 for a destroyed window.
    virtual std::uintptr_t getSystemId(NativeWindow* window) = 0;

    // Any thread: runs `task` with `context` on the window's owning thread, the next time that
    // thread takes messages, and waits for it; on the owner it runs at once. False, with the
    // task not run, when the window is gone before the owner got to it.
    virtual bool runOnOwner(NativeWindow* window, void (*task)(void* context), void* context) = 0;

    // Repainting. Any thread: adds the rectangle (null: the whole client area) to the update
    // region and wakes the owner, whose queue then calls exposed() once it holds nothing else.
    // The region is kept as its bounding box, so repaint requests coalesce.
    virtual bool invalidate(NativeWindow* window, const WindowRect* rect) = 0;
    // Owner: calls exposed() at once when the update region is not empty.
    virtual bool update(NativeWindow* window) = 0;

    // Text and geometry.
    // Any thread: the caption of a top-level window, the name of a child.
    virtual bool setTitle(NativeWindow* window, const char* text) = 0;
    // Any thread: copies the text into `buffer` (always terminated); answers its full length.
    virtual int getTitle(NativeWindow* window, char* buffer, int size) = 0;
    // Any thread: (0, 0, width, height) of the client area.
    virtual bool getClientRect(NativeWindow* window, WindowRect& rect) = 0;
    // Any thread: the outer rectangle in screen coordinates.
    virtual bool getWindowRect(NativeWindow* window, WindowRect& rect) = 0;
    // Any thread: a client point to screen coordinates.
    virtual bool clientToScreen(NativeWindow* window, int& x, int& y) = 0;
    // Any thread: places the client area at (x, y) (as in WindowOptions) and gives it
    // width × height, each only when `move` or `size` asks. The owner's sink gets moved() and
    // resized() before this returns, for what really changed. A top-level window is held to
    // its size limits, every window to 1 to 32767 pixels.
    virtual bool setGeometry(NativeWindow* window, int x, int y, int width, int height, bool move,
                             bool size) = 0;
    // Any thread: the smallest and largest outer size of a top-level window, handed to the
    // window manager at once; the window is brought inside them.
    virtual bool setSizeLimits(NativeWindow* window, int minimumWidth, int minimumHeight,
                               int maximumWidth, int maximumHeight) = 0;
    // Owner: shows or hides the window. Answers whether it was visible before.
    virtual bool show(NativeWindow* window, bool visible) = 0;
    // Whether the window is shown.
    virtual bool isVisible(NativeWindow* window) = 0;

    // Any thread: how much larger than at 96 dots per inch the desktop wants things drawn
    // (1.0 when it says nothing; 1.5 at 144 dpi). Read again on every call.
    virtual float contentScale() = 0;

    // Input state: a key as the calling thread's events have shown it so far: key::IsDown
    // while held, key::IsToggled for a lock key that is on.
    virtual std::int16_t keyState(int key) = 0;

    // Cursors and the clipboard.
    //
    // Owner: the shape the pointer takes over the window's client area (a child window's
    // shape over its own area; a child that was given none shows its parent's). A window
    // starts with the arrow.
    virtual bool setCursor(NativeWindow* window, PointerShape shape) = 0;
    // A thread that has windows: offers the UTF-8 text as the content of `selection` to every
    // program (this one included) until another takes it over. False when the system has no
    // such selection (Primary on Win32) or it cannot be taken.
    virtual bool setClipboardText(Selection selection, const char* utf8, std::size_t length) = 0;
    // A thread that has windows: the text `selection` holds now, as UTF-8 in `text`. False,
    // with `text` empty, when it holds no text, nobody owns it, or its owner did not answer
    // within a few seconds; the thread's loop then goes on.
    virtual bool getClipboardText(Selection selection, std::string& text) = 0;
};

// The process's window system, created on first use and never destroyed.
QUORIN_EXPORT Display& display();

} // namespace quorin::platform
