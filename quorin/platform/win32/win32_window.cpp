// Window classes, windows and their one procedure, painting, text and geometry, on user32. The
// procedure is where the system's messages become the calls of a window's WindowEvents: every
// WM_* the framework cares about is decoded here and nowhere else.
#include "quorin/platform/ErrorSink.h"
#include "quorin/platform/NeverDestroyed.h"
#include "quorin/platform/win32/Win32Display.h"
#include "quorin/platform/win32/Win32Window.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <unordered_set>

namespace quorin::platform::win32 {
namespace {

// A top-level window: caption, system menu, sizing border and maximise box, no minimise box.
constexpr DWORD topLevelStyle = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX;
constexpr DWORD topLevelExtendedStyle = WS_EX_CLIENTEDGE;
// The class a window is filed under when its options name none.
constexpr const char* defaultClassName = "quorin::platform::window";
// The byte offsets in a window's storage of its record and of its device context (kept apart
// from the record, so that another thread can read it while the owner may be destroying the
// window).
constexpr int recordSlot = 0;
constexpr int deviceContextSlot = sizeof(LONG_PTR);
constexpr int largest = 32767;

LRESULT CALLBACK windowProcedure(HWND window, UINT code, WPARAM wParam, LPARAM lParam);

HINSTANCE instance() {
    return GetModuleHandleA(nullptr);
}

// The record of the window createWindow is making on this thread: the window's first message
// (WM_GETMINMAXINFO or WM_NCCREATE, from inside CreateWindowExA) puts it into its storage.
thread_local WindowRecord* pending = nullptr;

// The class names registered so far. The system keeps the classes; this only spares the
// look-up.
struct Classes {
    SRWLOCK lock = SRWLOCK_INIT;
    std::unordered_set<std::string> names;
};

Classes& classes() {
    static NeverDestroyed<Classes> instance;
    return instance.get();
}

// Registers the class on its first use. The windows are Unicode windows, so that characters
// arrive as UTF-16 whatever the code page; their names and titles still come as the framework's
// narrow strings, through the A functions.
bool ensureClass(const char* name, bool child) {
    Classes& known = classes();
    AcquireSRWLockExclusive(&known.lock);
    bool ready = known.names.count(name) != 0;
    if (!ready) {
        std::wstring wide(static_cast<std::size_t>(
                              std::max(MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0), 1)),
                          L'\0');
        MultiByteToWideChar(CP_ACP, 0, name, -1, wide.data(), static_cast<int>(wide.size()));
        WNDCLASSEXW native{};
        native.cbSize = sizeof native;
        native.style = child ? CS_OWNDC : (CS_VREDRAW | CS_HREDRAW | CS_OWNDC);
        native.lpfnWndProc = &windowProcedure;
        native.cbWndExtra = 2 * sizeof(LONG_PTR);
        native.hInstance = instance();
        native.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
        native.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        // Never painted with: the procedure answers WM_ERASEBKGND itself.
        native.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(5));
        native.lpszClassName = wide.c_str();
        if (RegisterClassExW(&native) != 0) {
            ready = true;
        } else {
            const DWORD error = GetLastError();
            WNDCLASSEXW existing{};
            existing.cbSize = sizeof existing;
            // A class of that name that runs someone else's procedure is no class of ours.
            ready = error == ERROR_CLASS_ALREADY_EXISTS &&
                    GetClassInfoExW(instance(), wide.c_str(), &existing) != 0 &&
                    existing.lpfnWndProc == &windowProcedure;
            if (!ready) {
                ErrorSink::report(win32Prefix,
                                  "cannot register the window class \"%s\" (error %lu)", name,
                                  error);
            }
        }
        if (ready) {
            known.names.insert(name);
        }
    }
    ReleaseSRWLockExclusive(&known.lock);
    return ready;
}

// The record in the window's storage, taking the pending one on the window's first message.
WindowRecord* attachedRecord(HWND window) {
    auto* record = reinterpret_cast<WindowRecord*>(GetWindowLongPtrW(window, recordSlot));
    if (record == nullptr && pending != nullptr) {
        record = pending;
        pending = nullptr;
        SetWindowLongPtrW(window, recordSlot, reinterpret_cast<LONG_PTR>(record));
    }
    return record;
}

// The sink of a window that is still alive and has not been told destroyed().
WindowEvents* eventsOf(HWND window) {
    WindowRecord* record = recordOf(window);
    return record != nullptr ? record->events : nullptr;
}

// The top-level window a child's keys and wheel belong to.
HWND topLevelOf(HWND window) {
    HWND root = GetAncestor(window, GA_ROOT);
    return root != nullptr ? root : window;
}

std::uint32_t buttonsOf(WPARAM keys) {
    std::uint32_t buttons = 0;
    if ((keys & MK_LBUTTON) != 0) {
        buttons |= static_cast<std::uint32_t>(Button::Left);
    }
    if ((keys & MK_MBUTTON) != 0) {
        buttons |= static_cast<std::uint32_t>(Button::Middle);
    }
    if ((keys & MK_RBUTTON) != 0) {
        buttons |= static_cast<std::uint32_t>(Button::Right);
    }
    return buttons;
}

// The signed 16-bit words of a pointer message's position.
int lowWord(LPARAM value) {
    return static_cast<short>(static_cast<WORD>(static_cast<DWORD_PTR>(value) & 0xFFFF));
}
int highWord(LPARAM value) {
    return static_cast<short>(static_cast<WORD>((static_cast<DWORD_PTR>(value) >> 16) & 0xFFFF));
}

PointerEvent pointerOf(HWND window, UINT code, WPARAM wParam, LPARAM lParam) {
    PointerEvent event;
    event.x = lowWord(lParam);
    event.y = highWord(lParam);
    event.buttons = buttonsOf(wParam);
    event.modifiers = messageModifiers(window, code, wParam, lParam);
    return event;
}

// Tells the sink where the client area is now and how large, for what changed since the last
// report (the first report gives both): always the place before the size, whichever of
// WM_MOVE and WM_SIZE the system sends first.
void reportGeometry(HWND window) {
    WindowRecord* record = recordOf(window);
    RECT client{};
    if (record == nullptr || record->events == nullptr || IsIconic(window) ||
        !GetClientRect(window, &client)) {
        return;
    }
    POINT origin{0, 0};
    MapWindowPoints(window, record->child ? GetParent(window) : HWND_DESKTOP, &origin, 1);
    const bool moved = !record->placed || origin.x != record->x || origin.y != record->y;
    const bool resized =
        !record->sized || client.right != record->width || client.bottom != record->height;
    record->placed = true;
    record->x = origin.x;
    record->y = origin.y;
    record->sized = true;
    record->width = client.right;
    record->height = client.bottom;
    WindowEvents* events = record->events;
    if (moved) {
        events->moved(origin.x, origin.y);
    }
    if (resized && eventsOf(window) == events) {
        events->resized(client.right, client.bottom);
    }
}

LRESULT paint(HWND window) {
    PAINTSTRUCT paint{};
    if (BeginPaint(window, &paint) == nullptr) {
        return 0;
    }
    WindowEvents* events = eventsOf(window);
    const WindowRect area{paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right,
                          paint.rcPaint.bottom};
    if (events != nullptr && !area.isEmpty()) {
        events->exposed(area);
    }
    if (IsWindow(window)) {
        EndPaint(window, &paint);
    }
    return 0;
}

// Keys and characters belong to the top-level window (a child that the system gave the focus
// hands them up); system keys keep their system meaning (Alt+F4, the system menu) whatever the
// sink answers.
LRESULT key(HWND window, UINT code, WPARAM wParam, LPARAM lParam) {
    const bool system = code == WM_SYSKEYDOWN || code == WM_SYSKEYUP;
    KeyEvent event;
    event.key = static_cast<int>(wParam);
    event.scanCode = static_cast<int>((static_cast<DWORD_PTR>(lParam) >> 16) & 0xFF);
    event.modifiers = messageModifiers(window, code, wParam, lParam);
    event.down = code == WM_KEYDOWN || code == WM_SYSKEYDOWN;
    event.repeat = event.down && (static_cast<DWORD_PTR>(lParam) & (DWORD_PTR(1) << 30)) != 0;
    WindowEvents* events = eventsOf(topLevelOf(window));
    const bool taken = events != nullptr && events->key(event);
    if ((system || !taken) && IsWindow(window)) {
        return DefWindowProcW(window, code, wParam, lParam);
    }
    return 0;
}

// A character, as UTF-16 gives it: the two halves of a surrogate pair make one code point.
LRESULT character(HWND window, WPARAM wParam, LPARAM lParam) {
    HWND target = topLevelOf(window);
    WindowRecord* record = recordOf(target);
    if (record == nullptr) {
        return 0;
    }
    const auto unit = static_cast<wchar_t>(wParam & 0xFFFF);
    std::uint32_t codePoint = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        record->highSurrogate = unit;
        return 0;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        const wchar_t high = record->highSurrogate;
        record->highSurrogate = 0;
        if (high == 0) {
            return 0; // half a character: nothing to give
        }
        codePoint = 0x10000 + ((static_cast<std::uint32_t>(high) - 0xD800) << 10) +
                    (static_cast<std::uint32_t>(unit) - 0xDC00);
    } else {
        record->highSurrogate = 0;
    }
    if (record->events != nullptr) {
        record->events->text(codePoint, messageModifiers(window, WM_CHAR, wParam, lParam));
    }
    return 0;
}

// The pointer's first message after it came into the client area tells the sink so first.
bool enter(HWND window, WindowRecord& record, const PointerEvent& event) {
    if (record.pointerInside) {
        return true;
    }
    record.pointerInside = true;
    WindowEvents* events = record.events;
    events->pointerEntered(event);
    return eventsOf(window) == events;
}

LRESULT pointer(HWND window, UINT code, WPARAM wParam, LPARAM lParam) {
    WindowRecord* record = recordOf(window);
    if (record == nullptr || record->events == nullptr) {
        return DefWindowProcW(window, code, wParam, lParam);
    }
    const PointerEvent event = pointerOf(window, code, wParam, lParam);
    if (!enter(window, *record, event)) {
        return 0;
    }
    WindowEvents* events = record->events;
    bool taken = false;
    switch (code) {
    case WM_MOUSEMOVE:
        taken = events->pointerMoved(event);
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        taken = events->pointerButton(event, Button::Left, code == WM_LBUTTONDOWN);
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        taken = events->pointerButton(event, Button::Middle, code == WM_MBUTTONDOWN);
        break;
    default:
        taken = events->pointerButton(event, Button::Right, code == WM_RBUTTONDOWN);
        break;
    }
    if (!taken && IsWindow(window)) {
        return DefWindowProcW(window, code, wParam, lParam);
    }
    return 0;
}

LRESULT pointerLeft(HWND window) {
    WindowRecord* record = recordOf(window);
    if (record != nullptr && record->pointerInside) {
        record->pointerInside = false;
        if (record->events != nullptr) {
            record->events->pointerLeft();
        }
    }
    return 0;
}

// The wheel belongs to the top-level window: one that reaches a child (the system gave the
// child the focus) goes up to its parent as the system's default does.
LRESULT wheel(HWND window, UINT code, WPARAM wParam, LPARAM lParam) {
    WindowRecord* record = recordOf(window);
    if (record == nullptr || record->child || record->events == nullptr) {
        return DefWindowProcW(window, code, wParam, lParam);
    }
    POINT point{lowWord(lParam), highWord(lParam)};
    ScreenToClient(window, &point);
    PointerEvent event;
    event.x = point.x;
    event.y = point.y;
    event.buttons = buttonsOf(wParam & 0xFFFF);
    event.modifiers = messageModifiers(window, code, wParam, lParam);
    const auto delta = static_cast<float>(static_cast<short>(HIWORD(wParam)));
    if (!record->events->wheel(event, delta) && IsWindow(window)) {
        return DefWindowProcW(window, code, wParam, lParam);
    }
    return 0;
}

LRESULT destroyed(HWND window) {
    WindowRecord* record = recordOf(window);
    if (record != nullptr && record->events != nullptr) {
        WindowEvents* events = record->events;
        // Nothing more for the sink, whatever the rest of the destruction sends.
        record->events = nullptr;
        events->destroyed();
    }
    return 0;
}

void forget(HWND window) {
    auto* record = reinterpret_cast<WindowRecord*>(GetWindowLongPtrW(window, recordSlot));
    forgetPointer(window);
    if (record == nullptr) {
        return;
    }
    SetWindowLongPtrW(window, recordSlot, 0);
    deletePalette(*record);
    delete record;
}

// The one window procedure of every class of this backend.
LRESULT CALLBACK windowProcedure(HWND window, UINT code, WPARAM wParam, LPARAM lParam) {
    WindowRecord* record = attachedRecord(window);
    if (record == nullptr) {
        return DefWindowProcW(window, code, wParam, lParam);
    }
    switch (code) {
    case WM_NCCREATE:
        if (record->events != nullptr) {
            record->events->created(handleOf(window));
        }
        break;
    case WM_CREATE: {
        HDC context = GetDC(window);
        if (context != nullptr) {
            SetMapMode(context, MM_TEXT);
            SetGraphicsMode(context, GM_ADVANCED);
        }
        record->deviceContext = context;
        SetWindowLongPtrW(window, deviceContextSlot, reinterpret_cast<LONG_PTR>(context));
        // The place and size come right behind created(), before whatever showing the window
        // brings (a visible top-level window is activated and given the focus before the
        // system sends its first WM_SIZE).
        reportGeometry(window);
        return 0;
    }
    case WM_GETMINMAXINFO: {
        if (record->child) {
            break;
        }
        // The window's own limits, not the system's, so a window is held to them alike
        // everywhere.
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        limits->ptMinTrackSize = {record->minimumWidth, record->minimumHeight};
        limits->ptMaxTrackSize = {record->maximumWidth, record->maximumHeight};
        return 0;
    }
    case WM_MOVE:
    case WM_SIZE:
        reportGeometry(window);
        return 0;
    case WM_PAINT:
        return paint(window);
    case WM_ERASEBKGND:
        return 1;
    case WM_CLOSE:
        if (record->events != nullptr) {
            record->events->closeRequested();
        }
        return 0;
    case WM_ACTIVATE:
        if (record->events != nullptr && !record->child) {
            record->events->activated(LOWORD(wParam) != WA_INACTIVE);
        }
        // The default gives the window the keyboard focus.
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (record->events != nullptr && !record->child) {
            record->events->focusChanged(code == WM_SETFOCUS);
        }
        break;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        return key(window, code, wParam, lParam);
    case WM_CHAR:
        return character(window, wParam, lParam);
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        return pointer(window, code, wParam, lParam);
    case WM_MOUSELEAVE:
        return pointerLeft(window);
    case WM_SETCURSOR:
        if (answerSetCursor(window, wParam, lParam)) {
            return TRUE;
        }
        break;
    case WM_CAPTURECHANGED:
        captureLost(window);
        break;
    case WM_MOUSEWHEEL:
        return wheel(window, code, wParam, lParam);
    case WM_QUERYNEWPALETTE:
        return realizeOnQuery(window, *record);
    case WM_PALETTECHANGED:
        if (reinterpret_cast<HWND>(wParam) == window) {
            break;
        }
        return realizeOnChange(window, *record, reinterpret_cast<HWND>(wParam));
    case runMessage:
        runSent(window, lParam);
        return 0;
    case WM_DESTROY:
        return destroyed(window);
    case WM_NCDESTROY:
        forget(window);
        break;
    default:
        break;
    }
    return DefWindowProcW(window, code, wParam, lParam);
}

} // namespace

bool isOwnWindow(HWND window) {
    return window != nullptr && IsWindow(window) &&
           GetClassLongPtrW(window, GCLP_WNDPROC) == reinterpret_cast<ULONG_PTR>(&windowProcedure);
}

bool isOnOwnThread(HWND window) {
    return window != nullptr && IsWindow(window) &&
           GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
}

WindowRecord* recordOf(HWND window) {
    if (!isOwnWindow(window)) {
        return nullptr;
    }
    return reinterpret_cast<WindowRecord*>(GetWindowLongPtrW(window, recordSlot));
}

HDC deviceContextOf(NativeWindow* handle) {
    HWND window = hwndOf(handle);
    if (!isOwnWindow(window)) {
        // Only this backend's classes keep a device context of their own for good.
        return nullptr;
    }
    auto kept = reinterpret_cast<HDC>(GetWindowLongPtrW(window, deviceContextSlot));
    WindowRecord* record = recordOf(window);
    if (kept == nullptr && record != nullptr && isOnOwnThread(window)) {
        kept = GetDC(window);
        record->deviceContext = kept;
        SetWindowLongPtrW(window, deviceContextSlot, reinterpret_cast<LONG_PTR>(kept));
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

NativeWindow* Win32Display::createWindow(const WindowOptions& options, WindowEvents* events) {
    if (events == nullptr) {
        return nullptr; // a window nobody hears from
    }
    HWND parent = nullptr;
    if (options.parent != nullptr) {
        // A child of another thread's window would tie the two threads' input together.
        parent = hwndOf(options.parent);
        if (!isOnOwnThread(parent)) {
            return nullptr;
        }
    }
    const bool child = parent != nullptr;
    const char* className = options.className != nullptr && options.className[0] != '\0'
                                ? options.className
                                : defaultClassName;
    if (!ensureClass(className, child)) {
        return nullptr;
    }
    plugEventSource();
    const int width = std::clamp(options.width, 1, largest);
    const int height = std::clamp(options.height, 1, largest);
    auto* record = new WindowRecord;
    record->events = events;
    record->child = child;
    DWORD style = child ? WS_CHILD : topLevelStyle;
    DWORD extendedStyle = 0;
    RECT outer{0, 0, width, height};
    int x = options.x;
    int y = options.y;
    if (child) {
        x = x == WindowOptions::DefaultPosition ? 0 : x;
        y = y == WindowOptions::DefaultPosition ? 0 : y;
    } else {
        extendedStyle = topLevelExtendedStyle;
        record->minimumWidth = std::clamp(options.minimumWidth, 1, largest);
        record->minimumHeight = std::clamp(options.minimumHeight, 1, largest);
        record->maximumWidth = std::clamp(options.maximumWidth, record->minimumWidth, largest);
        record->maximumHeight = std::clamp(options.maximumHeight, record->minimumHeight, largest);
        AdjustWindowRectEx(&outer, style, FALSE, extendedStyle);
        if (x == WindowOptions::DefaultPosition || y == WindowOptions::DefaultPosition) {
            // Both, or the system reads y as a show command.
            x = CW_USEDEFAULT;
            y = CW_USEDEFAULT;
        } else {
            x += outer.left;
            y += outer.top;
        }
    }
    if (options.visible) {
        style |= WS_VISIBLE;
    }
    WindowRecord* const outerPending = pending;
    pending = record;
    SetLastError(0);
    HWND made = CreateWindowExA(
        extendedStyle, className, options.title != nullptr ? options.title : "", style, x, y,
        outer.right - outer.left, outer.bottom - outer.top, parent, nullptr, instance(), nullptr);
    const DWORD error = GetLastError();
    if (pending == record) {
        // No message ever reached the window: the record was never its.
        delete record;
    }
    pending = outerPending;
    if (made == nullptr) {
        ErrorSink::report(win32Prefix, "cannot create a window of the class \"%s\" (error %lu)",
                          className, error);
        return nullptr;
    }
    // The system tells a hidden top-level window its size only when it is first shown; the
    // sink hears of both before createWindow returns, whatever the system sends.
    reportGeometry(made);
    return handleOf(made);
}

bool Win32Display::destroyWindow(NativeWindow* window) {
    return isOnOwnThread(hwndOf(window)) && DestroyWindow(hwndOf(window)) != 0;
}

bool Win32Display::isWindow(NativeWindow* window) {
    return window != nullptr && IsWindow(hwndOf(window)) != 0;
}

NativeWindow* Win32Display::getParent(NativeWindow* window) {
    HWND native = hwndOf(window);
    if (!isWindow(window) || (GetWindowLongPtrW(native, GWL_STYLE) & WS_CHILD) == 0) {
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

bool Win32Display::invalidate(NativeWindow* window, const WindowRect* rect) {
    HWND native = hwndOf(window);
    if (!isOwnWindow(native)) {
        return false;
    }
    if (rect == nullptr) {
        return InvalidateRect(native, nullptr, TRUE) != 0;
    }
    const RECT area{rect->left, rect->top, rect->right, rect->bottom};
    if (!InvalidateRect(native, &area, TRUE)) {
        return false;
    }
    // The update region is kept as its bounding box, so what is painted is one rectangle.
    RECT box{};
    if (GetUpdateRect(native, &box, FALSE)) {
        InvalidateRect(native, &box, TRUE);
    }
    return true;
}

bool Win32Display::update(NativeWindow* window) {
    return isOnOwnThread(hwndOf(window)) && isOwnWindow(hwndOf(window)) &&
           UpdateWindow(hwndOf(window)) != 0;
}

bool Win32Display::setTitle(NativeWindow* window, const char* text) {
    return isWindow(window) && SetWindowTextA(hwndOf(window), text != nullptr ? text : "") != 0;
}

int Win32Display::getTitle(NativeWindow* window, char* buffer, int size) {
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

bool Win32Display::setGeometry(NativeWindow* window, int x, int y, int width, int height, bool move,
                               bool size) {
    HWND native = hwndOf(window);
    if (!isOwnWindow(native)) {
        return false;
    }
    width = std::clamp(width, 1, largest);
    height = std::clamp(height, 1, largest);
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(native, GWL_STYLE));
    const auto extendedStyle = static_cast<DWORD>(GetWindowLongPtrW(native, GWL_EXSTYLE));
    RECT outer{x, y, x + width, y + height};
    if ((style & WS_CHILD) == 0) {
        // The client area is asked for; the frame around it is the window's own business.
        AdjustWindowRectEx(&outer, style, FALSE, extendedStyle);
    }
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS;
    flags |= move ? 0 : SWP_NOMOVE;
    flags |= size ? 0 : SWP_NOSIZE;
    // Another thread's window: the system has its owner carry it out, and waits.
    return SetWindowPos(native, nullptr, outer.left, outer.top, outer.right - outer.left,
                        outer.bottom - outer.top, flags) != 0;
}

namespace {

struct SizeLimits {
    HWND window;
    int minimumWidth;
    int minimumHeight;
    int maximumWidth;
    int maximumHeight;
    bool done;
};

// On the owner: the record takes the limits, and the window is brought inside them (the
// system asks WM_GETMINMAXINFO again for any size it is given).
void applySizeLimits(void* context) {
    auto& limits = *static_cast<SizeLimits*>(context);
    WindowRecord* record = recordOf(limits.window);
    if (record == nullptr || record->child) {
        return;
    }
    record->minimumWidth = limits.minimumWidth;
    record->minimumHeight = limits.minimumHeight;
    record->maximumWidth = limits.maximumWidth;
    record->maximumHeight = limits.maximumHeight;
    limits.done = true;
    RECT outer{};
    if (!GetWindowRect(limits.window, &outer)) {
        return;
    }
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    const int heldWidth = std::clamp(width, limits.minimumWidth, limits.maximumWidth);
    const int heldHeight = std::clamp(height, limits.minimumHeight, limits.maximumHeight);
    if (heldWidth != width || heldHeight != height) {
        SetWindowPos(limits.window, nullptr, 0, 0, heldWidth, heldHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
    }
}

} // namespace

bool Win32Display::setSizeLimits(NativeWindow* window, int minimumWidth, int minimumHeight,
                                 int maximumWidth, int maximumHeight) {
    SizeLimits limits{hwndOf(window),
                      std::clamp(minimumWidth, 1, largest),
                      std::clamp(minimumHeight, 1, largest),
                      0,
                      0,
                      false};
    limits.maximumWidth = std::clamp(maximumWidth, limits.minimumWidth, largest);
    limits.maximumHeight = std::clamp(maximumHeight, limits.minimumHeight, largest);
    return runOnOwner(window, &applySizeLimits, &limits) && limits.done;
}

bool Win32Display::show(NativeWindow* window, bool visible) {
    HWND native = hwndOf(window);
    if (!isOnOwnThread(native)) {
        return false;
    }
    return ShowWindow(native, visible ? SW_SHOW : SW_HIDE) != 0;
}

bool Win32Display::isVisible(NativeWindow* window) {
    return isWindow(window) && IsWindowVisible(hwndOf(window)) != 0;
}

} // namespace quorin::platform::win32
