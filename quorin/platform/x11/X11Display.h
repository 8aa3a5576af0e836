#pragma once

#include "quorin/platform/Display.h"
#include "quorin/platform/EventSource.h"
#include "quorin/platform/Rendering.h"
#include "quorin/platform/WindowEvents.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <setjmp.h>

#include <atomic>
#include <bitset>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorin::platform::x11 {

// One connection to the X server. Each thread that owns windows has its own, so the events of
// its windows arrive on its own descriptor; a connection a thread gives up is kept for the next
// thread, with what was looked up on it.
struct Connection {
    ::Display* display = nullptr;
    int screen = 0;
    ::Window root = 0;
    // The cursor of each PointerShape, made on first use (x11_cursor.cpp).
    ::Cursor cursors[10] = {};
    bool detectableRepeat = false;
    bool windowManager = false;
    Atom wmProtocols = 0;
    Atom wmDeleteWindow = 0;
    Atom netWmPing = 0;
    Atom netWmName = 0;
    Atom utf8String = 0;
    Atom motifHints = 0;
    Atom supportingWmCheck = 0;
    // The pixel formats of the screen, numbered from 1 (filled by the GLX backend on first use).
    struct Format;
    std::vector<Format*> formats;
    bool formatsRead = false;
    // The key table and the input method (x11_keyboard.cpp), made with the first top-level
    // window.
    struct Keyboard;
    Keyboard* keyboard = nullptr;
    // Set by Xlib's I/O-error path, on the thread that used the connection, or by
    // connectionClosed on the owner: it is dead, and nothing may wait on it or send it anything
    // again (only freeing what it holds).
    std::atomic<bool> lost{false};
    // The size of Xlib's request buffer, read while Xlib held the socket (see discardRequests).
    long requestBuffer = 0;
};

struct ThreadState;

// The backend's record of one window. Fields marked "shared" are read and written by other
// threads and are guarded by the registry lock; the rest belong to the owning thread.
struct WindowRecord {
    std::uintptr_t id = 0;
    ThreadState* owner = nullptr;
    WindowEvents* events = nullptr;
    WindowRecord* parent = nullptr;
    std::vector<WindowRecord*> children;
    bool topLevel = true;
    // WM_CLASS.
    std::string className;

    Visual* visual = nullptr;
    int depth = 0;
    // Made for a visual other than the screen's default; freed with the window.
    ::Colormap colormap = 0;

    // Shared.
    std::string title;
    // Client area: position in the parent's client area (children) or on the screen
    // (top-level windows), and size.
    int x = 0;
    int y = 0;
    int width = 1;
    int height = 1;
    bool dirty = false;
    WindowRect update;
    int pixelFormat = 0;
    // Written by the owner under the lock.
    ::Window xid = 0;
    bool visible = false;
    // The X window is gone under the program: another client destroyed it, or the connection
    // died. Nothing is sent for it any more, and it is never painted.
    bool gone = false;

    // Owner.
    bool destroying = false;
    bool reparented = false;
    bool active = false;
    bool activatePending = false;
    // The pointer is in the window itself (not in one of its children), as the crossing events
    // have said; and the sink has had pointerEntered without its pointerLeft yet.
    bool pointerInside = false;
    bool pointerEntered = false;
    unsigned long configureSerial = 0;
    // Top-level windows: the loss of this window or one of its children has been reported.
    bool goneReported = false;
    // Top-level windows: the size limits (the frame is the window manager's, outside the X
    // window, so they bound the X window itself).
    int minimumWidth = 1;
    int minimumHeight = 1;
    int maximumWidth = 32767;
    int maximumHeight = 32767;
    // The X windows this one had before it was made again with another visual, until their
    // DestroyNotify comes.
    std::vector<::Window> retired;
    // Top-level windows: the input context of the connection's input method, if it has one.
    // Opening the method takes milliseconds that a program's first frame would wait for, so
    // the context is made with the window's first focus or first key, whichever comes first.
    XIC inputContext = nullptr;
    bool inputContextTried = false;
    // The shape setCursor gave the window. Without one a top-level window has the arrow,
    // defined when the pointer first comes in, for the same reason (loading the cursor theme
    // takes milliseconds), and a child shows its parent's.
    PointerShape cursor = PointerShape::Arrow;
    bool cursorSet = false;
    // The shape is defined on the current X window.
    bool cursorDefined = false;

    NativeWindow* handle() const noexcept { return reinterpret_cast<NativeWindow*>(id); }
};

// One event of a window as the pump read it, waiting in the thread's queue to be handed to
// the window's sink: the queue's entry carries only the record's number.
struct EventRecord {
    enum class Kind : std::uint8_t {
        Moved,
        Resized,
        CloseRequested,
        Activated,
        Key,
        Text,
        PointerMoved,
        PointerButton,
        Wheel,
        PointerEntered,
        PointerLeft,
    };
    Kind kind = Kind::Moved;
    // Moved, Resized: the position or the size. Activated: `down` is whether it is active.
    int x = 0;
    int y = 0;
    // Key: the event, and the left or right variant of a modifier key (VirtualKey.h), for the
    // key state.
    KeyEvent key;
    int sideKey = 0;
    // Text.
    std::uint32_t codePoint = 0;
    std::uint32_t modifiers = 0;
    // The pointer events.
    PointerEvent pointer;
    Button button = Button::Left;
    bool down = false;
    float delta = 0.0f;
};

// A call carried out by a window's owner for another thread (see Registry::runOnOwner).
struct PendingCall {
    std::uintptr_t window = 0;
    std::function<std::intptr_t(WindowRecord*)> body;
    std::intptr_t result = 0;
    bool done = false;
};

// The codes of the window entries this backend queues: an event record, and a paint.
inline constexpr std::uint32_t eventEntry = 0x51E0;
inline constexpr std::uint32_t paintEntry = 0x51E1;
// The calls other threads wait for (runOnOwner), run when the loop takes it.
inline constexpr std::uint32_t callsEntry = 0x51E2;

// The window system's state of one thread: its connection, its windows, and its side of the
// thread's message queue.
struct ThreadState final : EventSource {
    Connection* connection = nullptr;
    std::uint32_t threadId = 0;
    ThreadQueue* queue = nullptr;
    // Windows and rendering contexts made on this thread; at zero the state goes away.
    int users = 0;
    bool inPump = false;
    bool releasePending = false;
    bool lossHandled = false;

    // Owner.
    std::unordered_map<::Window, WindowRecord*> byXid;
    std::vector<WindowRecord*> windows;
    // The events queued and not yet dispatched, oldest first; the first one's number. An entry
    // the queue dropped unseen (it was closed) leaves its record behind until a later one is
    // dispatched.
    std::deque<EventRecord> events;
    std::uint64_t firstEvent = 0;
    // The key state as the thread has dispatched the events (keyState).
    std::uint8_t keys[256] = {};
    // As the events arrive (pump), by key code: held, when the key last went down and up and
    // whether the input method took that event, which tells an event the method hands back
    // from a new one; and the modifier keys held, as modifier bits (0x100: the application
    // key).
    std::bitset<256> pressed;
    ::Time pressedAt[256] = {};
    ::Time releasedAt[256] = {};
    std::bitset<256> pressFiltered;
    std::bitset<256> releaseFiltered;
    std::uint32_t modifierKeysDown = 0;
    // As the events arrive: the pointer buttons held (Button bits) and the window the first of
    // them went down in, which keeps the pointer until they are all up (X's implicit grab).
    std::uint32_t buttonsHeld = 0;
    WindowRecord* grab = nullptr;
    // Windows the server reported missing in an error, to be taken as gone at the next pump.
    std::vector<std::uintptr_t> vanished;
    // X ids of windows that went away under the program: late errors about them say nothing new.
    std::vector<::Window> deadXids;
    // Errors about the thread's windows, reported at the end of the pump unless their window
    // has gone by then.
    std::vector<std::pair<::Window, std::string>> heldErrors;
    // The selections the thread owns and the transfers under way (x11_clipboard.cpp), made on
    // first use.
    struct Clipboard;
    Clipboard* clipboard = nullptr;

    // Shared.
    std::vector<PendingCall*> calls;
    // An entry for the calls is in the queue.
    bool callsQueued = false;
    std::vector<WindowRecord*> dirty;

    int descriptor() override;
    void pump(ThreadQueue& queue) override;
    bool takePaint(NativeMessage& message) override;
    // Hands the event an entry stands for to its window's sink.
    void dispatch(const NativeMessage& message) override;

    void handleEvent(XEvent& event);
    // Keyboard mapping and layout changes; false for any other event (x11_keyboard.cpp).
    bool handleKeyboardNotify(XEvent& event);
    // A key press or release of one of the thread's windows: its key event, then the
    // characters the input method makes of it (x11_keyboard.cpp).
    void handleKey(WindowRecord* window, XEvent& event);
    // The pointer's events of one window: buttons, wheel, moves and crossings.
    void handlePointer(WindowRecord* window, XEvent& event);
    // The pointer is outside every window that still counts it in, and no button is held:
    // each of them gets its pointerLeft.
    void leaveWhereOutside();
    void runPendingCalls();
    // Queues the entry that runs the pending calls, unless one is queued already.
    void queueCalls();
    // A window (and its children) went away under the program: reported once per top-level
    // window, never painted or sent to again; a top-level window then gets closeRequested
    // once, with `close`.
    void windowGone(WindowRecord* window, bool close);
    // The connection died: once, the windows are all gone; a server still there closed only
    // this connection (their close requests follow), else the display is lost for the whole
    // process.
    void connectionLost();
    // The held errors whose window is still there.
    void reportHeldErrors();
    // Queues an event of the window for its sink.
    void post(WindowRecord* window, const EventRecord& record);
    // A window is about to go: nothing of the thread's pointer tracking points at it.
    void forget(WindowRecord* window);
};

// Process-wide: the live windows by handle, idle connections.
struct Registry {
    std::mutex lock;
    std::condition_variable callsDone;
    std::unordered_map<std::uintptr_t, WindowRecord*> windows;
    std::uintptr_t nextId = 1;
    std::vector<Connection*> idle;

    // Under the lock.
    WindowRecord* find(NativeWindow* handle) const;
    // Runs `body` with the window's record on the window's owner: directly on the owner, else
    // queued for it while the caller waits (taking calls meant for itself meanwhile, so two
    // owners calling each other do not deadlock). `missing` when the window is gone.
    std::intptr_t runOnOwner(NativeWindow* handle, std::intptr_t missing,
                             std::function<std::intptr_t(WindowRecord*)> body);
};

Registry& registry();

// The calling thread's state; with `create`, made (with a connection) when there is none.
// Null without a display.
ThreadState* currentState(bool create);
// A window or context of the thread is gone; the last one takes the state with it.
void releaseUser(ThreadState* state);
// The record of a live window of the calling thread; null for another thread's or a gone one.
WindowRecord* ownWindow(NativeWindow* handle);
// Takes the window's update region for a paint: false when it is empty or the window is not
// showing; else `area` is its bounding box and the region is empty again. Under the registry
// lock.
bool takeUpdate(WindowRecord* window, WindowRect& area);
// Adds `area` to the window's update region (one rectangle around all that was added) and
// queues the window for a paint. Under the registry lock.
void addToUpdate(WindowRecord* window, const WindowRect& area);

// X errors of the calling thread are caught instead of reported while a trap is alive.
class ErrorTrap {
public:
    explicit ErrorTrap(::Display* display);
    ~ErrorTrap();
    // Waits for the server to answer everything sent so far; answers the first error code
    // (0 when none).
    int check();

private:
    ::Display* display;
    ErrorTrap* outer;
    int error = 0;
    friend int handleXError(::Display*, XErrorEvent*);
};

// A dead connection's request buffer, empty and of its full size again: what is written there
// is never sent. Xlib hands out no request at all while the buffer is full or while XCB holds
// the socket, and that is for good on a connection that died while XCB held it (Mesa's GLX
// talks through XCB); its callers, Mesa among them, write through the null request they get.
// Owner only, or Xlib's I/O-error path on the owner.
void discardRequests(Connection& connection);
// Xlib has been through its I/O-error path for the connection (on whichever thread used it).
bool connectionBroken(::Display* display);
// Called last in a connection's exit handler that returns: the call that met the error goes on
// with Xlib's locks as it left them. Only on the thread inside that call.
void resumeAfterLoss(::Display* display);
// The room Xlib's request buffer has now: its full size while Xlib holds the socket, 0 while
// XCB does.
long requestBufferRoom(::Display* display);

// While one lives, the calling thread is inside GLX on the connection, setting up what a view's
// first frame needs (configurations, contexts, binding a drawable). A connection that dies
// there cannot be handed back to the GL library: its error path goes on as if the replies had
// come (null replies read, sizes never answered), so the process ends instead, as the loss
// would a moment later: one line, status 1 for a lost display, 0 when only the connection was
// closed (a killed client; its windows are gone). Xlib's I/O-error path ends it at once; a
// fault of the GL library on the closed connection lands at `faulted`, which the frame that
// made the object sets right after it, and ends it there, out of the signal handler:
//
//     GlxSetUp setUp(connection);
//     if (sigsetjmp(setUp.faulted, 1) != 0) {
//         setUp.end();
//     }
//
// Owner only.
class GlxSetUp {
public:
    explicit GlxSetUp(Connection& connection);
    ~GlxSetUp();
    GlxSetUp(const GlxSetUp&) = delete;
    GlxSetUp& operator=(const GlxSetUp&) = delete;

    [[noreturn]] void end();

    Connection& connection;
    GlxSetUp* const outer;
    sigjmp_buf faulted;
};

// Missing extensions go to the error sink, and on a broken connection say nothing, once the
// extension library is loaded (the GL library brings it). Any thread.
void catchMissingExtensions();

// Whether the connection is dead: marked lost, or closed by the server though Xlib has not
// read that yet (the GL library's own XCB requests see it first and tell no one); a closed one
// is marked lost. Owner only.
bool connectionClosed(Connection& connection);

// Neither the window nor its connection is gone: requests for it reach a live X window.
bool isLive(const WindowRecord* window);

// Gives a window a new X window of another visual behind the same handle (the visual of an X
// window is fixed at creation). Owner only.
bool recreateWindow(WindowRecord* window, Visual* visual, int depth);

// The input context of a top-level window, made again for its current X window (after it was
// made or made again), dropped, and focused (x11_keyboard.cpp). Owner only.
void attachInputContext(WindowRecord* window);
void detachInputContext(WindowRecord* window);
void focusInputContext(WindowRecord* window, bool focused);
// Attaches the input context of a top-level window unless that was tried for its X window.
void wantInputContext(WindowRecord* window);
// Defines the window's cursor (the arrow for a top-level window that was given none) unless
// that was done for its X window (x11_cursor.cpp). Owner only.
void wantCursor(WindowRecord* window);
// The connection's cursors go with it.
void forgetCursors(Connection& connection);
// The thread's clipboard (x11_clipboard.cpp): the selection events of its window and of the
// windows it is sending to (false for any other event), and its end with the thread's state.
bool handleSelectionEvent(ThreadState* state, XEvent& event);
void forgetClipboard(ThreadState* state);
// The connection's key table and input method go with it.
void forgetKeyboard(Connection* connection);
// The key table is read again from the server before the next key.
void keyboardMayHaveChanged(Connection* connection);
// The modifier bits of an event's state: what it says is held, each on the side whose key the
// thread saw go down (x11_keyboard.cpp).
std::uint32_t modifiersOf(unsigned int state, std::uint32_t keysDown);
// _NET_WM_PID and WM_CLIENT_MACHINE of a top-level window (x11_desktop.cpp).
void setDesktopProperties(Connection& connection, WindowRecord* window);

// The prefixes of this backend's lines in the error sink (ErrorSink::report).
inline constexpr const char* x11Prefix = "X11: ";
inline constexpr const char* glxPrefix = "GLX: ";

class X11Display final : public Display {
public:
    bool isAvailable() override;
    void setLostHandler(LostHandler handler) override;
    NativeWindow* createWindow(const WindowOptions& options, WindowEvents* events) override;
    bool destroyWindow(NativeWindow* window) override;
    bool isWindow(NativeWindow* window) override;
    NativeWindow* getParent(NativeWindow* window) override;
    std::uint32_t getWindowThreadId(NativeWindow* window) override;
    std::uintptr_t getSystemId(NativeWindow* window) override;
    bool runOnOwner(NativeWindow* window, void (*task)(void* context), void* context) override;
    bool invalidate(NativeWindow* window, const WindowRect* rect) override;
    bool update(NativeWindow* window) override;
    bool setTitle(NativeWindow* window, const char* text) override;
    int getTitle(NativeWindow* window, char* buffer, int size) override;
    bool getClientRect(NativeWindow* window, WindowRect& rect) override;
    bool getWindowRect(NativeWindow* window, WindowRect& rect) override;
    bool clientToScreen(NativeWindow* window, int& x, int& y) override;
    bool setGeometry(NativeWindow* window, int x, int y, int width, int height, bool move,
                     bool size) override;
    bool setSizeLimits(NativeWindow* window, int minimumWidth, int minimumHeight, int maximumWidth,
                       int maximumHeight) override;
    bool show(NativeWindow* window, bool visible) override;
    bool isVisible(NativeWindow* window) override;
    float contentScale() override;
    std::int16_t keyState(int key) override;
    bool setCursor(NativeWindow* window, PointerShape shape) override;
    bool setClipboardText(Selection selection, const char* utf8, std::size_t length) override;
    bool getClipboardText(Selection selection, std::string& text) override;
};

// OpenGL through GLX on the windows of X11Display.
class GlxRendering final : public Rendering {
public:
    int choosePixelFormat(NativeWindow* handle, const PixelFormat& request) override;
    int choosePixelFormat(NativeWindow* handle, const PixelFormat& request,
                          const ContextRequest& context) override;
    bool setPixelFormat(NativeWindow* handle, int format) override;
    int describePixelFormat(NativeWindow* handle, int format, PixelFormat& described) override;
    NativeGLContext* createContext(NativeWindow* handle) override;
    NativeGLContext* createContext(NativeWindow* handle, const ContextRequest& request) override;
    bool setSwapInterval(int interval) override;
    bool makeCurrent(NativeWindow* handle, NativeGLContext* contextHandle) override;
    bool deleteContext(NativeGLContext* contextHandle) override;
    NativeGLContext* currentContext() override;
    NativeWindow* currentWindow() override;
    bool swapBuffers(NativeWindow* handle) override;
    bool isPaletteDevice(NativeWindow* handle) override;
    int systemPalette(int first, int count, PaletteColor* colors) override;
    bool setPalette(NativeWindow* handle, const PaletteColor* colors, int count) override;
    Procedure getProcAddress(const char* name) override;
};

} // namespace quorin::platform::x11
