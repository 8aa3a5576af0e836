// The one path of window messages into the framework: the system's queue of a thread that owns
// windows is drained into its ThreadQueue, and the framework's loop hands each window message
// back to the system's dispatch, which runs the backend's window procedure.
#include "quorin/platform/EventSource.h"
#include "quorin/platform/Kernel.h"
#include "quorin/platform/NeverDestroyed.h"
#include "quorin/platform/ThreadQueue.h"
#include "quorin/platform/WindowMessage.h"
#include "quorin/platform/win32/Win32Display.h"
#include "quorin/platform/win32/Win32Window.h"

namespace quorin::platform::win32 {
namespace {

// Everything but paints: those the system makes for as long as a window is invalid, so they
// are taken only when the framework's queue is empty (takePaint). Sent messages from other
// threads are answered inside the peek.
constexpr UINT drainedKinds = PM_QS_INPUT | PM_QS_POSTMESSAGE | PM_QS_SENDMESSAGE;

bool isKeyMessage(UINT code) {
    switch (code) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
        return true;
    default:
        return false;
    }
}

// A message for the window under the pointer (the wheel goes to the focus window instead).
bool isPointerMessage(UINT code) {
    return code >= WM_MOUSEFIRST && code <= WM_MOUSELAST && code != WM_MOUSEWHEEL &&
           code != WM_MOUSEHWHEEL;
}

// The state of the system's queue lives in the system, so one source serves every thread.
class Win32EventSource final : public EventSource {
public:
    Win32EventSource() : never(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

    // An event nobody sets: the queue's waker then sleeps on it and on the thread's window
    // messages together (Win32Kernel::waitWaker), and the messages are what wakes it.
    int descriptor() override {
        return never != nullptr ? static_cast<int>(reinterpret_cast<std::intptr_t>(never)) : -1;
    }

    void pump(ThreadQueue& queue) override {
        MSG native{};
        while (PeekMessageA(&native, nullptr, 0, 0, PM_REMOVE | drainedKinds)) {
            if (native.message == WM_MOUSELEAVE && !takeLeave(native.hwnd)) {
                continue; // the drain has given this window its leave already
            }
            if (isPointerMessage(native.message)) {
                pointerOver(queue, native.hwnd);
            }
            NativeMessage message{handleOf(native.hwnd), native.message, native.wParam,
                                  native.lParam};
            if (isKeyMessage(native.message)) {
                // The framework's loop takes this message later, when the thread's key state
                // has moved on: the modifiers of the moment travel with it. The system's bits
                // are 32 wide.
                message.lParam =
                    (native.lParam & 0xFFFFFFFF) |
                    (static_cast<std::intptr_t>(heldModifiers()) << message::KeyModifierShift) |
                    message::KeyModifiersCarried;
            }
            queue.post(message);
            if (native.message == WM_KEYDOWN || native.message == WM_SYSKEYDOWN) {
                // Its character is posted now, so the next peek takes it right behind its key,
                // ahead of any later key.
                TranslateMessage(&native);
            }
        }
    }

    bool takePaint(NativeMessage& message) override {
        MSG native{};
        if (!PeekMessageA(&native, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT)) {
            return false;
        }
        message = {handleOf(native.hwnd), native.message, native.wParam, native.lParam};
        return true;
    }

    void dispatch(const NativeMessage& message) override { display().dispatchMessage(message); }

private:
    HANDLE never;
};

Win32EventSource& source() {
    static NeverDestroyed<Win32EventSource> instance;
    return instance.get();
}

} // namespace

void plugEventSource() {
    ThreadQueue::current().setEventSource(&source());
}

std::intptr_t Win32Display::sendMessage(NativeWindow* window, std::uint32_t code,
                                        std::uintptr_t wParam, std::intptr_t lParam) {
    // The system carries a send to another thread and answers that thread's own sends while
    // it waits.
    return isWindow(window) ? SendMessageA(hwndOf(window), code, wParam, lParam) : 0;
}

bool Win32Display::postMessage(NativeWindow* window, std::uint32_t code, std::uintptr_t wParam,
                               std::intptr_t lParam) {
    return isWindow(window) && PostMessageA(hwndOf(window), code, wParam, lParam) != 0;
}

bool Win32Display::translateMessage(const NativeMessage&) {
    // The characters were made as their keys were drained, right behind them.
    return false;
}

std::intptr_t Win32Display::dispatchMessage(const NativeMessage& message) {
    if (message.window == nullptr || !isWindow(message.window)) {
        return 0;
    }
    MSG native{};
    native.hwnd = hwndOf(message.window);
    native.message = message.code;
    native.wParam = message.wParam;
    native.lParam = message.lParam;
    native.time = GetMessageTime();
    return DispatchMessageA(&native);
}

} // namespace quorin::platform::win32
