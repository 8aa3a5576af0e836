/*
 * Gives each thread that owns windows its own compositor connection, and lets other threads run
 * work on the thread that owns a window. currentState opens the connection, lets two round trips
 * bind the globals and fill in the seat and outputs, and then hands the finished ThreadState to
 * the thread's queue. A call from another thread goes through Registry::runOnOwner into the
 * owner's list and is answered by runPendingCalls, both under the registry lock. destroyState
 * undoes all this when the last user leaves or the thread ends, while connectionLost handles a
 * connection that fails earlier. The largest output scale is kept for the whole process, and the
 * cursor theme for each connection.
 */
#include "quorin/platform/wayland/WaylandDisplay.h"

#include "quorin/platform/ErrorSink.h"
#include "quorin/platform/Kernel.h"
#include "quorin/platform/NeverDestroyed.h"
#include "quorin/platform/ThreadQueue.h"

#include "text-input-unstable-v3-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <signal.h>
#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-cursor.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace quorin::platform::wayland {

namespace {

// Null in a thread without a connection of its own. currentState sets it and destroyState clears
// it, and comparing it with a window's owner tells whether the caller is already on the right
// thread.
thread_local ThreadState* threadState = nullptr;

// Takes the thread's windows down if it ends while it still has some.
struct ThreadGuard {
    ~ThreadGuard();
};
// currentState takes its address, because a thread_local object with a destructor is only sure to
// be set up, and so destroyed at thread end, in threads that use it.
thread_local ThreadGuard threadGuard;

// Set by the first failure that is reported, so a program that keeps asking prints one line. Quiet
// attempts neither print nor set it.
std::atomic<bool> noDisplayReported{false};
// Shared by all threads: when the display goes, each thread's connection fails, but only the first
// to get here prints the line and calls the lost handler.
std::atomic<bool> displayLostReported{false};
std::atomic<Display::LostHandler> lostHandler{nullptr};
// The largest scale an output of any connection asked for; 0 before one said.
std::atomic<int> outputScale{0};

// Used for messages only. The connection itself is opened with a null name, which leaves the
// choice to libwayland.
const char* displayName() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return name != nullptr && name[0] != '\0' ? name : "wayland-0";
}

} // namespace

// Built on the first call; C++ makes two threads that arrive together wait for a single
// construction.
Registry& registry() {
    static NeverDestroyed<Registry> instance;
    return instance.get();
}

// The caller must hold the registry lock, as other threads add and remove windows. A handle is
// just the window's number cast to a pointer, so a stale one is looked up and not found, never
// dereferenced.
WindowRecord* Registry::find(NativeWindow* handle) const {
    auto found = windows.find(reinterpret_cast<std::uintptr_t>(handle));
    return found == windows.end() ? nullptr : found->second;
}

// Runs `body` on the thread that owns the window and returns its result, or `missing` if the
// window is unknown, goes before its turn, or its thread's state is taken down first.
std::intptr_t Registry::runOnOwner(NativeWindow* handle, std::intptr_t missing,
                                   std::function<std::intptr_t(WindowRecord*)> body) {
    std::unique_lock<std::mutex> held(lock);
    WindowRecord* window = find(handle);
    if (window == nullptr) {
        return missing;
    }
    // On the owner's own thread the body runs at once. The lock is released first because
    // std::mutex is not recursive and the body may need the registry itself.
    if (window->owner == threadState) {
        held.unlock();
        return body(window);
    }
    // The call lives on this stack and the owner holds a bare pointer to it, so this function must
    // not return before `done` is set. It carries the window's number, not the record, since the
    // record may be deleted while the call waits.
    PendingCall call;
    call.window = window->id;
    call.body = std::move(body);
    call.result = missing;
    window->owner->calls.push_back(&call);
    window->owner->queue->wake();
    // The owner may itself be waiting below for another thread, where waking its queue does not
    // reach it. This wakes it from that wait so that it sees its new call.
    callsDone.notify_all();
    while (!call.done) {
        // While waiting, a thread still serves calls made to it. If thread A waits for B while B
        // waits for A, each finds the other's call in its own list and runs it; a plain wait would
        // leave both stuck.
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

// Runs the calls other threads left for this one, oldest first, until the list is empty.
void ThreadState::runPendingCalls() {
    Registry& shared = registry();
    std::unique_lock<std::mutex> held(shared.lock);
    while (!calls.empty()) {
        PendingCall* call = calls.front();
        // Taken off the list before it runs: the body may wait in runOnOwner and come back into
        // this function, which must not find the same call again.
        calls.erase(calls.begin());
        WindowRecord* window = shared.find(reinterpret_cast<NativeWindow*>(call->window));
        if (window != nullptr && window->owner == this) {
            // The body runs unlocked so that it can use the registry. The result is then stored
            // under the lock, which the waiting thread holds when it reads it.
            held.unlock();
            std::intptr_t result = call->body(window);
            held.lock();
            call->result = result;
        }
        // After this, `call` may be used only while the lock is held: once the waiter gets the
        // lock, it returns and its stack object is gone. A call whose window was not found is also
        // marked done and keeps its `missing` result.
        call->done = true;
        shared.callsDone.notify_all();
    }
}

void noteOutputScale(int scale) {
    int seen = outputScale.load(std::memory_order_relaxed);
    // Only ever raises the value: with 1 stored, a scale of 2 replaces it; with 3 stored, the loop
    // ends at once. A failed exchange reloads `seen`, so a larger scale stored by another thread
    // meanwhile is kept.
    while (scale > seen && !outputScale.compare_exchange_weak(seen, scale)) {
    }
}

namespace {

// wl_output: only the scale matters here (a top-level window's place is the compositor's).
void outputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                    const char*, int32_t) {}
void outputMode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
void outputDone(void*, wl_output*) {
    // An output of version 1 never says its scale: it is 1.
    int none = 0;
    // Replaces only the initial 0. If the output's scale event came before and stored 2, the
    // exchange fails and the 2 stays.
    outputScale.compare_exchange_strong(none, 1);
}
// The listener's data is the connection and not the Output, because Outputs lie in a vector and
// move when it grows or loses an element. The proxy pointer identifies the entry instead.
void outputScaleChanged(void* data, wl_output* output, int32_t factor) {
    auto* connection = static_cast<Connection*>(data);
    for (Output& each : connection->outputs) {
        if (each.output == output) {
            // Keeps later arithmetic within bounds: a factor of 0 counts as 1, and one of 40 as
            // 16.
            each.scale = std::clamp(factor, 1, 16);
        }
    }
    // Taken over all outputs of this connection. With outputs at 1 and 2 the result is 2; when the
    // second changes to 1, it becomes 1.
    int largest = 1;
    for (const Output& each : connection->outputs) {
        largest = std::max(largest, each.scale);
    }
    // The latest word of any connection counts: a scale that dropped drops for all.
    outputScale.store(largest, std::memory_order_relaxed);
}
// Unlisted events (of versions not bound) stay null.
const wl_output_listener outputListener = [] {
    wl_output_listener listener{};
    listener.geometry = &outputGeometry;
    listener.mode = &outputMode;
    listener.done = &outputDone;
    listener.scale = &outputScaleChanged;
    return listener;
}();

void wmBasePing(void*, xdg_wm_base* base, uint32_t serial) {
    // The compositor pings to see whether the client still responds, and may treat its windows as
    // hung without this answer.
    xdg_wm_base_pong(base, serial);
}
const xdg_wm_base_listener wmBaseListener = {&wmBasePing};

void seatCapabilities(void* data, wl_seat*, uint32_t capabilities);
void seatName(void*, wl_seat*, const char*) {}
const wl_seat_listener seatListener = {&seatCapabilities, &seatName};

void globalAdded(void* data, wl_registry* registry, uint32_t name, const char* interface,
                 uint32_t version) {
    auto* connection = static_cast<Connection*>(data);
    // Binding a higher version than the compositor offers is a protocol error that ends the
    // connection, so the lower of the two is used. `highest` also limits the events that can
    // arrive to those the listeners here know.
    auto bind = [&](const wl_interface* type, uint32_t highest) {
        return wl_registry_bind(registry, name, type, std::min(version, highest));
    };
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        connection->compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
    } else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0) {
        connection->subcompositor =
            static_cast<wl_subcompositor*>(bind(&wl_subcompositor_interface, 1));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        connection->shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        connection->wmBase = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 2));
        xdg_wm_base_add_listener(connection->wmBase, &wmBaseListener, connection);
    } else if (std::strcmp(interface, zxdg_decoration_manager_v1_interface.name) == 0) {
        connection->decorations = static_cast<zxdg_decoration_manager_v1*>(
            bind(&zxdg_decoration_manager_v1_interface, 1));
    } else if (std::strcmp(interface, zwp_text_input_manager_v3_interface.name) == 0) {
        connection->textInputs =
            static_cast<zwp_text_input_manager_v3*>(bind(&zwp_text_input_manager_v3_interface, 1));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && connection->seat == nullptr) {
        // Version 7: discrete wheel steps, and the keymap mapped privately.
        connection->seatVersion = std::min(version, 7u);
        connection->seat = static_cast<wl_seat*>(bind(&wl_seat_interface, 7));
        wl_seat_add_listener(connection->seat, &seatListener, connection);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        Output output;
        output.name = name;
        output.output = static_cast<wl_output*>(bind(&wl_output_interface, 2));
        // Stored before any of its events can be dispatched, so outputScaleChanged finds the
        // entry.
        connection->outputs.push_back(output);
        wl_output_add_listener(output.output, &outputListener, connection);
    }
}

// `name` is the number the registry announced the global under, not a string. Only outputs are
// looked up; removal of any other global changes nothing here.
void globalRemoved(void* data, wl_registry*, uint32_t name) {
    auto* connection = static_cast<Connection*>(data);
    auto& outputs = connection->outputs;
    for (auto each = outputs.begin(); each != outputs.end(); ++each) {
        if (each->name == name) {
            wl_output_destroy(each->output);
            outputs.erase(each);
            // The erase invalidated the iterator, so the loop must not go on; a number belongs to
            // one global at a time.
            return;
        }
    }
}
const wl_registry_listener registryListener = {&globalAdded, &globalRemoved};

// Also takes a connection that is only partly set up, as openConnection passes one when a global
// is missing, hence the null checks. All proxies go before the disconnect, since they belong to
// the display and cannot be used after it. The pointer and keyboard go before the seat they came
// from.
void closeConnection(Connection* connection) {
    forgetFormats(*connection);
    forgetKeyboard(*connection);
    if (connection->cursorTheme != nullptr) {
        wl_cursor_theme_destroy(connection->cursorTheme);
    }
    if (connection->cursorSurface != nullptr) {
        wl_surface_destroy(connection->cursorSurface);
    }
    if (connection->pointer != nullptr) {
        wl_pointer_destroy(connection->pointer);
    }
    if (connection->keyboard != nullptr) {
        wl_keyboard_destroy(connection->keyboard);
    }
    if (connection->seat != nullptr) {
        wl_seat_destroy(connection->seat);
    }
    for (Output& output : connection->outputs) {
        wl_output_destroy(output.output);
    }
    if (connection->textInputs != nullptr) {
        zwp_text_input_manager_v3_destroy(connection->textInputs);
    }
    if (connection->decorations != nullptr) {
        zxdg_decoration_manager_v1_destroy(connection->decorations);
    }
    if (connection->wmBase != nullptr) {
        xdg_wm_base_destroy(connection->wmBase);
    }
    if (connection->shm != nullptr) {
        wl_shm_destroy(connection->shm);
    }
    if (connection->subcompositor != nullptr) {
        wl_subcompositor_destroy(connection->subcompositor);
    }
    if (connection->compositor != nullptr) {
        wl_compositor_destroy(connection->compositor);
    }
    if (connection->registry != nullptr) {
        wl_registry_destroy(connection->registry);
    }
    wl_display_disconnect(connection->display);
    delete connection;
}

// A write to a connection the compositor closed raises SIGPIPE, which would end the process
// before the loss is seen; blocked, the write fails and the connection reports the error.
void blockBrokenPipes() {
    // One flag for each thread, because the signal mask belongs to the thread and SIGPIPE is
    // delivered to the thread that wrote.
    thread_local bool blocked = false;
    if (blocked) {
        return;
    }
    blocked = true;
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

// Returns a connection with at least the compositor, subcompositor and xdg_wm_base bound, or null.
// The caller owns it and gives it back through closeConnection. `quiet` is for probes, whose
// failure is not worth an error line.
Connection* openConnection(bool quiet) {
    blockBrokenPipes();
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        if (!quiet && !noDisplayReported.exchange(true)) {
            ErrorSink::report(waylandPrefix, "cannot connect to the compositor \"%s\"",
                              displayName());
        }
        return nullptr;
    }
    auto* connection = new Connection();
    connection->display = display;
    connection->registry = wl_display_get_registry(display);
    wl_registry_add_listener(connection->registry, &registryListener, connection);
    // The globals, then what binding them sent (the seat's capabilities, the outputs' scales).
    if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0 ||
        connection->compositor == nullptr || connection->wmBase == nullptr ||
        connection->subcompositor == nullptr) {
        if (!quiet && !noDisplayReported.exchange(true)) {
            ErrorSink::report(waylandPrefix,
                              "the compositor \"%s\" offers no wl_compositor, wl_subcompositor "
                              "and xdg_wm_base",
                              displayName());
        }
        closeConnection(connection);
        return nullptr;
    }
    return connection;
}

// Sent at binding and again whenever the seat gains or loses a device, so each device is made only
// when absent and dropped only when present.
void seatCapabilities(void* data, wl_seat*, uint32_t capabilities) {
    auto* connection = static_cast<Connection*>(data);
    const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    if (pointer && connection->pointer == nullptr) {
        connection->pointer = wl_seat_get_pointer(connection->seat);
        // During openConnection the thread's state does not yet hold this connection, so the
        // device is only created; currentState attaches its listener afterwards. A device that
        // appears later is attached here. Probe connections never get one attached.
        if (threadState != nullptr && threadState->connection == connection) {
            attachPointer(threadState);
        }
    } else if (!pointer && connection->pointer != nullptr) {
        wl_pointer_destroy(connection->pointer);
        connection->pointer = nullptr;
    }
    if (keyboard && connection->keyboard == nullptr) {
        connection->keyboard = wl_seat_get_keyboard(connection->seat);
        if (threadState != nullptr && threadState->connection == connection) {
            attachKeyboard(threadState);
        }
    } else if (!keyboard && connection->keyboard != nullptr) {
        wl_keyboard_destroy(connection->keyboard);
        connection->keyboard = nullptr;
    }
}

// Takes down everything the thread holds, in an order where nothing is used after it is gone:
// registry entries and waiting calls, windows, the queue's link to the state, the connection, the
// descriptors. `state` is deleted at the end, so callers must not touch it afterwards.
void destroyState(ThreadState* state) {
    Registry& shared = registry();
    std::vector<WindowRecord*> left = state->windows;
    {
        // The windows leave the registry and the waiting calls are settled under one lock. Another
        // thread therefore either has its call in the list now, or no longer finds the window;
        // none can add a call that nobody would answer.
        std::lock_guard<std::mutex> held(shared.lock);
        for (WindowRecord* window : left) {
            shared.windows.erase(window->id);
        }
        for (PendingCall* call : state->calls) {
            // The body is not run, so the waiting thread gets its `missing` value back.
            call->done = true;
        }
        state->calls.clear();
        state->dirty.clear();
        shared.callsDone.notify_all();
    }
    // Children first: a parent's surface goes after the subsurfaces on it.
    for (auto each = left.rbegin(); each != left.rend(); ++each) {
        WindowRecord* window = *each;
        destroyGLSurface(window);
        if (window->frame != nullptr) {
            wl_callback_destroy(window->frame);
        }
        // The protocol fixes the order: the decoration before its toplevel, the toplevel before
        // its xdg_surface, and these role objects before the wl_surface under them. Another order
        // is a protocol error.
        if (window->decoration != nullptr) {
            zxdg_toplevel_decoration_v1_destroy(window->decoration);
        }
        if (window->toplevel != nullptr) {
            xdg_toplevel_destroy(window->toplevel);
        }
        if (window->xdgSurface != nullptr) {
            xdg_surface_destroy(window->xdgSurface);
        }
        if (window->subsurface != nullptr) {
            wl_subsurface_destroy(window->subsurface);
        }
        if (window->plainBuffer != nullptr) {
            wl_buffer_destroy(window->plainBuffer);
        }
        if (window->surface != nullptr) {
            wl_surface_destroy(window->surface);
        }
        delete window;
    }
    if (state->queue != nullptr) {
        // The queue holds a plain pointer to the state and must drop it before the delete below.
        state->queue->setEventSource(nullptr);
    }
    detachTextInput(state);
    // Disconnecting does not send what is still buffered, so the destroy requests for the windows
    // are flushed first. On a lost connection nothing can be sent.
    if (!state->connection->lost) {
        wl_display_flush(state->connection->display);
    }
    closeConnection(state->connection);
    if (state->timer >= 0) {
        close(state->timer);
    }
    if (state->wakeDescriptor >= 0) {
        close(state->wakeDescriptor);
    }
    if (threadState == state) {
        threadState = nullptr;
    }
    delete state;
}

// Does not look at the user count: when the thread ends, no one is left to release it.
ThreadGuard::~ThreadGuard() {
    if (threadState != nullptr) {
        destroyState(threadState);
    }
}

// An error line for a failed connection, once per process: the compositor's own word when it
// ended the connection for a protocol error.
void reportLoss(Connection& connection, bool closedOnly) {
    if (closedOnly) {
        const wl_interface* interface = nullptr;
        std::uint32_t id = 0;
        std::uint32_t code = wl_display_get_protocol_error(connection.display, &interface, &id);
        // Only a protocol error comes with an interface to name, for example "error 3 on
        // xdg_surface@12"; without one the shorter message is used.
        if (interface != nullptr) {
            ErrorSink::report(waylandPrefix,
                              "the compositor \"%s\" closed a connection of this program "
                              "(error %u on %s@%u); the windows on it are gone",
                              displayName(), code, interface->name, id);
        } else {
            ErrorSink::report(waylandPrefix,
                              "the compositor \"%s\" closed a connection of this program; the "
                              "windows on it are gone",
                              displayName());
        }
        return;
    }
    if (displayLostReported.exchange(true, std::memory_order_acq_rel)) {
        return;
    }
    ErrorSink::report(waylandPrefix, "lost the connection to the display \"%s\"", displayName());
    if (Display::LostHandler handler = lostHandler.load(std::memory_order_acquire)) {
        handler();
    }
}

} // namespace

// With `create` false this is a mere lookup that opens nothing. With true it returns null only if
// no usable connection could be opened, and then leaves nothing behind, so a later call tries
// again.
ThreadState* currentState(bool create) {
    if (threadState != nullptr || !create) {
        return threadState;
    }
    Connection* connection = openConnection(false);
    if (connection == nullptr) {
        return nullptr;
    }
    auto* state = new ThreadState();
    state->connection = connection;
    state->threadId = kernel().currentThreadId();
    state->queue = &ThreadQueue::current();
    state->timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    state->wakeDescriptor = epoll_create1(EPOLL_CLOEXEC);
    // The queue can sleep on one descriptor, yet both compositor events and the timer must wake
    // it. The epoll descriptor becomes readable when either of them does; which one it was is not
    // recorded in the watch.
    epoll_event watch{};
    watch.events = EPOLLIN;
    epoll_ctl(state->wakeDescriptor, EPOLL_CTL_ADD, wl_display_get_fd(connection->display), &watch);
    epoll_ctl(state->wakeDescriptor, EPOLL_CTL_ADD, state->timer, &watch);
    (void)&threadGuard;
    threadState = state;
    // The seat's devices were created during openConnection, before this state existed, so
    // seatCapabilities could not attach them.
    if (connection->pointer != nullptr) {
        attachPointer(state);
    }
    if (connection->keyboard != nullptr) {
        attachKeyboard(state);
    }
    attachTextInput(state);
    // Comes last, so that the queue never calls into a state whose listeners are not attached yet.
    state->queue->setEventSource(state);
    return state;
}

void releaseUser(ThreadState* state) {
    if (--state->users > 0) {
        return;
    }
    // Destroying the state inside its own pump would delete the object whose method is still
    // running. The flag records that the release is still due.
    if (state->inPump) {
        state->releasePending = true;
        return;
    }
    destroyState(state);
}

// A socket closed at the other end stays readable for good, and sleeping on the epoll descriptor
// would then return at once, over and over. After a loss only the timer is left to wait for.
int ThreadState::descriptor() {
    return connection->lost ? timer : wakeDescriptor;
}

// Asks the connection as well as the record, because connectionLost marks the connection first and
// the windows only after its probe and report.
bool isLive(const WindowRecord* window) {
    return !window->gone && !window->owner->connection->lost;
}

void ThreadState::connectionLost() {
    // Several operations can notice the same failure; only the first does the work, so windows get
    // a single close request for it.
    if (lossHandled) {
        return;
    }
    lossHandled = true;
    // Set before the probe, which takes two round trips, so that nothing more is sent on the dead
    // connection meanwhile.
    connection->lost = true;
    // A compositor that still takes connections ended only this one (for a protocol error,
    // say): its windows are gone and get their close handling. None: the display is gone.
    bool closedOnly = false;
    if (Connection* probe = openConnection(true)) {
        closedOnly = true;
        closeConnection(probe);
    }
    reportLoss(*connection, closedOnly);
    {
        // `gone` and the list of windows to paint are shared with other threads, so they change
        // together under the lock. The posts below come after it is released.
        std::lock_guard<std::mutex> held(registry().lock);
        for (WindowRecord* window : windows) {
            window->gone = true;
            window->dirty = false;
        }
        dirty.clear();
    }
    for (WindowRecord* window : windows) {
        // Child windows get no request of their own, just the windows without a parent. If the
        // display itself is gone, none is posted and the lost handler has the say.
        if (window->parent == nullptr && closedOnly) {
            EventRecord record;
            record.kind = EventRecord::Kind::CloseRequested;
            post(window, record);
        }
    }
}

namespace {

// The theme's names of each shape, the classic name first (a theme without it then still
// answers from its own set rather than from an inherited one), the newer one after.
const char* const* shapeNames(PointerShape shape) {
    static const char* const arrow[] = {"left_ptr", "default", nullptr};
    static const char* const ibeam[] = {"xterm", "text", nullptr};
    static const char* const hand[] = {"hand2", "pointer", nullptr};
    static const char* const crosshair[] = {"crosshair", nullptr};
    static const char* const horizontal[] = {"sb_h_double_arrow", "ew-resize", nullptr};
    static const char* const vertical[] = {"sb_v_double_arrow", "ns-resize", nullptr};
    static const char* const down[] = {"bottom_right_corner", "nwse-resize", nullptr};
    static const char* const up[] = {"bottom_left_corner", "nesw-resize", nullptr};
    static const char* const notAllowed[] = {"crossed_circle", "not-allowed", nullptr};
    static const char* const busy[] = {"watch", "wait", nullptr};
    switch (shape) {
    case PointerShape::IBeam:
        return ibeam;
    case PointerShape::Hand:
        return hand;
    case PointerShape::Crosshair:
        return crosshair;
    case PointerShape::ResizeHorizontal:
        return horizontal;
    case PointerShape::ResizeVertical:
        return vertical;
    case PointerShape::ResizeDiagonalDown:
        return down;
    case PointerShape::ResizeDiagonalUp:
        return up;
    case PointerShape::NotAllowed:
        return notAllowed;
    case PointerShape::Busy:
        return busy;
    case PointerShape::Arrow:
        break;
    }
    return arrow;
}

// For Hand this tries "hand2", "pointer", then the arrow's "left_ptr" and "default", and only then
// gives null. The recursion goes one level deep at most, as Arrow does not fall back again.
wl_cursor* themeCursor(wl_cursor_theme* theme, PointerShape shape) {
    for (const char* const* name = shapeNames(shape); *name != nullptr; ++name) {
        if (wl_cursor* cursor = wl_cursor_theme_get_cursor(theme, *name)) {
            return cursor;
        }
    }
    return shape == PointerShape::Arrow ? nullptr : themeCursor(theme, PointerShape::Arrow);
}

} // namespace

// `serial` must be that of the pointer's latest entry, as the compositor ignores a cursor set with
// an older one. If the theme or the image is unavailable, the function returns without changing
// the cursor.
void showCursor(ThreadState* state, std::uint32_t serial, PointerShape shape) {
    Connection& connection = *state->connection;
    if (connection.pointer == nullptr || connection.shm == nullptr) {
        return;
    }
    // The theme is loaded when the pointer first comes in: a new window's first frame does not
    // wait for it.
    if (!connection.cursorTried) {
        // Set before the attempt, so a theme that fails to load is not searched for again at every
        // entry.
        connection.cursorTried = true;
        const char* size = std::getenv("XCURSOR_SIZE");
        // atoi gives 0 for text that is no number, so "abc" ends up as 24, as do negative sizes
        // and those from 512 up; "48" stays 48.
        int pixels = size != nullptr ? std::atoi(size) : 24;
        connection.cursorTheme = wl_cursor_theme_load(
            std::getenv("XCURSOR_THEME"), pixels > 0 && pixels < 512 ? pixels : 24, connection.shm);
        if (connection.cursorTheme != nullptr) {
            connection.cursorSurface = wl_compositor_create_surface(connection.compositor);
        }
    }
    if (connection.cursorTheme == nullptr || connection.cursorSurface == nullptr) {
        return;
    }
    wl_cursor* cursor = themeCursor(connection.cursorTheme, shape);
    if (cursor == nullptr || cursor->image_count == 0) {
        return;
    }
    // Only the first image is shown, so an animated cursor stands still.
    wl_cursor_image* image = cursor->images[0];
    // The buffer belongs to the theme and must not be destroyed here.
    wl_buffer* buffer = wl_cursor_image_get_buffer(image);
    if (buffer == nullptr) {
        return;
    }
    // Gives the surface its cursor role and hotspot. The same surface serves every shape, so the
    // new image is attached, damaged over its full size and committed each time.
    wl_pointer_set_cursor(connection.pointer, serial, connection.cursorSurface,
                          static_cast<int32_t>(image->hotspot_x),
                          static_cast<int32_t>(image->hotspot_y));
    wl_surface_attach(connection.cursorSurface, buffer, 0, 0);
    wl_surface_damage(connection.cursorSurface, 0, 0, static_cast<int32_t>(image->width),
                      static_cast<int32_t>(image->height));
    wl_surface_commit(connection.cursorSurface);
}

bool WaylandDisplay::setCursor(NativeWindow* handle, PointerShape shape) {
    WindowRecord* window = ownWindow(handle);
    if (window == nullptr) {
        return false;
    }
    // Remembered even when the pointer is elsewhere. If it is over this window now, no new entry
    // will come to show the shape, so it is sent at once with the serial of the entry that brought
    // the pointer in.
    window->shape = shape;
    ThreadState* state = window->owner;
    if (state != nullptr && state->pointerWindow == window) {
        showCursor(state, state->pointerSerial, shape);
    }
    return true;
}

bool WaylandDisplay::setClipboardText(Selection, const char*, std::size_t) {
    return false;
}

bool WaylandDisplay::getClipboardText(Selection, std::string& text) {
    // Leaves no earlier text in the caller's string to be mistaken for clipboard content.
    text.clear();
    return false;
}

void WaylandDisplay::setLostHandler(LostHandler handler) {
    lostHandler.store(handler, std::memory_order_release);
}

// A thread with a state answers from that. Otherwise a full trial connection is made and closed
// again, so true also means that the required globals were there.
bool WaylandDisplay::isAvailable() {
    if (currentState(false) != nullptr) {
        return true;
    }
    Connection* connection = openConnection(false);
    if (connection == nullptr) {
        return false;
    }
    closeConnection(connection);
    return true;
}

float WaylandDisplay::contentScale() {
    int scale = outputScale.load(std::memory_order_relaxed);
    if (scale == 0) {
        // No connection has heard from an output yet: one look.
        if (Connection* probe = openConnection(true)) {
            closeConnection(probe);
        }
        scale = outputScale.load(std::memory_order_relaxed);
    }
    return scale > 0 ? static_cast<float>(scale) : 1.0f;
}

} // namespace quorin::platform::wayland
