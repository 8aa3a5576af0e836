// Window classes, windows, their procedures and storage, painting, text and geometry, on
// user32. The framework's message codes, styles and flags are the system's own; what differs is
// the records of the creation and tracking-size messages, which the one procedure of this
// backend translates both ways.
#include "quorin/platform/CreateInfo.h"
#include "quorin/platform/MinMaxInfo.h"
#include "quorin/platform/NeverDestroyed.h"
#include "quorin/platform/WindowMessage.h"
#include "quorin/platform/win32/Win32Display.h"
#include "quorin/platform/win32/Win32Window.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <unordered_map>

namespace quorin::platform::win32 {
namespace {

// The backend's own bytes at the front of every window's storage: the framework's procedure
// and the window's device context. The class's extra bytes follow them.
constexpr int procedureSlot = 0;
constexpr int deviceContextSlot = 8;
constexpr int reservedBytes = 16;

LRESULT CALLBACK windowProcedure(HWND window, UINT code, WPARAM wParam, LPARAM lParam);

HINSTANCE instance() {
    return GetModuleHandleA(nullptr);
}

// The framework procedure of each class, by the class's atom. Written when a class is
// registered, before any window of it can exist; read once by each window's first message.
struct Classes {
    SRWLOCK lock = SRWLOCK_INIT;
    std::unordered_map<ATOM, WindowProcedure> procedures;
};

Classes& classes() {
    static NeverDestroyed<Classes> instance;
    return instance.get();
}

WindowProcedure classProcedure(HWND window) {
    const auto atom = static_cast<ATOM>(GetClassWord(window, GCW_ATOM));
    Classes& known = classes();
    AcquireSRWLockShared(&known.lock);
    const auto found = known.procedures.find(atom);
    const WindowProcedure procedure = found != known.procedures.end() ? found->second : nullptr;
    ReleaseSRWLockShared(&known.lock);
    return procedure;
}

// The one window procedure of every class of this backend. The framework's procedure of the
// window sits in its storage: the class's procedure until someone replaces it.
LRESULT CALLBACK windowProcedure(HWND window, UINT code, WPARAM wParam, LPARAM lParam) {
    auto procedure = reinterpret_cast<WindowProcedure>(GetWindowLongPtrA(window, procedureSlot));
    if (procedure == nullptr) {
        // The window's first message (the tracking sizes or WM_NCCREATE, from CreateWindowExA).
        procedure = classProcedure(window);
        if (procedure == nullptr) {
            return DefWindowProcA(window, code, wParam, lParam);
        }
        SetWindowLongPtrA(window, procedureSlot, reinterpret_cast<LONG_PTR>(procedure));
    }
    NativeWindow* handle = handleOf(window);
    switch (code) {
    case WM_CREATE: {
        const auto* created = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        CreateInfo info;
        info.parameter = created->lpCreateParams;
        info.parent = handleOf(created->hwndParent);
        info.className = HIWORD(reinterpret_cast<std::uintptr_t>(created->lpszClass)) != 0
                             ? created->lpszClass
                             : nullptr;
        info.title = created->lpszName;
        info.style = static_cast<std::uint32_t>(created->style);
        info.extendedStyle = created->dwExStyle;
        info.x = created->x;
        info.y = created->y;
        info.width = created->cx;
        info.height = created->cy;
        return procedure(handle, code, wParam, reinterpret_cast<std::intptr_t>(&info));
    }
    case WM_GETMINMAXINFO: {
        // The framework's record starts at its own limits (1 to 32767), not at the system's,
        // so a window is held to what its procedure says, on every system alike.
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        MinMaxInfo info;
        const std::intptr_t result =
            procedure(handle, code, wParam, reinterpret_cast<std::intptr_t>(&info));
        limits->ptMinTrackSize = {info.minTrackWidth, info.minTrackHeight};
        limits->ptMaxTrackSize = {info.maxTrackWidth, info.maxTrackHeight};
        return result;
    }
    default:
        return procedure(handle, code, wParam, lParam);
    }
}

// The byte offset in a window's storage of a pointer-sized value of the framework's extra
// bytes; -1 when it is outside them.
int extraOffset(HWND window, int offset) {
    if (offset < 0 || !isOwnWindow(window)) {
        return -1;
    }
    const auto total = static_cast<int>(GetClassLongPtrA(window, GCL_CBWNDEXTRA));
    if (offset + static_cast<int>(sizeof(LONG_PTR)) > total - reservedBytes) {
        return -1;
    }
    return reservedBytes + offset;
}

} // namespace

bool isOwnWindow(HWND window) {
    return window != nullptr && IsWindow(window) &&
           GetClassLongPtrA(window, GCLP_WNDPROC) == reinterpret_cast<ULONG_PTR>(&windowProcedure);
}

bool isOnOwnThread(HWND window) {
    return window != nullptr && IsWindow(window) &&
           GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
}

HDC deviceContextOf(NativeWindow* handle) {
    HWND window = hwndOf(handle);
    if (!isOwnWindow(window)) {
        // Only this backend's classes keep a device context of their own for good.
        return nullptr;
    }
    auto kept = reinterpret_cast<HDC>(GetWindowLongPtrA(window, deviceContextSlot));
    if (kept == nullptr) {
        kept = GetDC(window);
        SetWindowLongPtrA(window, deviceContextSlot, reinterpret_cast<LONG_PTR>(kept));
    }
    return kept;
}

bool Win32Display::isAvailable() {
    return GetDesktopWindow() != nullptr;
}

// There is no connection to lose: the window system is part of the system itself. The handler
// is kept, as asked, and never called.
void Win32Display::setLostHandler(LostHandler handler) {
    static std::atomic<LostHandler> kept{nullptr};
    kept.store(handler, std::memory_order_relaxed);
}

float Win32Display::contentScale() {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) {
        return 1.0f;
    }
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<float>(dpi) / 96.0f : 1.0f;
}

bool Win32Display::registerClass(const WindowClass& windowClass) {
    if (windowClass.name == nullptr || windowClass.procedure == nullptr ||
        windowClass.extraBytes < 0) {
        return false;
    }
    WNDCLASSEXA native{};
    native.cbSize = sizeof native;
    // Every window keeps its own device context: the drawable of a window is the window.
    native.style = windowClass.style | CS_OWNDC;
    native.lpfnWndProc = &windowProcedure;
    native.cbWndExtra = reservedBytes + windowClass.extraBytes;
    native.hInstance = instance();
    native.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    native.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    native.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    native.lpszClassName = windowClass.name;
    Classes& known = classes();
    AcquireSRWLockExclusive(&known.lock);
    const ATOM atom = RegisterClassExA(&native);
    if (atom != 0) {
        known.procedures[atom] = windowClass.procedure;
    }
    ReleaseSRWLockExclusive(&known.lock);
    return atom != 0;
}

bool Win32Display::isClassRegistered(const char* name) {
    WNDCLASSEXA native{};
    native.cbSize = sizeof native;
    return name != nullptr && GetClassInfoExA(instance(), name, &native) != 0;
}

NativeWindow* Win32Display::createWindow(const char* className, const char* title,
                                         std::uint32_t style, std::uint32_t extendedStyle, int x,
                                         int y, int width, int height, NativeWindow* parent,
                                         void* parameter) {
    if (!isClassRegistered(className)) {
        return nullptr;
    }
    HWND parentWindow = nullptr;
    if ((style & WS_CHILD) != 0 && parent != nullptr) {
        // A child of another thread's window would tie the two threads' input together.
        if (!isOnOwnThread(hwndOf(parent))) {
            return nullptr;
        }
        parentWindow = hwndOf(parent);
    }
    plugEventSource();
    HWND created =
        CreateWindowExA(extendedStyle, className, title != nullptr ? title : "", style, x, y, width,
                        height, parentWindow, nullptr, instance(), parameter);
    return handleOf(created);
}

bool Win32Display::destroyWindow(NativeWindow* window) {
    return isOnOwnThread(hwndOf(window)) && DestroyWindow(hwndOf(window)) != 0;
}

bool Win32Display::isWindow(NativeWindow* window) {
    return window != nullptr && IsWindow(hwndOf(window)) != 0;
}

NativeWindow* Win32Display::getParent(NativeWindow* window) {
    HWND native = hwndOf(window);
    if (!isWindow(window) || (GetWindowLongPtrA(native, GWL_STYLE) & WS_CHILD) == 0) {
        return nullptr;
    }
    return handleOf(GetParent(native));
}

std::uint32_t Win32Display::getWindowThreadId(NativeWindow* window) {
    return isWindow(window) ? GetWindowThreadProcessId(hwndOf(window), nullptr) : 0;
}

std::uintptr_t Win32Display::getSystemId(NativeWindow* window) {
    return isWindow(window) ? reinterpret_cast<std::uintptr_t>(window) : 0;
}

WindowProcedure Win32Display::getProcedure(NativeWindow* window) {
    HWND native = hwndOf(window);
    if (!isOwnWindow(native)) {
        return nullptr;
    }
    auto procedure = reinterpret_cast<WindowProcedure>(GetWindowLongPtrA(native, procedureSlot));
    return procedure != nullptr ? procedure : classProcedure(native);
}

WindowProcedure Win32Display::setProcedure(NativeWindow* window, WindowProcedure procedure) {
    HWND native = hwndOf(window);
    if (procedure == nullptr || !isOwnWindow(native)) {
        return nullptr;
    }
    const WindowProcedure previous = getProcedure(window);
    SetWindowLongPtrA(native, procedureSlot, reinterpret_cast<LONG_PTR>(procedure));
    return previous;
}

std::intptr_t Win32Display::getUserData(NativeWindow* window) {
    return isWindow(window) ? GetWindowLongPtrA(hwndOf(window), GWLP_USERDATA) : 0;
}

std::intptr_t Win32Display::setUserData(NativeWindow* window, std::intptr_t value) {
    return isWindow(window) ? SetWindowLongPtrA(hwndOf(window), GWLP_USERDATA, value) : 0;
}

std::intptr_t Win32Display::getExtra(NativeWindow* window, int offset) {
    const int at = extraOffset(hwndOf(window), offset);
    return at >= 0 ? GetWindowLongPtrA(hwndOf(window), at) : 0;
}

std::intptr_t Win32Display::setExtra(NativeWindow* window, int offset, std::intptr_t value) {
    const int at = extraOffset(hwndOf(window), offset);
    return at >= 0 ? SetWindowLongPtrA(hwndOf(window), at, value) : 0;
}

std::intptr_t Win32Display::callProcedure(WindowProcedure procedure, NativeWindow* window,
                                          std::uint32_t code, std::uintptr_t wParam,
                                          std::intptr_t lParam) {
    return procedure != nullptr ? procedure(window, code, wParam, lParam) : 0;
}

std::intptr_t Win32Display::defaultProcedure(NativeWindow* window, std::uint32_t code,
                                             std::uintptr_t wParam, std::intptr_t lParam) {
    if (!isWindow(window)) {
        return 0;
    }
    switch (code) {
    case WM_CREATE:
    case WM_GETMINMAXINFO:
        // lParam is the framework's record here, not the system's; the system's default for
        // both is to change nothing.
        return 0;
    default:
        return DefWindowProcA(hwndOf(window), code, wParam, lParam);
    }
}

bool Win32Display::invalidateRect(NativeWindow* window, const WindowRect* rect, bool erase) {
    HWND native = hwndOf(window);
    if (!isWindow(window)) {
        return false;
    }
    if (rect == nullptr) {
        return InvalidateRect(native, nullptr, erase ? TRUE : FALSE) != 0;
    }
    const RECT area{rect->left, rect->top, rect->right, rect->bottom};
    if (!InvalidateRect(native, &area, erase ? TRUE : FALSE)) {
        return false;
    }
    // The update region is kept as its bounding box, as the framework's paint code expects.
    RECT box{};
    if (GetUpdateRect(native, &box, FALSE)) {
        InvalidateRect(native, &box, erase ? TRUE : FALSE);
    }
    return true;
}

bool Win32Display::validateRect(NativeWindow* window, const WindowRect* rect) {
    HWND native = hwndOf(window);
    if (!isWindow(window)) {
        return false;
    }
    RECT box{};
    if (rect == nullptr) {
        return ValidateRect(native, nullptr) != 0;
    }
    if (!GetUpdateRect(native, &box, FALSE)) {
        return true;
    }
    // Only a rectangle that covers the whole box empties it; a part leaves it as it is.
    if (rect->left <= box.left && rect->top <= box.top && rect->right >= box.right &&
        rect->bottom >= box.bottom) {
        return ValidateRect(native, nullptr) != 0;
    }
    return true;
}

bool Win32Display::getUpdateRect(NativeWindow* window, WindowRect& rect) {
    RECT box{};
    if (!isWindow(window) || !GetUpdateRect(hwndOf(window), &box, FALSE)) {
        rect = {};
        return false;
    }
    rect = {box.left, box.top, box.right, box.bottom};
    return true;
}

NativeWindow* Win32Display::beginPaint(NativeWindow* window, PaintInfo& info) {
    HWND native = hwndOf(window);
    if (!isOnOwnThread(native)) {
        return nullptr;
    }
    PAINTSTRUCT paint{};
    if (BeginPaint(native, &paint) == nullptr) {
        return nullptr;
    }
    info.drawable = window;
    info.erase = paint.fErase != 0;
    info.update = {paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right,
                   paint.rcPaint.bottom};
    return window;
}

bool Win32Display::endPaint(NativeWindow* window, const PaintInfo& info) {
    HWND native = hwndOf(window);
    if (!isOnOwnThread(native)) {
        return false;
    }
    // The window keeps its own device context, so the record only needs what BeginPaint gave.
    PAINTSTRUCT paint{};
    paint.hdc = deviceContextOf(window);
    paint.fErase = info.erase ? TRUE : FALSE;
    paint.rcPaint = {info.update.left, info.update.top, info.update.right, info.update.bottom};
    return EndPaint(native, &paint) != 0;
}

bool Win32Display::updateWindow(NativeWindow* window) {
    return isOnOwnThread(hwndOf(window)) && UpdateWindow(hwndOf(window)) != 0;
}

NativeWindow* Win32Display::getDrawable(NativeWindow* window) {
    return isWindow(window) && deviceContextOf(window) != nullptr ? window : nullptr;
}

bool Win32Display::setWindowText(NativeWindow* window, const char* text) {
    return isWindow(window) && SetWindowTextA(hwndOf(window), text != nullptr ? text : "") != 0;
}

int Win32Display::getWindowText(NativeWindow* window, char* buffer, int size) {
    if (buffer != nullptr && size > 0) {
        buffer[0] = '\0';
    }
    if (!isWindow(window)) {
        return 0;
    }
    const int length = GetWindowTextLengthA(hwndOf(window));
    if (buffer != nullptr && size > 0) {
        GetWindowTextA(hwndOf(window), buffer, size);
        buffer[size - 1] = '\0';
    }
    return length;
}

bool Win32Display::getClientRect(NativeWindow* window, WindowRect& rect) {
    RECT client{};
    if (!isWindow(window) || !GetClientRect(hwndOf(window), &client)) {
        return false;
    }
    rect = {client.left, client.top, client.right, client.bottom};
    return true;
}

bool Win32Display::getWindowRect(NativeWindow* window, WindowRect& rect) {
    RECT outer{};
    if (!isWindow(window) || !GetWindowRect(hwndOf(window), &outer)) {
        return false;
    }
    rect = {outer.left, outer.top, outer.right, outer.bottom};
    return true;
}

bool Win32Display::clientToScreen(NativeWindow* window, int& x, int& y) {
    POINT point{x, y};
    if (!isWindow(window) || !ClientToScreen(hwndOf(window), &point)) {
        return false;
    }
    x = point.x;
    y = point.y;
    return true;
}

bool Win32Display::adjustWindowRect(WindowRect& rect, std::uint32_t style,
                                    std::uint32_t extendedStyle) {
    RECT outer{rect.left, rect.top, rect.right, rect.bottom};
    if (!AdjustWindowRectEx(&outer, style, FALSE, extendedStyle)) {
        return false;
    }
    rect = {outer.left, outer.top, outer.right, outer.bottom};
    return true;
}

bool Win32Display::setWindowPosition(NativeWindow* window, int x, int y, int width, int height,
                                     std::uint32_t flags) {
    if (!isWindow(window)) {
        return false;
    }
    width = std::clamp(width, 1, 32767);
    height = std::clamp(height, 1, 32767);
    return SetWindowPos(hwndOf(window), nullptr, x, y, width, height, flags) != 0;
}

bool Win32Display::showWindow(NativeWindow* window, int command) {
    return isWindow(window) && ShowWindow(hwndOf(window), command) != 0;
}

bool Win32Display::isWindowVisible(NativeWindow* window) {
    return isWindow(window) && IsWindowVisible(hwndOf(window)) != 0;
}

} // namespace quorin::platform::win32
