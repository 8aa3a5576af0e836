#pragma once

#include "quorin/platform/Display.h"
#include "quorin/platform/EventSource.h"
#include "quorin/platform/KeyTable.h"
#include "quorin/platform/Rendering.h"
#include "quorin/platform/WindowEvents.h"

#include <EGL/egl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_compositor;
struct wl_subcompositor;
struct wl_shm;
struct wl_seat;
struct wl_pointer;
struct wl_keyboard;
struct wl_output;
struct wl_surface;
struct wl_subsurface;
struct wl_callback;
struct wl_buffer;
struct wl_egl_window;
struct wl_cursor_theme;
struct xdg_wm_base;
struct xdg_surface;
struct xdg_toplevel;
struct zxdg_decoration_manager_v1;
struct zwp_text_input_manager_v3;
struct zwp_text_input_v3;
struct zxdg_toplevel_decoration_v1;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct xkb_compose_table;
struct xkb_compose_state;

namespace quorin::platform::wayland {

using Clock = std::chrono::steady_clock;

struct ThreadState;

// One output of the compositor and the scale it asks for.
struct Output {
    wl_output* output = nullptr;
    std::uint32_t name = 0;
    int scale = 1;
};

// The keyboard of a connection's seat: its xkbcommon keymap and state, the compose state for
// dead keys and Compose, the key tables of its layouts, and the repeat the compositor asks for
// (wayland_keyboard.cpp).
struct Keyboard {
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;
    xkb_compose_table* composeTable = nullptr;
    xkb_compose_state* compose = nullptr;
    // By layout (XKB group), made on the first key of that layout.
    std::vector<keys::KeyEntry> tables;
    std::vector<bool> built;
    // Key repeat: presses per second (0: none) and the delay before the first.
    int repeatRate = 25;
    int repeatDelay = 600;
    // The key being repeated (Wayland key code + 8), 0 for none, and when it repeats next.
    std::uint32_t repeating = 0;
    Clock::time_point nextRepeat{};
};

// One connection to the compositor, with the globals the backend uses and its own EGL display.
// Each thread that owns windows has its own, so its windows' events arrive on its descriptor.
struct Connection {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_subcompositor* subcompositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    std::uint32_t seatVersion = 0;
    wl_pointer* pointer = nullptr;
    wl_keyboard* keyboard = nullptr;
    xdg_wm_base* wmBase = nullptr;
    zxdg_decoration_manager_v1* decorations = nullptr;
    zwp_text_input_manager_v3* textInputs = nullptr;
    std::vector<Output> outputs;
    // The arrow cursor, loaded on the pointer's first entry.
    wl_cursor_theme* cursorTheme = nullptr;
    wl_surface* cursorSurface = nullptr;
    bool cursorTried = false;
    // EGL on this connection, initialised on first use (wayland_egl.cpp).
    EGLDisplay egl = EGL_NO_DISPLAY;
    bool eglTried = false;
    struct Format;
    std::vector<Format*> formats;
    Keyboard keys;
    // The connection failed (the compositor went, or ended it for a protocol error): nothing is
    // sent on it any more.
    bool lost = false;
};

// The backend's record of one window. Fields marked "shared" are guarded by the registry lock;
// the rest belong to the owning thread.
struct WindowRecord {
    std::uintptr_t id = 0;
    ThreadState* owner = nullptr;
    WindowEvents* events = nullptr;
    WindowRecord* parent = nullptr;
    std::vector<WindowRecord*> children;
    bool topLevel = true;
    std::string className;

    // Shared.
    std::string title;
    // Client area: a child's position in its parent's client area (a top-level window's is the
    // compositor's and always reported as (0, 0)), and its size.
    int x = 0;
    int y = 0;
    int width = 1;
    int height = 1;
    bool dirty = false;
    WindowRect update;
    int pixelFormat = 0;
    std::uint32_t surfaceId = 0;
    bool visible = false;
    // The connection died under it, or it was destroyed: never painted or sent to again.
    bool gone = false;

    // Owner.
    // The pointer's shape over the window, shown each time the pointer enters it.
    PointerShape shape = PointerShape::Arrow;
    wl_surface* surface = nullptr;
    wl_subsurface* subsurface = nullptr;
    xdg_surface* xdgSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    zxdg_toplevel_decoration_v1* decoration = nullptr;
    // The first configure of the current role objects has come and been acknowledged.
    bool configured = false;
    // What the compositor's last xdg_toplevel.configure asked for (0: the client's choice).
    int configureWidth = 0;
    int configureHeight = 0;
    bool configureActive = false;
    // The compositor shows the window as the active one, as the last configure said.
    bool active = false;
    // Top-level windows without a GL surface show a plain buffer of their size.
    wl_buffer* plainBuffer = nullptr;
    int plainWidth = 0;
    int plainHeight = 0;
    // The GL surface of a window with a pixel format (wayland_egl.cpp).
    wl_egl_window* eglWindow = nullptr;
    EGLSurface eglSurface = EGL_NO_SURFACE;
    bool intervalSet = false;
    // The frame callback asked for with the last swap, and when; paints wait for it, up to
    // framePacingBound.
    wl_callback* frame = nullptr;
    Clock::time_point frameAsked{};
    bool destroying = false;
    bool pointerInside = false;
    bool pointerEntered = false;
    bool goneReported = false;
    int minimumWidth = 1;
    int minimumHeight = 1;
    int maximumWidth = 32767;
    int maximumHeight = 32767;

    NativeWindow* handle() const noexcept { return reinterpret_cast<NativeWindow*>(id); }
};

// A paint waits for the compositor's frame callback of the last swap for at most this long, so
// a hidden or covered window (which gets no callbacks) still paints.
inline constexpr std::chrono::milliseconds framePacingBound{100};

// One event of a window as the pump read it, waiting in the thread's queue for the window's
// sink: the queue's entry carries only the record's number.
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
    int x = 0;
    int y = 0;
    KeyEvent key;
    int sideKey = 0;
    // Key: the lock keys' state after the event (bit 0 Caps Lock, 1 Num Lock, 2 Scroll Lock).
    std::uint8_t locks = 0;
    std::uint32_t codePoint = 0;
    std::uint32_t modifiers = 0;
    PointerEvent pointer;
    Button button = Button::Left;
    bool down = false;
    float delta = 0.0f;
};

struct PendingCall {
    std::uintptr_t window = 0;
    std::function<std::intptr_t(WindowRecord*)> body;
    std::intptr_t result = 0;
    bool done = false;
};

inline constexpr std::uint32_t eventEntry = 0x51F0;
inline constexpr std::uint32_t paintEntry = 0x51F1;
inline constexpr std::uint32_t callsEntry = 0x51F2;

// The window system's state of one thread: its connection, its windows and its side of the
// thread's queue.
struct ThreadState final : EventSource {
    Connection* connection = nullptr;
    std::uint32_t threadId = 0;
    ThreadQueue* queue = nullptr;
    int users = 0;
    bool inPump = false;
    bool releasePending = false;
    bool lossHandled = false;
    // What the queue sleeps on: the connection's descriptor and the timer of key repeats and
    // paint pacing, together (an epoll descriptor).
    int wakeDescriptor = -1;
    int timer = -1;

    // Owner.
    std::unordered_map<wl_surface*, WindowRecord*> bySurface;
    std::vector<WindowRecord*> windows;
    std::deque<EventRecord> events;
    std::uint64_t firstEvent = 0;
    std::uint8_t keys[256] = {};
    // As the events arrive: the modifier keys held (modifier bits, 0x100 the application key),
    // the top-level window with the keyboard focus, the pointer's window and position, the
    // buttons held and the window the first went down in.
    std::uint32_t modifierKeysDown = 0;
    WindowRecord* keyboardFocus = nullptr;
    WindowRecord* pointerWindow = nullptr;
    std::uint32_t pointerSerial = 0;
    int pointerX = 0;
    int pointerY = 0;
    std::uint32_t buttonsHeld = 0;
    WindowRecord* grab = nullptr;
    // A discrete wheel step came in this pointer frame: the continuous value that follows it is
    // the same turn.
    bool discreteSeen = false;
    float wheelRemainder = 0.0f;
    // The seat's text input, where the compositor offers one: the window it is enabled for and
    // the text the input method committed, handed on at its done.
    zwp_text_input_v3* textInput = nullptr;
    WindowRecord* textFocus = nullptr;
    std::string pendingText;

    // Shared.
    std::vector<PendingCall*> calls;
    bool callsQueued = false;
    std::vector<WindowRecord*> dirty;

    int descriptor() override;
    void pump(ThreadQueue& queue) override;
    bool takePaint(NativeMessage& message) override;
    void dispatch(const NativeMessage& message) override;

    void post(WindowRecord* window, const EventRecord& record);
    void runPendingCalls();
    void queueCalls();
    // Sets the timer for the earliest of the next key repeat and `paintDeadline` (if any).
    void armTimer(Clock::time_point paintDeadline, bool paintWaits);
    // The key repeats due by now (wayland_keyboard.cpp).
    void repeatKeys();
    void connectionLost();
    void forget(WindowRecord* window);
    // The pointer is outside every window that still counts it in, with no button held.
    void leaveWhereOutside();
    std::uint32_t currentModifiers() const;
};

struct Registry {
    std::mutex lock;
    std::condition_variable callsDone;
    std::unordered_map<std::uintptr_t, WindowRecord*> windows;
    std::uintptr_t nextId = 1;

    WindowRecord* find(NativeWindow* handle) const;
    std::intptr_t runOnOwner(NativeWindow* handle, std::intptr_t missing,
                             std::function<std::intptr_t(WindowRecord*)> body);
};

Registry& registry();
ThreadState* currentState(bool create);
void releaseUser(ThreadState* state);
WindowRecord* ownWindow(NativeWindow* handle);
bool takeUpdate(WindowRecord* window, WindowRect& area);
void addToUpdate(WindowRecord* window, const WindowRect& area);
bool isLive(const WindowRecord* window);
bool isShowing(const WindowRecord* window);
WindowRecord* topLevelOf(WindowRecord* window);

// The seat's listeners (wayland_event.cpp, wayland_keyboard.cpp).
void attachPointer(ThreadState* state);
void attachKeyboard(ThreadState* state);
void forgetKeyboard(Connection& connection);
void attachTextInput(ThreadState* state);
void detachTextInput(ThreadState* state);
// The pointer's shape from the cursor theme, for the entry whose serial is given
// (wayland_display.cpp).
void showCursor(ThreadState* state, std::uint32_t serial, PointerShape shape);
// The process's content scale as the outputs say.
void noteOutputScale(int scale);
// A top-level window's plain buffer, made again at its size (wayland_window.cpp).
void attachPlainBuffer(WindowRecord* window);
// A window's GL surface goes (wayland_egl.cpp).
void destroyGLSurface(WindowRecord* window);
void resizeGLSurface(WindowRecord* window);
void forgetFormats(Connection& connection);

inline constexpr const char* waylandPrefix = "Wayland: ";
inline constexpr const char* eglPrefix = "EGL: ";

class WaylandDisplay final : public Display {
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
    // The shape is the window's, shown whenever the pointer enters it (and at once when the
    // pointer is over it), from the cursor theme.
    bool setCursor(NativeWindow* window, PointerShape shape) override;
    // The Wayland data device is not spoken yet: no clipboard, no selection (false, nothing
    // read).
    bool setClipboardText(Selection selection, const char* utf8, std::size_t length) override;
    bool getClipboardText(Selection selection, std::string& text) override;
};

// OpenGL through EGL on the windows of WaylandDisplay.
class EglRendering final : public Rendering {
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

} // namespace quorin::platform::wayland
