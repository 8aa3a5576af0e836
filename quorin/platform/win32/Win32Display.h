#pragma once

#include "quorin/platform/Display.h"
#include "quorin/platform/Rendering.h"

namespace quorin::platform::win32 {

// The window layer of the Win32 backend, on user32, gdi32 and opengl32 (win32_window.cpp,
// win32_event.cpp, win32_input.cpp, win32_palette.cpp, wgl_context.cpp). A NativeWindow is the
// HWND itself and a NativePalette the HPALETTE; every window runs one procedure of this
// backend, which hands the framework's procedure the messages with the framework's records.
class Win32Display final : public Display {
public:
    bool isAvailable() override;
    void setLostHandler(LostHandler handler) override;
    float contentScale() override;
    bool registerClass(const WindowClass& windowClass) override;
    bool isClassRegistered(const char* name) override;
    NativeWindow* createWindow(const char* className, const char* title, std::uint32_t style,
                               std::uint32_t extendedStyle, int x, int y, int width, int height,
                               NativeWindow* parent, void* parameter) override;
    bool destroyWindow(NativeWindow* window) override;
    bool isWindow(NativeWindow* window) override;
    NativeWindow* getParent(NativeWindow* window) override;
    std::uint32_t getWindowThreadId(NativeWindow* window) override;
    std::uintptr_t getSystemId(NativeWindow* window) override;
    WindowProcedure getProcedure(NativeWindow* window) override;
    WindowProcedure setProcedure(NativeWindow* window, WindowProcedure procedure) override;
    std::intptr_t getUserData(NativeWindow* window) override;
    std::intptr_t setUserData(NativeWindow* window, std::intptr_t value) override;
    std::intptr_t getExtra(NativeWindow* window, int offset) override;
    std::intptr_t setExtra(NativeWindow* window, int offset, std::intptr_t value) override;
    std::intptr_t callProcedure(WindowProcedure procedure, NativeWindow* window, std::uint32_t code,
                                std::uintptr_t wParam, std::intptr_t lParam) override;
    std::intptr_t defaultProcedure(NativeWindow* window, std::uint32_t code, std::uintptr_t wParam,
                                   std::intptr_t lParam) override;
    std::intptr_t sendMessage(NativeWindow* window, std::uint32_t code, std::uintptr_t wParam,
                              std::intptr_t lParam) override;
    bool postMessage(NativeWindow* window, std::uint32_t code, std::uintptr_t wParam,
                     std::intptr_t lParam) override;
    bool translateMessage(const NativeMessage& message) override;
    std::intptr_t dispatchMessage(const NativeMessage& message) override;
    bool invalidateRect(NativeWindow* window, const WindowRect* rect, bool erase) override;
    bool validateRect(NativeWindow* window, const WindowRect* rect) override;
    bool getUpdateRect(NativeWindow* window, WindowRect& rect) override;
    NativeWindow* beginPaint(NativeWindow* window, PaintInfo& info) override;
    bool endPaint(NativeWindow* window, const PaintInfo& info) override;
    bool updateWindow(NativeWindow* window) override;
    NativeWindow* getDrawable(NativeWindow* window) override;
    bool setWindowText(NativeWindow* window, const char* text) override;
    int getWindowText(NativeWindow* window, char* buffer, int size) override;
    bool getClientRect(NativeWindow* window, WindowRect& rect) override;
    bool getWindowRect(NativeWindow* window, WindowRect& rect) override;
    bool clientToScreen(NativeWindow* window, int& x, int& y) override;
    bool adjustWindowRect(WindowRect& rect, std::uint32_t style,
                          std::uint32_t extendedStyle) override;
    bool setWindowPosition(NativeWindow* window, int x, int y, int width, int height,
                           std::uint32_t flags) override;
    bool showWindow(NativeWindow* window, int command) override;
    bool isWindowVisible(NativeWindow* window) override;
    std::int16_t keyState(int virtualKey) override;
    bool trackMouseLeave(NativeWindow* window) override;
    bool isPaletteDevice(NativeWindow* drawable) override;
    int getSystemPaletteEntries(int first, int count, PaletteEntry* entries) override;
    NativePalette* createPalette(const PaletteEntry* entries, int count) override;
    NativePalette* selectPalette(NativeWindow* drawable, NativePalette* palette,
                                 bool background) override;
    int realizePalette(NativeWindow* drawable) override;
    bool unrealizePalette(NativePalette* palette) override;
    bool deletePalette(NativePalette* palette) override;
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
    Procedure getProcAddress(const char* name) override;
};

// The prefixes of this backend's lines in the error sink.
inline constexpr const char* win32Prefix = "Win32: ";
inline constexpr const char* wglPrefix = "WGL: ";

} // namespace quorin::platform::win32
