// The display-less backend's process-wide part: the surfaceless EGL display, the registry of
// windows, each thread's state and its side of the thread's queue.
#include "quorin/platform/egl/EglDisplay.h"

#include "quorin/platform/ErrorSink.h"
#include "quorin/platform/Kernel.h"
#include "quorin/platform/NeverDestroyed.h"
#include "quorin/platform/ThreadQueue.h"

#include <EGL/eglext.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace quorin::platform::egl {

namespace {

// This thread's state, or null until currentState(true) makes one. Comparing it with a window's
// owner is how the code tells its own windows from those of other threads.
thread_local ThreadState* threadState = nullptr;

// Its destructor runs at thread exit and tears down the thread's windows, contexts and queued
// calls. currentState() touches the thread's instance so that it exists from then on.
struct ThreadGuard {
    ~ThreadGuard();
};
thread_local ThreadGuard threadGuard;

// Result of the one attempt to open the display: either a display, or the reason there is none.
struct Surfaceless {
    EGLDisplay display = EGL_NO_DISPLAY;
    // Why not, for the one line that says so.
    const char* failure = nullptr;
};

// Finds a whole name in a space-separated list. A bare strstr would accept EGL_KHR_image inside
// EGL_KHR_image_base; there the character after the match is '_', so the search goes on. A null
// list contains nothing.
bool hasExtension(const char* list, const char* name) {
    if (list == nullptr) {
        return false;
    }
    const std::size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + 1, name)) {
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends) {
            return true;
        }
    }
    return false;
}

// Once for the process; never terminated, since contexts and pbuffers of other threads may live
// to the end.
const Surfaceless& surfaceless() {
    static const Surfaceless made = [] {
        Surfaceless result;
        // Asking without a display gives the client extensions, which is how the platform can be
        // checked before one is opened. The result is null where EGL has none.
        const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (!hasExtension(client, "EGL_MESA_platform_surfaceless")) {
            result.failure = "no EGL_MESA_platform_surfaceless";
            return result;
        }
        EGLDisplay display =
            eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0;
        EGLint minor = 0;
        if (display == EGL_NO_DISPLAY || eglInitialize(display, &major, &minor) != EGL_TRUE) {
            result.failure = "the surfaceless platform does not initialise";
            return result;
        }
        if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
            result.failure = "no desktop OpenGL on the surfaceless platform";
            return result;
        }
        const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        // Only the existence of a match matters here; the configuration itself is dropped and
        // formats() makes its own list.
        if (eglChooseConfig(display, wanted, &config, 1, &count) != EGL_TRUE || count < 1) {
            result.failure = "no configuration draws desktop OpenGL into pbuffers";
            return result;
        }
        // Filled in last, so a display that failed a later check is seen by callers as no display
        // at all.
        result.display = display;
        return result;
    }();
    return made;
}

// Lets just one thread write the line about the missing display, however many ask.
std::atomic<bool> unavailableReported{false};
std::atomic<Display::LostHandler> lostHandler{nullptr};

// Takes a thread's state apart in a fixed order: windows leave the registry and waiting callers
// are released under the lock, then contexts go, then pbuffers and window records, and the state
// itself last. Once the first step is over no other thread can reach the windows.
void destroyState(ThreadState* state) {
    Registry& shared = registry();
    std::vector<WindowRecord*> left = state->windows;
    {
        std::lock_guard<std::mutex> held(shared.lock);
        for (WindowRecord* window : left) {
            if (shared.active == window->id) {
                shared.active = 0;
            }
            shared.windows.erase(window->id);
        }
        // These calls will not run. Their callers wake and return the "missing" value that
        // runOnOwner() stored beforehand.
        for (PendingCall* call : state->calls) {
            call->done = true;
        }
        state->calls.clear();
        state->dirty.clear();
        shared.callsDone.notify_all();
    }
    // Contexts go before the pbuffers, so none is still bound to a surface being destroyed.
    dropThreadContexts(state);
    for (WindowRecord* window : left) {
        dropSurface(window);
        delete window;
    }
    if (state->queue != nullptr) {
        state->queue->setEventSource(nullptr);
    }
    if (threadState == state) {
        threadState = nullptr;
    }
    delete state;
}

ThreadGuard::~ThreadGuard() {
    if (threadState != nullptr) {
        destroyState(threadState);
    }
}

} // namespace

// Returns the shared display or EGL_NO_DISPLAY. With report false it stays silent, which lets
// surfacelessAvailable() probe without leaving an error line.
EGLDisplay eglDisplay(bool report) {
    const Surfaceless& made = surfaceless();
    if (made.display == EGL_NO_DISPLAY && report && !unavailableReported.exchange(true)) {
        ErrorSink::report(eglPrefix, "no display: %s", made.failure);
    }
    return made.display;
}

bool surfacelessAvailable() {
    return eglDisplay(false) != EGL_NO_DISPLAY;
}

// Never destroyed, because thread guards that run late in the process still need the lock and the
// window map.
Registry& registry() {
    static NeverDestroyed<Registry> instance;
    return instance.get();
}

// Takes no lock itself; call it with the registry's lock held.
WindowRecord* Registry::find(NativeWindow* handle) const {
    auto found = windows.find(reinterpret_cast<std::uintptr_t>(handle));
    return found == windows.end() ? nullptr : found->second;
}

// Runs the body on the thread that owns the window and returns its result, or `missing` if the
// window is unknown or goes away first. The caller blocks until then, so bodies may capture its
// locals by reference.
std::intptr_t Registry::runOnOwner(NativeWindow* handle, std::intptr_t missing,
                                   std::function<std::intptr_t(WindowRecord*)> body) {
    std::unique_lock<std::mutex> held(lock);
    WindowRecord* window = find(handle);
    if (window == nullptr) {
        return missing;
    }
    if (window->owner == threadState) {
        // The body runs unlocked because it may take the same lock, as setPixelFormat() does, and
        // a std::mutex cannot be locked twice by one thread.
        held.unlock();
        return body(window);
    }
    // Lives on this stack frame. That works because the function does not return before `done` is
    // set, and the owner does not touch the call after setting it and freeing the lock.
    PendingCall call;
    call.window = window->id;
    call.body = std::move(body);
    call.result = missing;
    window->owner->calls.push_back(&call);
    window->owner->queue->wake();
    // The owner may itself be waiting below for another thread, where waking its queue would not
    // reach it.
    callsDone.notify_all();
    while (!call.done) {
        // Serving our own calls while waiting prevents a deadlock: if threads A and B call into
        // each other's windows at once, each runs the other's body instead of both sleeping.
        if (threadState != nullptr && !threadState->calls.empty()) {
            held.unlock();
            threadState->runPendingCalls();
            held.lock();
            continue;
        }
        callsDone.wait(held);
    }
    return call.result;
}

// Runs the calls queued for this thread, oldest first, until none is left. The lock is free during
// each body, so new calls can arrive meanwhile and are picked up by the same loop.
void ThreadState::runPendingCalls() {
    Registry& shared = registry();
    std::unique_lock<std::mutex> held(shared.lock);
    while (!calls.empty()) {
        PendingCall* call = calls.front();
        calls.erase(calls.begin());
        // Looked up afresh by id, since the window may have gone after the call was queued. The
        // call then finishes with its preset result.
        WindowRecord* window = shared.find(reinterpret_cast<NativeWindow*>(call->window));
        if (window != nullptr && window->owner == this) {
            held.unlock();
            std::intptr_t result = call->body(window);
            held.lock();
            call->result = result;
        }
        call->done = true;
        shared.callsDone.notify_all();
    }
}

// Returns the calling thread's state, making it on request. Null means there is none and it was
// not asked for, or there is no display.
ThreadState* currentState(bool create) {
    if (threadState != nullptr || !create) {
        return threadState;
    }
    if (eglDisplay() == EGL_NO_DISPLAY) {
        return nullptr;
    }
    auto* state = new ThreadState();
    state->threadId = kernel().currentThreadId();
    // The queue first, so that it ends after the guard that unplugs this state from it.
    state->queue = &ThreadQueue::current();
    (void)&threadGuard;
    threadState = state;
    state->queue->setEventSource(state);
    return state;
}

// Gives the window only to its owning thread, null to others. Callers use the pointer after the
// lock is released, which relies on that ownership.
WindowRecord* ownWindow(NativeWindow* handle) {
    ThreadState* state = currentState(false);
    if (state == nullptr) {
        return nullptr;
    }
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    return window != nullptr && window->owner == state ? window : nullptr;
}

void ThreadState::pump(ThreadQueue&) {
    // Calls from other threads run from the loop, as an entry of their own: they may call the
    // sinks, which nothing does from inside the queue's get().
    NativeWindow* first = nullptr;
    {
        std::lock_guard<std::mutex> held(registry().lock);
        if (calls.empty() || callsQueued) {
            return;
        }
        first = reinterpret_cast<NativeWindow*>(calls.front()->window);
        // One queue entry serves any number of calls: if three arrive before it is dispatched, the
        // first pump posts it and runPendingCalls() handles all three.
        callsQueued = true;
    }
    if (!queue->post(NativeMessage{first, callsEntry, 0, 0})) {
        // A closed queue: nothing will be taken from it any more, so the callers are served
        // here rather than left waiting.
        {
            std::lock_guard<std::mutex> held(registry().lock);
            callsQueued = false;
        }
        runPendingCalls();
    }
}

// A window shows only if it and all its ancestors are visible, so hiding a parent hides the whole
// subtree.
bool isShowing(const WindowRecord* window) {
    for (; window != nullptr; window = window->parent) {
        if (!window->visible) {
            return false;
        }
    }
    return true;
}

// Hands over the window's pending area and resets it; needs the registry's lock. A hidden window
// keeps its area until it shows. An empty area is cleared too, but gives false, so no paint
// follows.
bool takeUpdate(WindowRecord* window, WindowRect& area) {
    if (!window->dirty || !isShowing(window)) {
        return false;
    }
    area = window->update;
    window->dirty = false;
    window->update = {};
    auto& dirty = window->owner->dirty;
    dirty.erase(std::remove(dirty.begin(), dirty.end(), window), dirty.end());
    return !area.isEmpty();
}

// Picks the next showing window that needs painting. It stays marked dirty until dispatch() takes
// the update. From A, B, C with A showing, A is returned and the list becomes B, C, A.
bool ThreadState::takePaint(NativeMessage& message) {
    std::lock_guard<std::mutex> held(registry().lock);
    for (std::size_t i = 0; i < dirty.size(); ++i) {
        WindowRecord* window = dirty[i];
        if (!isShowing(window)) {
            continue;
        }
        // The next request looks at the others first, so one window painting all the time
        // does not keep the rest from their turn.
        dirty.erase(dirty.begin() + static_cast<std::ptrdiff_t>(i));
        dirty.push_back(window);
        message = NativeMessage{window->handle(), paintEntry, 0, 0};
        return true;
    }
    return false;
}

// Moves activation between windows. It takes no lock, so the caller must hold the registry's.
// Sinks are not called here: each change is posted to the queue of the window's own thread, the
// loss before the gain.
void setActive(WindowRecord* window, bool active) {
    Registry& shared = registry();
    auto tell = [](WindowRecord* each, bool state) {
        each->owner->queue->post(
            NativeMessage{each->handle(), activeEntry, state ? std::uintptr_t(1) : 0, 0});
    };
    if (!active) {
        if (shared.active == window->id) {
            shared.active = 0;
            tell(window, false);
        }
        return;
    }
    if (shared.active == window->id) {
        return;
    }
    if (WindowRecord* before = shared.find(reinterpret_cast<NativeWindow*>(shared.active))) {
        tell(before, false);
    }
    shared.active = window->id;
    tell(window, true);
}

// Delivers this backend's queue entries to the window's event sink. Windows are looked up again,
// as they may have gone since posting. The lock is released before a sink is called, because sinks
// may call back into code that takes it.
void ThreadState::dispatch(const NativeMessage& message) {
    if (message.code == activeEntry) {
        WindowEvents* sink = nullptr;
        {
            std::lock_guard<std::mutex> held(registry().lock);
            WindowRecord* window = registry().find(message.window);
            if (window == nullptr || window->owner != this) {
                return;
            }
            sink = window->events;
        }
        const bool active = message.value != 0;
        sink->activated(active);
        // The sink may have destroyed the window while handling activated(), so the second call is
        // made only if the window still exists.
        if (display().isWindow(message.window)) {
            sink->focusChanged(active);
        }
        return;
    }
    if (message.code == callsEntry) {
        {
            std::lock_guard<std::mutex> held(registry().lock);
            // Cleared before the calls run, so one arriving from now on can post a new entry.
            callsQueued = false;
        }
        runPendingCalls();
        return;
    }
    if (message.window == nullptr || message.code != paintEntry) {
        return;
    }
    WindowEvents* sink = nullptr;
    WindowRect area;
    {
        std::lock_guard<std::mutex> held(registry().lock);
        WindowRecord* window = registry().find(message.window);
        // The update is taken before the sink paints, so an area invalidated during exposed() is
        // kept for another paint.
        if (window == nullptr || window->owner != this || !takeUpdate(window, area)) {
            return;
        }
        sink = window->events;
    }
    sink->exposed(area);
}

bool EglDisplay::isAvailable() {
    return surfacelessAvailable();
}

void EglDisplay::setLostHandler(LostHandler handler) {
    lostHandler.store(handler, std::memory_order_release);
}

float EglDisplay::contentScale() {
    return 1.0f;
}

std::int16_t EglDisplay::keyState(int) {
    return 0;
}

namespace {

// Clipboard and primary selection for this process only; nothing is exchanged with other programs.
struct ProcessClipboard {
    std::mutex lock;
    std::string texts[2];
};

ProcessClipboard& processClipboard() {
    static NeverDestroyed<ProcessClipboard> clipboard;
    return clipboard.get();
}

std::string& textOf(ProcessClipboard& clipboard, Selection selection) {
    return clipboard.texts[selection == Selection::Primary ? 1 : 0];
}

} // namespace

// There is no pointer to shape, so the result only says whether the window exists.
bool EglDisplay::setCursor(NativeWindow* window, PointerShape) {
    return isWindow(window);
}

// Replaces the selection's text. Null with length 0 empties it; null with any other length is
// refused and the old text stays.
bool EglDisplay::setClipboardText(Selection selection, const char* utf8, std::size_t length) {
    if (utf8 == nullptr && length != 0) {
        return false;
    }
    ProcessClipboard& clipboard = processClipboard();
    std::lock_guard<std::mutex> held(clipboard.lock);
    textOf(clipboard, selection).assign(utf8 != nullptr ? utf8 : "", length);
    return true;
}

// Returns false for an empty selection, in which case the output string is emptied as well.
bool EglDisplay::getClipboardText(Selection selection, std::string& text) {
    ProcessClipboard& clipboard = processClipboard();
    std::lock_guard<std::mutex> held(clipboard.lock);
    text = textOf(clipboard, selection);
    return !text.empty();
}

} // namespace quorin::platform::egl
