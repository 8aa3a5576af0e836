#include "quorin/platform/x11/X11Display.h"

#include "quorin/platform/ErrorSink.h"
#include "quorin/platform/Kernel.h"
#include "quorin/platform/NeverDestroyed.h"
#include "quorin/platform/ThreadQueue.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <string>

namespace quorin::platform::x11 {

namespace {

// Idle connections kept for the next thread; more are closed.
constexpr std::size_t maxIdleConnections = 4;

thread_local ErrorTrap* currentTrap = nullptr;
thread_local ThreadState* threadState = nullptr;
// The innermost GlxSetUp under way on this thread, if any.
thread_local GlxSetUp* glxSetUp = nullptr;

// Takes the thread's windows down if it ends while it still has some, so their X resources and
// the connection do not outlive it.
struct ThreadGuard {
    ~ThreadGuard();
};
thread_local ThreadGuard threadGuard;

} // namespace

int handleXError(::Display* display, XErrorEvent* event) {
    if (currentTrap != nullptr && currentTrap->display == display) {
        if (currentTrap->error == 0) {
            currentTrap->error = event->error_code;
        }
        return 0;
    }
    char text[160];
    XGetErrorText(display, event->error_code, text, sizeof text);
    // Errors about a window that went away under the program (another client destroyed it)
    // come for every request that was on its way, one a frame: the loss is reported once, as
    // such. Whether a window is gone shows only once the events read with the error are
    // handled, so an error about one of the thread's windows waits for the end of the pump.
    if (ThreadState* state = threadState;
        state != nullptr && state->connection->display == display) {
        const auto resource = static_cast<::Window>(event->resourceid);
        const auto& dead = state->deadXids;
        if (std::find(dead.begin(), dead.end(), resource) != dead.end()) {
            return 0;
        }
        auto found = state->byXid.find(resource);
        if (found != state->byXid.end() && found->second->xid == resource) {
            if (event->error_code == BadWindow || event->error_code == BadDrawable) {
                state->vanished.push_back(found->second->id);
            }
            char line[400];
            std::snprintf(line, sizeof line, "%s (request %d.%d, resource 0x%lx)", text,
                          event->request_code, event->minor_code, event->resourceid);
            state->heldErrors.emplace_back(resource, line);
            return 0;
        }
    }
    ErrorSink::report(x11Prefix, "%s (request %d.%d, resource 0x%lx)", text, event->request_code,
                      event->minor_code, event->resourceid);
    return 0;
}

ErrorTrap::ErrorTrap(::Display* display) : display(display), outer(currentTrap) {
    currentTrap = this;
}

ErrorTrap::~ErrorTrap() {
    currentTrap = outer;
}

int ErrorTrap::check() {
    XSync(display, False);
    return error;
}

Registry& registry() {
    static NeverDestroyed<Registry> instance;
    return instance.get();
}

WindowRecord* Registry::find(NativeWindow* handle) const {
    auto found = windows.find(reinterpret_cast<std::uintptr_t>(handle));
    return found == windows.end() ? nullptr : found->second;
}

std::intptr_t Registry::runOnOwner(NativeWindow* handle, std::intptr_t missing,
                                   std::function<std::intptr_t(WindowRecord*)> body) {
    std::unique_lock<std::mutex> held(lock);
    WindowRecord* window = find(handle);
    if (window == nullptr) {
        return missing;
    }
    if (window->owner == threadState) {
        held.unlock();
        return body(window);
    }
    PendingCall call;
    call.window = window->id;
    call.body = std::move(body);
    call.result = missing;
    window->owner->calls.push_back(&call);
    window->owner->queue->wake();
    // An owner that is itself waiting for a call of its own to be served waits on callsDone,
    // not on its queue.
    callsDone.notify_all();
    while (!call.done) {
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

void ThreadState::runPendingCalls() {
    Registry& shared = registry();
    std::unique_lock<std::mutex> held(shared.lock);
    while (!calls.empty()) {
        PendingCall* call = calls.front();
        calls.erase(calls.begin());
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

namespace {

std::atomic<bool> noDisplayReported{false};
std::atomic<bool> displayLostReported{false};
std::atomic<Display::LostHandler> lostHandler{nullptr};

// Xlib's I/O-error path: the handler first (the default one prints and ends the process), then
// the connection's exit handler (the default one ends the process). Both return here (but for
// a connection that dies inside GLX set-up, see GlxSetUp), and Xlib answers every later call on
// that connection at once without reading or writing; the thread that uses it notices the mark
// at its next pump.
int handleIOError(::Display*) {
    return 0;
}

void ignoreLoss(::Display* display, void*) {
    resumeAfterLoss(display);
}

// An extension library (the GL library's shared-memory images, say) that finds its extension
// missing. On a dead connection every extension is, and the first frame's swap asks three
// times: the loss is said once, as such.
int handleMissingExtension(::Display* display, const char* name, const char* reason) {
    if (!connectionBroken(display)) {
        ErrorSink::report(x11Prefix, "extension \"%s\" %s on display \"%s\"", name, reason,
                          DisplayString(display));
    }
    return 0;
}

// An atom only this process interns, on every connection it opens: atoms last as long as the
// server, so a server that knows it is the one the process was talking to, and not another
// started since under the same name.
const char* processMark() {
    static const std::string mark = "_QUORIN_PROGRAM_" + std::to_string(getpid());
    return mark.c_str();
}

// Whether the server `name` reaches still answers and is the one this process talked to: then
// it closed only one connection of the process (a client killed it), else the display is gone.
bool serverStillThere(const char* name) {
    ::Display* probe = XOpenDisplay(name);
    if (probe == nullptr) {
        return false;
    }
    // A server that goes while it is asked is gone: no answer, and the process goes on.
    XSetIOErrorExitHandler(probe, &ignoreLoss, nullptr);
    const bool ours = XInternAtom(probe, processMark(), True) != 0;
    XCloseDisplay(probe);
    return ours;
}

void reportClosedConnection(const char* name) {
    ErrorSink::report(x11Prefix,
                      "the display \"%s\" closed a connection of this program; "
                      "the windows on it are gone",
                      name);
}

bool reportDisplayLost(const char* name) {
    if (displayLostReported.exchange(true, std::memory_order_acq_rel)) {
        return false;
    }
    ErrorSink::report(x11Prefix, "lost the connection to the display \"%s\"", name);
    return true;
}

void displayLost(const char* name) {
    if (!reportDisplayLost(name)) {
        return;
    }
    if (Display::LostHandler handler = lostHandler.load(std::memory_order_acquire)) {
        handler();
    }
}

// Whether the server has closed the socket: it went away, or closed this connection alone.
// Only a system call, so a fault handler may ask too.
bool peerClosed(::Display* display) {
    pollfd socket{ConnectionNumber(display), POLLRDHUP, 0};
    return poll(&socket, 1, 0) == 1 && (socket.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// The connection died inside GLX set-up (see GlxSetUp): nothing may return into the GL library,
// so the process ends here, with the outcome the loss has later in its life.
[[noreturn]] void endInGlxSetUp(Connection& connection) {
    const char* name = DisplayString(connection.display);
    if (serverStillThere(name)) {
        reportClosedConnection(name);
        _exit(0);
    }
    reportDisplayLost(name);
    _exit(1);
}

// The GL library reads its own XCB requests' replies, and some of its set-up takes a reply that
// never came (the closed socket makes it null) as if it had: it faults. A fault inside GLX
// set-up on a connection whose server has closed it is that, and ends as the loss does; any
// other goes on to the handler that was there before.
struct sigaction faultedBefore[2];

void onFault(int signal, siginfo_t*, void*) {
    GlxSetUp* setUp = glxSetUp;
    if (setUp != nullptr && peerClosed(setUp->connection.display)) {
        // The end needs what a signal handler may not call (a connection to ask the server,
        // the error sink): it runs in the frame that began the set-up. Nothing returns into
        // the frames left behind.
        siglongjmp(setUp->faulted, 1);
    }
    // Returning runs the faulting instruction again, under the earlier handler.
    sigaction(signal, &faultedBefore[signal == SIGBUS ? 1 : 0], nullptr);
}

void catchGlxFaults() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action = {};
        action.sa_sigaction = &onFault;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(SIGSEGV, &action, &faultedBefore[0]);
        sigaction(SIGBUS, &action, &faultedBefore[1]);
    });
}

void markLost(::Display*, void* data) {
    auto* connection = static_cast<Connection*>(data);
    if (glxSetUp != nullptr && &glxSetUp->connection == connection) {
        endInGlxSetUp(*connection);
    }
    // Xlib returns into the call under way, which goes on building requests: the buffer takes
    // them.
    discardRequests(*connection);
    connection->lost.store(true, std::memory_order_release);
    resumeAfterLoss(connection->display);
}

bool hasWindowManager(Connection& connection) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool found =
        XGetWindowProperty(connection.display, connection.root, connection.supportingWmCheck, 0, 1,
                           False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data != nullptr && count == 1;
    if (data != nullptr) {
        XFree(data);
    }
    return found;
}

Connection* openConnection() {
    static std::once_flag handlers;
    std::call_once(handlers, [] {
        XSetErrorHandler(&handleXError);
        XSetIOErrorHandler(&handleIOError);
    });
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        if (!noDisplayReported.exchange(true)) {
            const char* name = std::getenv("DISPLAY");
            ErrorSink::report(x11Prefix, "cannot open display \"%s\"", name != nullptr ? name : "");
        }
        return nullptr;
    }
    auto* connection = new Connection();
    connection->display = display;
    connection->requestBuffer = requestBufferRoom(display);
    XSetIOErrorExitHandler(display, &markLost, connection);
    connection->screen = DefaultScreen(display);
    connection->root = RootWindow(display, connection->screen);
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display, True, &supported);
    connection->detectableRepeat = supported == True;
    // One round trip for all of them; a program's start waits for this connection.
    char* names[] = {const_cast<char*>("WM_PROTOCOLS"),
                     const_cast<char*>("WM_DELETE_WINDOW"),
                     const_cast<char*>("_NET_WM_PING"),
                     const_cast<char*>("_NET_WM_NAME"),
                     const_cast<char*>("UTF8_STRING"),
                     const_cast<char*>("_MOTIF_WM_HINTS"),
                     const_cast<char*>("_NET_SUPPORTING_WM_CHECK"),
                     const_cast<char*>(processMark())};
    Atom atoms[std::size(names)] = {};
    XInternAtoms(display, names, static_cast<int>(std::size(names)), False, atoms);
    // Xlib holds the socket after a request of its own, and its buffer is whole then.
    connection->requestBuffer = std::max(connection->requestBuffer, requestBufferRoom(display));
    connection->wmProtocols = atoms[0];
    connection->wmDeleteWindow = atoms[1];
    connection->netWmPing = atoms[2];
    connection->netWmName = atoms[3];
    connection->utf8String = atoms[4];
    connection->motifHints = atoms[5];
    connection->supportingWmCheck = atoms[6];
    connection->windowManager = hasWindowManager(*connection);
    return connection;
}

void closeConnection(Connection* connection);

// A write to a connection the server has closed raises SIGPIPE, whose default action ends the
// process before Xlib sees the loss. Blocked on each thread that talks to a server, the write
// fails instead and Xlib takes its I/O-error path; the signal, meant for that thread alone,
// stays pending and is never delivered.
void blockBrokenPipes() {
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

Connection* acquireConnection() {
    blockBrokenPipes();
    Registry& shared = registry();
    for (;;) {
        Connection* connection = nullptr;
        {
            std::lock_guard<std::mutex> held(shared.lock);
            if (shared.idle.empty()) {
                break;
            }
            connection = shared.idle.back();
            shared.idle.pop_back();
        }
        if (!connection->lost.load(std::memory_order_acquire)) {
            return connection;
        }
        closeConnection(connection);
    }
    return openConnection();
}

void giveBackConnection(Connection* connection) {
    // What the server still sends for the windows of the last owner means nothing to the next.
    if (!connection->lost.load(std::memory_order_acquire)) {
        XSync(connection->display, True);
        // A keyboard change among what was just dropped would be lost: the next owner reads
        // the map again.
        keyboardMayHaveChanged(connection);
        connection->windowManager = hasWindowManager(*connection);
    }
    Registry& shared = registry();
    if (!connection->lost.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> held(shared.lock);
        if (shared.idle.size() < maxIdleConnections) {
            shared.idle.push_back(connection);
            return;
        }
    }
    closeConnection(connection);
}

void destroyState(ThreadState* state, bool threadEnding);

ThreadGuard::~ThreadGuard() {
    if (threadState != nullptr) {
        destroyState(threadState, true);
    }
}

} // namespace

void forgetFormats(Connection* connection);

namespace {

void closeConnection(Connection* connection) {
    if (connectionBroken(connection->display)) {
        // What GLX and Xlib still write on the way out must find room. (A connection marked
        // lost that Xlib has not seen die yet gets there in XCloseDisplay, through markLost.)
        discardRequests(*connection);
    }
    forgetFormats(connection);
    forgetKeyboard(connection);
    forgetCursors(*connection);
    // On a dead connection this only frees what Xlib holds for it: Xlib sends nothing more.
    XCloseDisplay(connection->display);
    delete connection;
}

void destroyState(ThreadState* state, bool threadEnding) {
    state->reportHeldErrors();
    Registry& shared = registry();
    // Windows left at the thread's end go without events: their sinks may be gone already.
    std::vector<WindowRecord*> left = state->windows;
    {
        std::lock_guard<std::mutex> held(shared.lock);
        for (WindowRecord* window : left) {
            shared.windows.erase(window->id);
        }
        for (PendingCall* call : state->calls) {
            call->done = true;
        }
        state->calls.clear();
        state->dirty.clear();
        shared.callsDone.notify_all();
    }
    forgetClipboard(state);
    ::Display* display = state->connection->display;
    const bool live = !state->connection->lost.load(std::memory_order_acquire);
    for (WindowRecord* window : left) {
        if (live && !window->gone &&
            (window->parent == nullptr || window->parent->owner != state)) {
            XDestroyWindow(display, window->xid);
        }
    }
    for (WindowRecord* window : left) {
        detachInputContext(window);
        if (live && window->colormap != 0) {
            XFreeColormap(display, window->colormap);
        }
        delete window;
    }
    (void)threadEnding;
    if (state->queue != nullptr) {
        state->queue->setEventSource(nullptr);
    }
    giveBackConnection(state->connection);
    if (threadState == state) {
        threadState = nullptr;
    }
    delete state;
}

} // namespace

ThreadState* currentState(bool create) {
    if (threadState != nullptr || !create) {
        return threadState;
    }
    Connection* connection = acquireConnection();
    if (connection == nullptr) {
        return nullptr;
    }
    auto* state = new ThreadState();
    state->connection = connection;
    state->threadId = kernel().currentThreadId();
    state->queue = &ThreadQueue::current();
    // Touched after the queue is made, so the guard ends before the queue does at the
    // thread's end and can still unplug from it.
    (void)&threadGuard;
    threadState = state;
    state->queue->setEventSource(state);
    return state;
}

void releaseUser(ThreadState* state) {
    if (--state->users > 0) {
        return;
    }
    if (state->inPump) {
        state->releasePending = true;
        return;
    }
    destroyState(state, false);
}

int ThreadState::descriptor() {
    // A dead connection's descriptor stays readable (hung up): nothing to wait for there.
    return connection->lost.load(std::memory_order_acquire) ? -1
                                                            : ConnectionNumber(connection->display);
}

void catchMissingExtensions() {
    // The handler is the extension library's (libXext), which the framework does not link:
    // the GL library does, and it is there once the GL library is.
    using Handler = int (*)(::Display*, const char*, const char*);
    using Setter = Handler (*)(Handler);
    static std::atomic<bool> caught{false};
    if (caught.load(std::memory_order_acquire)) {
        return;
    }
    static std::mutex lock;
    std::lock_guard<std::mutex> held(lock);
    if (caught.load(std::memory_order_relaxed)) {
        return;
    }
    if (auto set = reinterpret_cast<Setter>(dlsym(RTLD_DEFAULT, "XSetExtensionErrorHandler"))) {
        set(&handleMissingExtension);
        caught.store(true, std::memory_order_release);
    }
}

GlxSetUp::GlxSetUp(Connection& connection) : connection(connection), outer(glxSetUp) {
    catchGlxFaults();
    glxSetUp = this;
}

void GlxSetUp::end() {
    endInGlxSetUp(connection);
}

bool connectionClosed(Connection& connection) {
    if (connection.lost.load(std::memory_order_acquire)) {
        return true;
    }
    if (!peerClosed(connection.display)) {
        return false;
    }
    // Xlib notices at its next read and runs markLost then.
    connection.lost.store(true, std::memory_order_release);
    return true;
}

GlxSetUp::~GlxSetUp() {
    glxSetUp = outer;
}

bool isLive(const WindowRecord* window) {
    return !window->gone && !window->owner->connection->lost.load(std::memory_order_acquire);
}

void ThreadState::connectionLost() {
    if (lossHandled) {
        return;
    }
    lossHandled = true;
    // A server that still answers closed only this connection (a client killed it, say): the
    // windows on it went away under the program, as if destroyed, and get their close
    // handling. No answer: the display itself is gone, for every thread at once.
    const char* name = DisplayString(connection->display);
    const bool closedOnly = serverStillThere(name);
    if (closedOnly) {
        reportClosedConnection(name);
    } else {
        displayLost(name);
    }
    std::vector<WindowRecord*> topLevel;
    for (WindowRecord* window : windows) {
        if (window->parent == nullptr) {
            topLevel.push_back(window);
        }
    }
    for (WindowRecord* window : topLevel) {
        window->goneReported = true;
        windowGone(window, closedOnly);
    }
}

void X11Display::setLostHandler(LostHandler handler) {
    lostHandler.store(handler, std::memory_order_release);
}

bool X11Display::isAvailable() {
    if (currentState(false) != nullptr) {
        return true;
    }
    Connection* connection = acquireConnection();
    if (connection == nullptr) {
        return false;
    }
    giveBackConnection(connection);
    return true;
}

} // namespace quorin::platform::x11
