#pragma once

#include "quorin/platform/Display.h"
#include "quorin/platform/Rendering.h"

namespace quorin::platform::win32 {

// The window layer of the Win32 backend, on user32, gdi32 and opengl32 (win32_window.cpp,
// win32_event.cpp, win32_input.cpp, win32_palette.cpp, win32_cursor.cpp, win32_clipboard.cpp,
// wgl_context.cpp). A NativeWindow is the HWND itself. The backend registers a class of its own for
// every class name it is given, and every window of them runs the backend's one procedure, which
// turns the system's messages into the calls of the window's WindowEvents.
class Win32Display final : public Display {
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

class WglRendering final : public Rendering {
public:
    int choosePixelFormat(NativeWindow* window, const PixelFormat& request) override;
    int choosePixelFormat(NativeWindow* window, const PixelFormat& request,
                          const ContextRequest& context) override;
    bool setPixelFormat(NativeWindow* window, int format) override;
    int describePixelFormat(NativeWindow* window, int format, PixelFormat& described) override;
    NativeGLContext* createContext(NativeWindow* window) override;
    NativeGLContext* createContext(NativeWindow* window, const ContextRequest& request) override;
    bool setSwapInterval(int interval) override;
    bool makeCurrent(NativeWindow* window, NativeGLContext* context) override;
    bool deleteContext(NativeGLContext* context) override;
    NativeGLContext* currentContext() override;
    NativeWindow* currentWindow() override;
    bool swapBuffers(NativeWindow* window) override;
    bool isPaletteDevice(NativeWindow* window) override;
    int systemPalette(int first, int count, PaletteColor* colors) override;
    bool setPalette(NativeWindow* window, const PaletteColor* colors, int count) override;
    Procedure getProcAddress(const char* name) override;
};

// The prefixes of this backend's lines in the error sink.
inline constexpr const char* win32Prefix = "Win32: ";
inline constexpr const char* wglPrefix = "WGL: ";

} // namespace quorin::platform::win32
