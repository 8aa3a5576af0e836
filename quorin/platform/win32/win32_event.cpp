// The one path of window messages into the framework: the system's queue of a thread that owns
// windows is drained into its ThreadQueue, and the framework's loop hands each window entry
// back to the system's dispatch, which runs the backend's window procedure, which calls the
// window's sink. What the system would only tell at the moment a message is taken (the modifier
// keys held) is noted as the message is drained, in a record of this thread's that the entry
// names.
#include "quorin/platform/EventSource.h"
#include "quorin/platform/NeverDestroyed.h"
#include "quorin/platform/ThreadQueue.h"
#include "quorin/platform/win32/Win32Display.h"
#include "quorin/platform/win32/Win32Window.h"

#include <deque>
#include <unordered_set>

namespace quorin::platform::win32 {
namespace {

// Everything but paints: those the system makes for as long as a window is invalid, so they
// are taken only when the framework's queue is empty (takePaint). Sent messages from other
// threads are answered inside the peek.
constexpr UINT drainedKinds = PM_QS_INPUT | PM_QS_POSTMESSAGE | PM_QS_SENDMESSAGE;

// The code of an entry that names a drained input message by its sequence number. Above the
// system's message codes, so no drained message is ever taken for one.
constexpr std::uint32_t inputEntry = 0x00010001;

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

// A client message for the window under the pointer (the wheel goes to the focus window).
bool isPointerMessage(UINT code) {
    return code >= WM_MOUSEFIRST && code <= WM_MOUSELAST && code != WM_MOUSEWHEEL &&
           code != WM_MOUSEHWHEEL;
}

bool isButtonRelease(UINT code) {
    return code == WM_LBUTTONUP || code == WM_MBUTTONUP || code == WM_RBUTTONUP;
}

// A drained input message and the thread's key state right after it was drained.
struct InputRecord {
    std::uint64_t sequence;
    MSG message;
    BYTE keys[256];
};

// This thread's records, oldest first. The queue gives its entries back in order, so taking
// one means every older record's entry was taken too, or dropped unseen (ThreadQueue::close,
// editQueued): those go with it. A thread that never dispatches keeps only the newest.
struct InputRecords {
    static constexpr std::size_t kept = 4096;

    std::uint64_t next = 1;
    std::deque<InputRecord> records;

    std::uint64_t add(const MSG& message) {
        if (records.size() >= kept) {
            records.pop_front();
        }
        records.emplace_back();
        InputRecord& record = records.back();
        record.sequence = next;
        record.message = message;
        if (!GetKeyboardState(record.keys)) {
            for (int key = 0; key < 256; ++key) {
                record.keys[key] = static_cast<BYTE>(GetKeyState(key) & 0x81);
            }
        }
        return next++;
    }

    bool take(std::uint64_t sequence, InputRecord& record) {
        while (!records.empty() && records.front().sequence < sequence) {
            records.pop_front();
        }
        if (records.empty() || records.front().sequence != sequence) {
            return false; // dropped, or no entry of this thread's
        }
        record = records.front();
        records.pop_front();
        return true;
    }
};

thread_local InputRecords inputRecords;

// The input message the procedure is handling for the loop, with its key state.
struct Delivering {
    const MSG* message = nullptr;
    const BYTE* keys = nullptr;
};

thread_local Delivering delivering;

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
        while (PeekMessageW(&native, nullptr, 0, 0, PM_REMOVE | drainedKinds)) {
            const bool own = native.hwnd != nullptr && isOwnWindow(native.hwnd);
            if (own && native.message == WM_MOUSELEAVE && !takeSystemLeave(native.hwnd)) {
                continue; // the drain has given this window its leave already, or will
            }
            const bool pointer = own && isPointerMessage(native.message);
            if (pointer && !pointerMessage(queue, native.hwnd, native.message)) {
                continue;
            }
            NativeMessage message{handleOf(native.hwnd), native.message, native.wParam,
                                  native.lParam};
            if (own &&
                (pointer || isKeyMessage(native.message) || native.message == WM_MOUSEWHEEL)) {
                // The loop takes this message later, when the thread's key state has moved on:
                // the state of the moment is kept for it.
                message.code = inputEntry;
                message.value = static_cast<std::uintptr_t>(inputRecords.add(native));
                message.data = 0;
            }
            queue.post(message);
            if (pointer && (isButtonRelease(native.message) || native.message == WM_MOUSEMOVE)) {
                // A move with no button held also ends a grab whose release went elsewhere.
                pointerReleased(queue, native.hwnd, native.wParam);
            }
            if (native.message == WM_KEYDOWN || native.message == WM_SYSKEYDOWN) {
                // Its character is posted now, so the next peek takes it right behind its key,
                // ahead of any later key.
                TranslateMessage(&native);
            }
        }
    }

    bool takePaint(NativeMessage& message) override {
        MSG native{};
        if (!PeekMessageW(&native, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT)) {
            return false;
        }
        message = {handleOf(native.hwnd), native.message, native.wParam, native.lParam};
        return true;
    }

    void dispatch(const NativeMessage& message) override {
        HWND window = hwndOf(message.window);
        if (window == nullptr || !IsWindow(window)) {
            return;
        }
        if (message.code == inputEntry) {
            InputRecord record{};
            if (!inputRecords.take(message.value, record) || record.message.hwnd != window) {
                return;
            }
            const Delivering outer = delivering;
            delivering = {&record.message, record.keys};
            DispatchMessageW(&record.message);
            delivering = outer;
            return;
        }
        MSG native{};
        native.hwnd = window;
        native.message = message.code;
        native.wParam = message.value;
        native.lParam = message.data;
        native.time = GetMessageTime();
        // Not an input message: whatever its procedure asks of the key state is the state now.
        const Delivering outer = delivering;
        delivering = {};
        DispatchMessageW(&native);
        delivering = outer;
    }

private:
    HANDLE never;
};

Win32EventSource& source() {
    static NeverDestroyed<Win32EventSource> instance;
    return instance.get();
}

// What runOnOwner sends, and the runs that are waiting: the procedure carries out only those,
// so a message of that code from anywhere else calls nothing.
struct Run {
    HWND window;
    void (*task)(void* context);
    void* context;
    bool ran;
};

struct Runs {
    SRWLOCK lock = SRWLOCK_INIT;
    std::unordered_set<Run*> waiting;
};

Runs& runs() {
    static NeverDestroyed<Runs> instance;
    return instance.get();
}

bool takeRun(Run* run) {
    Runs& all = runs();
    AcquireSRWLockExclusive(&all.lock);
    const bool found = all.waiting.erase(run) != 0;
    ReleaseSRWLockExclusive(&all.lock);
    return found;
}

} // namespace

void plugEventSource() {
    ThreadQueue::current().setEventSource(&source());
}

std::uint32_t messageModifiers(HWND window, UINT code, WPARAM wParam, LPARAM lParam) {
    const MSG* message = delivering.message;
    if (message != nullptr && message->hwnd == window && message->wParam == wParam &&
        message->lParam == lParam && message->message == code) {
        return modifiersOf([](int key) {
            return static_cast<std::int16_t>((delivering.keys[key] & 0x80) != 0 ? 0x8000 : 0);
        });
    }
    return heldModifiers();
}

std::int16_t Win32Display::keyState(int key) {
    if (key < 0 || key > 255) {
        return 0;
    }
    if (delivering.keys != nullptr) {
        // Inside the delivery of an input message: the state that message left, as the events
        // so far have shown it.
        const BYTE state = delivering.keys[key];
        return static_cast<std::int16_t>(((state & 0x80) != 0 ? 0x8000 : 0) | (state & 0x01));
    }
    return GetKeyState(key);
}

void runSent(HWND window, LPARAM value) {
    auto* run = reinterpret_cast<Run*>(value);
    if (!takeRun(run)) {
        return;
    }
    if (run->window == window) {
        run->ran = true;
        run->task(run->context);
    }
}

bool Win32Display::runOnOwner(NativeWindow* window, void (*task)(void* context), void* context) {
    HWND native = hwndOf(window);
    if (task == nullptr || !isOwnWindow(native)) {
        return false;
    }
    if (isOnOwnThread(native)) {
        task(context);
        return true;
    }
    Run run{native, task, context, false};
    Runs& all = runs();
    AcquireSRWLockExclusive(&all.lock);
    all.waiting.insert(&run);
    ReleaseSRWLockExclusive(&all.lock);
    // The system carries a send to another thread and answers this thread's own sends while
    // it waits; a window destroyed before its owner got to it answers nothing.
    SendMessageW(native, runMessage, 0, reinterpret_cast<LPARAM>(&run));
    takeRun(&run);
    return run.ran;
}

} // namespace quorin::platform::win32
