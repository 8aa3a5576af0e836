/*
 * Answers for the window and OpenGL layers in a build that has no Win32 window system: no window,
 * palette or context is ever made. Some methods return their failure through unavailable(), which
 * can also write a line to the error sink; the others return false, 0 or null quietly, so that a
 * caller can ask without causing a report. No method keeps what it is given, so the getters answer
 * the same after a setter as before it. The WglRendering members are also defined in
 * wgl_context.cpp, and the two cannot be linked together.
 */
#include "quorin/platform/ErrorSink.h"
#include "quorin/platform/win32/Win32Display.h"

#include <atomic>

namespace quorin::platform::win32 {
namespace {

// One line for the whole process, at the first window operation; every one of them fails.
template <typename Result>
Result unavailable(Result failure) {
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true, std::memory_order_relaxed)) {
        ErrorSink::report("Win32: ", "this build has no Win32 window system; no window opens");
    }
    return failure;
}

} // namespace

bool Win32Display::isAvailable() {
    return false;
}

// Without a window layer there is no display to lose.
void Win32Display::setLostHandler(LostHandler) {}

// A neutral factor: a length of 640 scaled by it stays 640, where 0 would make sizes vanish.
float Win32Display::contentScale() {
    return 1.0f;
}

// The class is not recorded, so isClassRegistered stays false for its name.
bool Win32Display::registerClass(const WindowClass&) {
    return unavailable(false);
}

bool Win32Display::isClassRegistered(const char*) {
    return false;
}

// The result type is written out because a bare nullptr would deduce std::nullptr_t. The creation
// parameter is never read or handed to a procedure, so whatever it points to is still the caller's
// to release.
NativeWindow* Win32Display::createWindow(const char*, const char*, std::uint32_t, std::uint32_t,
                                         int, int, int, int, NativeWindow*, void*) {
    return unavailable<NativeWindow*>(nullptr);
}

bool Win32Display::destroyWindow(NativeWindow*) {
    return unavailable(false);
}

bool Win32Display::isWindow(NativeWindow*) {
    return false;
}

NativeWindow* Win32Display::getParent(NativeWindow*) {
    return nullptr;
}

// Windows gives no thread the id 0, so a comparison with a real thread's id fails.
std::uint32_t Win32Display::getWindowThreadId(NativeWindow*) {
    return 0;
}

std::uintptr_t Win32Display::getSystemId(NativeWindow*) {
    return 0;
}

WindowProcedure Win32Display::getProcedure(NativeWindow*) {
    return nullptr;
}

WindowProcedure Win32Display::setProcedure(NativeWindow*, WindowProcedure) {
    return unavailable<WindowProcedure>(nullptr);
}

std::intptr_t Win32Display::getUserData(NativeWindow*) {
    return 0;
}

// The value is dropped. The 0 returned is also what getUserData gives, so the result alone does
// not show that the call failed.
std::intptr_t Win32Display::setUserData(NativeWindow*, std::intptr_t) {
    return unavailable<std::intptr_t>(0);
}

std::intptr_t Win32Display::getExtra(NativeWindow*, int) {
    return 0;
}

std::intptr_t Win32Display::setExtra(NativeWindow*, int, std::intptr_t) {
    return unavailable<std::intptr_t>(0);
}

// The one method here that still does its work: it calls the procedure directly with unchanged
// arguments and does not check the window. A null procedure gives 0.
std::intptr_t Win32Display::callProcedure(WindowProcedure procedure, NativeWindow* window,
                                          std::uint32_t code, std::uintptr_t wParam,
                                          std::intptr_t lParam) {
    return procedure != nullptr ? procedure(window, code, wParam, lParam) : 0;
}

// The same answer for every message code; no default action follows.
std::intptr_t Win32Display::defaultProcedure(NativeWindow*, std::uint32_t, std::uintptr_t,
                                             std::intptr_t) {
    return 0;
}

std::intptr_t Win32Display::sendMessage(NativeWindow*, std::uint32_t, std::uintptr_t,
                                        std::intptr_t) {
    return unavailable<std::intptr_t>(0);
}

// Nothing is queued, so memory that lParam points to will not be freed by a receiver.
bool Win32Display::postMessage(NativeWindow*, std::uint32_t, std::uintptr_t, std::intptr_t) {
    return unavailable(false);
}

bool Win32Display::translateMessage(const NativeMessage&) {
    return false;
}

std::intptr_t Win32Display::dispatchMessage(const NativeMessage&) {
    return 0;
}

bool Win32Display::invalidateRect(NativeWindow*, const WindowRect*, bool) {
    return unavailable(false);
}

bool Win32Display::validateRect(NativeWindow*, const WindowRect*) {
    return unavailable(false);
}

// The rectangle is left as it was, as in getClientRect and getWindowRect; its contents mean
// nothing after false.
bool Win32Display::getUpdateRect(NativeWindow*, WindowRect&) {
    return false;
}

// `info` is not filled in, so a caller has to test the result before reading it.
NativeWindow* Win32Display::beginPaint(NativeWindow*, PaintInfo&) {
    return unavailable<NativeWindow*>(nullptr);
}

bool Win32Display::endPaint(NativeWindow*, const PaintInfo&) {
    return unavailable(false);
}

bool Win32Display::updateWindow(NativeWindow*) {
    return unavailable(false);
}

NativeWindow* Win32Display::getDrawable(NativeWindow*) {
    return nullptr;
}

bool Win32Display::setWindowText(NativeWindow*, const char*) {
    return unavailable(false);
}

// Ends the buffer at its first character, so a caller that ignores the count still reads an empty
// string rather than old bytes. A size of 1 is enough for that; a null buffer or a size of 0 or
// less is not written to.
int Win32Display::getWindowText(NativeWindow*, char* buffer, int size) {
    if (buffer != nullptr && size > 0) {
        buffer[0] = '\0';
    }
    return 0;
}

bool Win32Display::getClientRect(NativeWindow*, WindowRect&) {
    return false;
}

bool Win32Display::getWindowRect(NativeWindow*, WindowRect&) {
    return false;
}

// x and y keep their client coordinates, so a caller that ignores false would take them for screen
// ones.
bool Win32Display::clientToScreen(NativeWindow*, int&, int&) {
    return false;
}

bool Win32Display::adjustWindowRect(WindowRect&, std::uint32_t, std::uint32_t) {
    return unavailable(false);
}

bool Win32Display::setWindowPosition(NativeWindow*, int, int, int, int, std::uint32_t) {
    return unavailable(false);
}

bool Win32Display::showWindow(NativeWindow*, int) {
    return unavailable(false);
}

bool Win32Display::isWindowVisible(NativeWindow*) {
    return false;
}

// Neither the high bit (key down) nor the low bit (toggled) is set, so every key reads as up.
std::int16_t Win32Display::keyState(int) {
    return 0;
}

bool Win32Display::trackMouseLeave(NativeWindow*) {
    return unavailable(false);
}

bool Win32Display::isPaletteDevice(NativeWindow*) {
    return false;
}

// No entry is written; the count of 0 tells the caller to read none.
int Win32Display::getSystemPaletteEntries(int, int, PaletteEntry*) {
    return 0;
}

// Null without a report, so there is never a palette for the calls below to select or delete.
NativePalette* Win32Display::createPalette(const PaletteEntry*, int) {
    return nullptr;
}

NativePalette* Win32Display::selectPalette(NativeWindow*, NativePalette*, bool) {
    return nullptr;
}

int Win32Display::realizePalette(NativeWindow*) {
    return 0;
}

bool Win32Display::unrealizePalette(NativePalette*) {
    return false;
}

bool Win32Display::deletePalette(NativePalette*) {
    return false;
}

// 0 is no format, since the numbers start at 1; wgl_context.cpp gives the same answer for a window
// without a device context.
int WglRendering::choosePixelFormat(NativeWindow*, const PixelFormat&) {
    return unavailable(0);
}

bool WglRendering::setPixelFormat(NativeWindow*, int) {
    return unavailable(false);
}

int WglRendering::describePixelFormat(NativeWindow*, int, PixelFormat&) {
    return unavailable(0);
}

NativeGLContext* WglRendering::createContext(NativeWindow*) {
    return unavailable<NativeGLContext*>(nullptr);
}

// Fails even for two nulls, the call that otherwise releases the current context.
bool WglRendering::makeCurrent(NativeWindow*, NativeGLContext*) {
    return unavailable(false);
}

bool WglRendering::deleteContext(NativeGLContext*) {
    return false;
}

NativeGLContext* WglRendering::currentContext() {
    return nullptr;
}

NativeWindow* WglRendering::currentWindow() {
    return nullptr;
}

bool WglRendering::swapBuffers(NativeWindow*) {
    return unavailable(false);
}

// Null for every name, as for a thread without a current context, so callers must test the address
// before calling through it.
Rendering::Procedure WglRendering::getProcAddress(const char*) {
    return nullptr;
}

} // namespace quorin::platform::win32
