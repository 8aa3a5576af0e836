#pragma once

// The display-less backend: windows that exist only in this process, drawn by OpenGL on EGL's
// surfaceless platform into one pbuffer each. Nothing shows them and nobody can touch them:
// their events are their creation, moves, sizes and paints; input comes only from what the
// program posts to its own queues. For programs and tests that draw and read back without a
// display server.

#include "quorin/platform/Display.h"
#include "quorin/platform/EventSource.h"
#include "quorin/platform/Rendering.h"
#include "quorin/platform/WindowEvents.h"

#include <EGL/egl.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorin::platform::egl {

struct ThreadState;

// The backend's record of one window. Fields marked "shared" are read and written by other
// threads under the registry lock; the rest belong to the owning thread.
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
    int x = 0;
    int y = 0;
    int width = 1;
    int height = 1;
    bool visible = false;
    bool dirty = false;
    WindowRect update;
    int pixelFormat = 0;

    // Owner.
    bool destroying = false;
    int minimumWidth = 1;
    int minimumHeight = 1;
    int maximumWidth = 32767;
    int maximumHeight = 32767;
    // The window's pixels: a pbuffer of its client size, made with its pixel format and made
    // again when the size changes (egl_context.cpp).
    EGLSurface surface = EGL_NO_SURFACE;
    int surfaceWidth = 0;
    int surfaceHeight = 0;
    // The format was chosen for a request that wants sRGB writes: the pbuffer's colour space.
    bool srgb = false;

    NativeWindow* handle() const noexcept { return reinterpret_cast<NativeWindow*>(id); }
};

// A call carried out by a window's owner for another thread (see Registry::runOnOwner).
struct PendingCall {
    std::uintptr_t window = 0;
    std::function<std::intptr_t(WindowRecord*)> body;
    std::intptr_t result = 0;
    bool done = false;
};

// The codes of the window entries this backend queues: a paint, the calls other threads wait
// for, and a top-level window's activation (the entry's value: 1 active, 0 no longer).
inline constexpr std::uint32_t paintEntry = 0x5EE1;
inline constexpr std::uint32_t callsEntry = 0x5EE2;
inline constexpr std::uint32_t activeEntry = 0x5EE3;

// The window system's state of one thread: its windows and its side of the thread's queue.
// Made with the thread's first window or context, it lasts until the thread ends.
struct ThreadState final : EventSource {
    std::uint32_t threadId = 0;
    ThreadQueue* queue = nullptr;
    // Owner.
    std::vector<WindowRecord*> windows;
    // Shared.
    std::vector<PendingCall*> calls;
    bool callsQueued = false;
    std::vector<WindowRecord*> dirty;

    // Nothing arrives from outside: the queue sleeps on its own wake-up alone.
    int descriptor() override { return -1; }
    // Queues the entry for the calls from other threads, which run from the loop.
    void pump(ThreadQueue& queue) override;
    bool takePaint(NativeMessage& message) override;
    void dispatch(const NativeMessage& message) override;

    void runPendingCalls();
};

// Process-wide: the live windows by handle.
struct Registry {
    std::mutex lock;
    std::condition_variable callsDone;
    std::unordered_map<std::uintptr_t, WindowRecord*> windows;
    std::uintptr_t nextId = 1;
    // The active top-level window: the one shown last, as a window manager would have it (0
    // for none). Its owner hears of each change through an entry of its queue.
    std::uintptr_t active = 0;

    // Under the lock.
    WindowRecord* find(NativeWindow* handle) const;
    // Runs `body` with the window's record on the window's owner: directly on the owner, else
    // queued for it while the caller waits (taking calls meant for itself meanwhile, so two
    // owners calling each other do not deadlock). `missing` when the window is gone.
    std::intptr_t runOnOwner(NativeWindow* handle, std::intptr_t missing,
                             std::function<std::intptr_t(WindowRecord*)> body);
};

Registry& registry();

// The calling thread's state; with `create`, made when there is none. Null when the surfaceless
// platform cannot be had.
ThreadState* currentState(bool create);
// The record of a live window of the calling thread; null for another thread's or a gone one.
WindowRecord* ownWindow(NativeWindow* handle);

// The process's surfaceless EGL display, initialised on first use with the desktop OpenGL API;
// EGL_NO_DISPLAY when the platform is not there (said once through the error sink when
// `report`). Any thread.
EGLDisplay eglDisplay(bool report = true);
// Whether EGL's surfaceless platform initialises here (with a configuration that draws desktop
// OpenGL into pbuffers). Says nothing. Any thread.
bool surfacelessAvailable();

// The window and all its parents are shown. Under the registry lock.
bool isShowing(const WindowRecord* window);
// Takes the window's update region for a paint: false when it is empty or the window is not
// showing; else `area` is its bounding box and the region is empty again. Under the registry
// lock.
bool takeUpdate(WindowRecord* window, WindowRect& area);

// The top-level window becomes the active one (`active`), or stops being it; the owners of
// both are told through their queues. Under the registry lock.
void setActive(WindowRecord* window, bool active);

// The window's pbuffer follows its client size: made again when the size changed, and made
// current again when it was the calling thread's drawable (egl_context.cpp). Owner only.
void followClientSize(WindowRecord* window);
// The window's pixels go with it; a thread that has it current draws nowhere from then on.
// Owner only.
void dropSurface(WindowRecord* window);
// The thread ends: its contexts go (egl_context.cpp).
void dropThreadContexts(ThreadState* state);

// The prefix of this backend's lines in the error sink (ErrorSink::report).
inline constexpr const char* eglPrefix = "EGL: ";

class EglDisplay final : public Display {
public:
    bool isAvailable() override;
    // Nothing can go away under the program: the handler is kept and never called.
    void setLostHandler(LostHandler handler) override;
    NativeWindow* createWindow(const WindowOptions& options, WindowEvents* events) override;
    bool destroyWindow(NativeWindow* window) override;
    bool isWindow(NativeWindow* window) override;
    NativeWindow* getParent(NativeWindow* window) override;
    std::uint32_t getWindowThreadId(NativeWindow* window) override;
    // The handle's own number: there is no window system to know it by another.
    std::uintptr_t getSystemId(NativeWindow* window) override;
    bool runOnOwner(NativeWindow* window, void (*task)(void* context), void* context) override;
    bool invalidate(NativeWindow* window, const WindowRect* rect) override;
    bool update(NativeWindow* window) override;
    bool setTitle(NativeWindow* window, const char* text) override;
    int getTitle(NativeWindow* window, char* buffer, int size) override;
    bool getClientRect(NativeWindow* window, WindowRect& rect) override;
    // No frame: the outer rectangle is the client area, placed as asked.
    bool getWindowRect(NativeWindow* window, WindowRect& rect) override;
    bool clientToScreen(NativeWindow* window, int& x, int& y) override;
    bool setGeometry(NativeWindow* window, int x, int y, int width, int height, bool move,
                     bool size) override;
    bool setSizeLimits(NativeWindow* window, int minimumWidth, int minimumHeight, int maximumWidth,
                       int maximumHeight) override;
    bool show(NativeWindow* window, bool visible) override;
    bool isVisible(NativeWindow* window) override;
    // Always 1.0: no desktop asks for more.
    float contentScale() override;
    // No key or button ever reaches the backend: 0 for every key.
    std::int16_t keyState(int key) override;
    // No pointer is shown: a live window takes any shape, and shows nothing.
    bool setCursor(NativeWindow* window, PointerShape shape) override;
    // With no other program to share them, the clipboard and the selection are the process's
    // own: what one thread offers, every thread of the program reads back.
    bool setClipboardText(Selection selection, const char* utf8, std::size_t length) override;
    bool getClipboardText(Selection selection, std::string& text) override;
};

// OpenGL on the windows of EglDisplay: desktop OpenGL (EGL_OPENGL_API) contexts, compatibility
// profile unless a request asks otherwise, drawing into each window's pbuffer, so framebuffer 0
// is the window and glReadPixels reads what was drawn.
//
// Pixel formats are the display's configurations that draw desktop OpenGL into pbuffers
// (EGL_PBUFFER_BIT, EGL_OPENGL_BIT, RGB colour buffers), numbered from 1 in the display's
// order. A pbuffer has one colour buffer, which OpenGL draws and reads as GL_BACK (while
// glGetBooleanv(GL_DOUBLEBUFFER) answers false); describePixelFormat reports DoubleBuffer for
// every format, since what a double-buffered window promises holds: drawing goes to GL_BACK,
// which the read-backs read, and swapBuffers (a flush: nothing is shown) ends the frame. So a
// request for double buffering matches every format.
class EglRendering final : public Rendering {
public:
    int choosePixelFormat(NativeWindow* handle, const PixelFormat& request) override;
    int choosePixelFormat(NativeWindow* handle, const PixelFormat& request,
                          const ContextRequest& context) override;
    bool setPixelFormat(NativeWindow* handle, int format) override;
    int describePixelFormat(NativeWindow* handle, int format, PixelFormat& described) override;
    NativeGLContext* createContext(NativeWindow* handle) override;
    NativeGLContext* createContext(NativeWindow* handle, const ContextRequest& request) override;
    // A pbuffer waits for no display refresh: every interval from 0 up is taken.
    bool setSwapInterval(int interval) override;
    bool makeCurrent(NativeWindow* handle, NativeGLContext* contextHandle) override;
    bool deleteContext(NativeGLContext* contextHandle) override;
    NativeGLContext* currentContext() override;
    NativeWindow* currentWindow() override;
    // Flushes what was drawn into the window's pbuffer.
    bool swapBuffers(NativeWindow* handle) override;
    bool isPaletteDevice(NativeWindow* handle) override;
    int systemPalette(int first, int count, PaletteColor* colors) override;
    bool setPalette(NativeWindow* handle, const PaletteColor* colors, int count) override;
    Procedure getProcAddress(const char* name) override;
};

} // namespace quorin::platform::egl
