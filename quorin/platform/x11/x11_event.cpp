#include "quorin/platform/x11/X11Display.h"

#include "quorin/platform/ErrorSink.h"
#include "quorin/platform/ThreadQueue.h"
#include "quorin/platform/VirtualKey.h"

#include <algorithm>

// How native events reach the framework: the thread's queue runs dry and calls pump(), which
// turns every X event waiting on the thread's connection into a typed record of the window's
// and an entry in the same queue that names it. The thread's loop takes the entries with the
// queue's get() and hands them to dispatch(), which calls the window's sink with the record.
// Nothing else calls a sink from an event.

namespace quorin::platform::x11 {

namespace {

// The Button bits of an event state.
std::uint32_t buttonsOf(unsigned int state) {
    std::uint32_t bits = 0;
    if ((state & Button1Mask) != 0)
        bits |= static_cast<std::uint32_t>(Button::Left);
    if ((state & Button2Mask) != 0)
        bits |= static_cast<std::uint32_t>(Button::Middle);
    if ((state & Button3Mask) != 0)
        bits |= static_cast<std::uint32_t>(Button::Right);
    return bits;
}

// The framework's button of an X button; false for the wheel and the rest.
bool buttonOf(unsigned int button, Button& out) {
    switch (button) {
    case Button1:
        out = Button::Left;
        return true;
    case Button2:
        out = Button::Middle;
        return true;
    case Button3:
        out = Button::Right;
        return true;
    default:
        return false;
    }
}

int buttonKey(Button button) {
    switch (button) {
    case Button::Left:
        return key::LeftButton;
    case Button::Middle:
        return key::MiddleButton;
    case Button::Right:
        return key::RightButton;
    }
    return 0;
}

WindowRecord* topLevelOf(WindowRecord* window) {
    while (window->parent != nullptr) {
        window = window->parent;
    }
    return window;
}

} // namespace

void ThreadState::post(WindowRecord* window, const EventRecord& record) {
    const std::uint64_t number = firstEvent + events.size();
    events.push_back(record);
    if (!queue->post(
            NativeMessage{window->handle(), eventEntry, static_cast<std::uintptr_t>(number), 0})) {
        events.pop_back();
    }
}

void ThreadState::pump(ThreadQueue&) {
    inPump = true;
    // Calls from other threads run from the loop, as an entry of their own: they may call the
    // sinks, which nothing does from inside the queue's get().
    queueCalls();
    ::Display* display = connection->display;
    // Once this returns, the queue sleeps on the connection's descriptor, and an event Xlib has
    // read into its own queue already never makes that readable again. So the loop ends only on
    // an XPending that answered 0: it flushed what the handlers asked for and then found nothing
    // queued or readable. Nothing may touch the connection after it; an XFlush here, for one,
    // reads whatever has just arrived into Xlib's queue, where it would wait for the next event.
    while (!releasePending && !connection->lost.load(std::memory_order_acquire) &&
           XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        handleEvent(event);
    }
    // A dead connection takes every window with it; errors read on the way may have named
    // windows that are no more.
    if (connection->lost.load(std::memory_order_acquire)) {
        connectionLost();
    }
    std::vector<std::uintptr_t> missing;
    missing.swap(vanished);
    for (std::uintptr_t id : missing) {
        WindowRecord* window;
        {
            std::lock_guard<std::mutex> held(registry().lock);
            window = registry().find(reinterpret_cast<NativeWindow*>(id));
        }
        if (window != nullptr && window->owner == this) {
            windowGone(window, true);
        }
    }
    reportHeldErrors();
    inPump = false;
    if (releasePending) {
        releasePending = false;
        ++users;
        releaseUser(this);
    }
}

void ThreadState::reportHeldErrors() {
    for (const auto& [xid, line] : heldErrors) {
        if (std::find(deadXids.begin(), deadXids.end(), xid) == deadXids.end()) {
            ErrorSink::report(x11Prefix, "%s", line.c_str());
        }
    }
    heldErrors.clear();
}

void ThreadState::handleEvent(XEvent& event) {
    // Keyboard events name no window; key events go through the input method in handleKey, and
    // everything else is offered to it here (a method with a server talks through events).
    if (handleKeyboardNotify(event)) {
        return;
    }
    // Selection traffic names the thread's clipboard window or another client's window.
    if (clipboard != nullptr && handleSelectionEvent(this, event)) {
        return;
    }
    bool key = event.type == KeyPress || event.type == KeyRelease;
    if (!key && XFilterEvent(&event, None) == True) {
        return;
    }
    auto found = byXid.find(event.xany.window);
    if (found == byXid.end()) {
        return;
    }
    WindowRecord* window = found->second;
    ::Display* display = connection->display;
    if (event.xany.window != window->xid) {
        // A window made again with another visual: the old one's input is the window's, the
        // rest (its exposure, crossing, focus and structure) died with it.
        switch (event.type) {
        case DestroyNotify: {
            auto& retired = window->retired;
            retired.erase(std::remove(retired.begin(), retired.end(), event.xany.window),
                          retired.end());
            byXid.erase(found);
            return;
        }
        case KeyPress:
        case KeyRelease:
        case ButtonPress:
        case ButtonRelease:
        case MotionNotify:
            break;
        default:
            return;
        }
    }
    switch (event.type) {
    case KeyPress:
    case KeyRelease:
        // Child windows select no keys: X hands them to the top-level window.
        handleKey(topLevelOf(window), event);
        return;
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
    case EnterNotify:
    case LeaveNotify:
        handlePointer(window, event);
        return;
    case FocusIn:
    case FocusOut: {
        const XFocusChangeEvent& focus = event.xfocus;
        if (!window->topLevel || focus.mode == NotifyGrab || focus.mode == NotifyUngrab ||
            focus.detail == NotifyPointer || focus.detail == NotifyInferior) {
            return;
        }
        bool active = event.type == FocusIn;
        if (active == window->active) {
            return;
        }
        window->active = active;
        if (active) {
            wantInputContext(window);
        }
        focusInputContext(window, active);
        EventRecord record;
        record.kind = EventRecord::Kind::Activated;
        record.down = active;
        post(window, record);
        return;
    }
    case Expose: {
        WindowRect area{event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                        event.xexpose.y + event.xexpose.height};
        std::lock_guard<std::mutex> held(registry().lock);
        area.right = std::min(area.right, window->width);
        area.bottom = std::min(area.bottom, window->height);
        if (area.isEmpty()) {
            return;
        }
        addToUpdate(window, area);
        return;
    }
    case ConfigureNotify: {
        const XConfigureEvent& configure = event.xconfigure;
        if (configure.window != window->xid || configure.serial < window->configureSerial) {
            return;
        }
        int x = configure.x;
        int y = configure.y;
        if (window->topLevel && window->reparented && !configure.send_event) {
            ::Window child = 0;
            XTranslateCoordinates(display, window->xid, connection->root, 0, 0, &x, &y, &child);
        }
        bool moved;
        bool sized;
        {
            std::lock_guard<std::mutex> held(registry().lock);
            moved = x != window->x || y != window->y;
            sized = configure.width != window->width || configure.height != window->height;
            window->x = x;
            window->y = y;
            window->width = configure.width;
            window->height = configure.height;
        }
        if (moved) {
            EventRecord record;
            record.kind = EventRecord::Kind::Moved;
            record.x = x;
            record.y = y;
            post(window, record);
        }
        if (sized) {
            EventRecord record;
            record.kind = EventRecord::Kind::Resized;
            record.x = configure.width;
            record.y = configure.height;
            post(window, record);
        }
        return;
    }
    case DestroyNotify:
        // Not one this thread destroyed: those leave the map first.
        if (event.xdestroywindow.window == window->xid) {
            windowGone(window, true);
        }
        return;
    case ReparentNotify:
        window->reparented = event.xreparent.parent != connection->root;
        return;
    case MapNotify:
        if (window->topLevel && window->activatePending) {
            window->activatePending = false;
            if (!connection->windowManager) {
                XSetInputFocus(display, window->xid, RevertToParent, CurrentTime);
            }
        }
        return;
    case ClientMessage: {
        const XClientMessageEvent& client = event.xclient;
        if (client.message_type != connection->wmProtocols) {
            return;
        }
        Atom protocol = static_cast<Atom>(client.data.l[0]);
        if (protocol == connection->wmDeleteWindow) {
            EventRecord record;
            record.kind = EventRecord::Kind::CloseRequested;
            post(window, record);
        } else if (protocol == connection->netWmPing) {
            XEvent reply = event;
            reply.xclient.window = connection->root;
            XSendEvent(display, connection->root, False,
                       SubstructureNotifyMask | SubstructureRedirectMask, &reply);
        }
        return;
    }
    default:
        return;
    }
}

// The pointer. X itself keeps the pointer in the window a button went down in (the implicit
// grab sends it every pointer event until the last button is up, crossings included) and
// reports the crossings of that window only; what this adds is the one entry and one leave per
// visit: a window is entered by the first event that finds the pointer in it, and left once the
// pointer is outside it with no button held, at the leave or at the last release.
void ThreadState::handlePointer(WindowRecord* window, XEvent& event) {
    ::Display* display = connection->display;
    auto pointerAt = [&](int x, int y, unsigned int state) {
        PointerEvent pointer;
        pointer.x = x;
        pointer.y = y;
        pointer.buttons = buttonsHeld;
        pointer.modifiers = modifiersOf(state, modifierKeysDown);
        return pointer;
    };
    // The first event that finds the pointer in the window, unless another holds it.
    auto enter = [&](int x, int y, unsigned int state) {
        if (window->pointerEntered || (grab != nullptr && grab != window)) {
            return;
        }
        window->pointerEntered = true;
        EventRecord record;
        record.kind = EventRecord::Kind::PointerEntered;
        record.pointer = pointerAt(x, y, state);
        post(window, record);
    };
    switch (event.type) {
    case ButtonPress: {
        const XButtonEvent& press = event.xbutton;
        WindowRecord* top = topLevelOf(window);
        if (!connection->windowManager && !top->active && top->visible) {
            // Click to activate, the window manager's part where there is none.
            XSetInputFocus(display, top->xid, RevertToParent, CurrentTime);
        }
        if (press.button == Button4 || press.button == Button5) {
            // The wheel belongs to the top-level window, at the pointer's place in it.
            int x = press.x;
            int y = press.y;
            {
                std::lock_guard<std::mutex> held(registry().lock);
                for (const WindowRecord* each = window; each != top; each = each->parent) {
                    x += each->x;
                    y += each->y;
                }
            }
            EventRecord record;
            record.kind = EventRecord::Kind::Wheel;
            record.pointer = pointerAt(x, y, press.state);
            record.delta = press.button == Button4 ? WheelNotch : -WheelNotch;
            post(top, record);
            return;
        }
        Button button;
        if (!buttonOf(press.button, button)) {
            return;
        }
        buttonsHeld = buttonsOf(press.state);
        if (buttonsHeld == 0) {
            // The first button: the pointer is in this very window, which keeps it from now on.
            grab = window;
            window->pointerInside = true;
        }
        enter(press.x, press.y, press.state);
        buttonsHeld |= static_cast<std::uint32_t>(button);
        EventRecord record;
        record.kind = EventRecord::Kind::PointerButton;
        record.pointer = pointerAt(press.x, press.y, press.state);
        record.button = button;
        record.down = true;
        post(window, record);
        return;
    }
    case ButtonRelease: {
        const XButtonEvent& release = event.xbutton;
        Button button;
        if (!buttonOf(release.button, button)) {
            return;
        }
        buttonsHeld = buttonsOf(release.state) & ~static_cast<std::uint32_t>(button);
        EventRecord record;
        record.kind = EventRecord::Kind::PointerButton;
        record.pointer = pointerAt(release.x, release.y, release.state);
        record.button = button;
        record.down = false;
        post(window, record);
        if (buttonsHeld == 0) {
            grab = nullptr;
            leaveWhereOutside();
        }
        return;
    }
    case MotionNotify: {
        const XMotionEvent& motion = event.xmotion;
        buttonsHeld = buttonsOf(motion.state);
        if (buttonsHeld == 0 && grab != nullptr) {
            // The release went elsewhere (another client grabbed the pointer meanwhile).
            grab = nullptr;
            leaveWhereOutside();
        }
        if (window->pointerInside) {
            enter(motion.x, motion.y, motion.state);
        }
        if (!window->pointerEntered) {
            return;
        }
        EventRecord record;
        record.kind = EventRecord::Kind::PointerMoved;
        record.pointer = pointerAt(motion.x, motion.y, motion.state);
        post(window, record);
        return;
    }
    case EnterNotify:
    case LeaveNotify: {
        const XCrossingEvent& crossing = event.xcrossing;
        if (event.type == EnterNotify) {
            wantCursor(topLevelOf(window));
        }
        // Inside means in the window itself, not in one of its children: entering a child
        // leaves the parent.
        window->pointerInside = event.type == EnterNotify && (crossing.detail == NotifyAncestor ||
                                                              crossing.detail == NotifyNonlinear ||
                                                              crossing.detail == NotifyInferior);
        if (crossing.mode == NotifyNormal) {
            buttonsHeld = buttonsOf(crossing.state);
        }
        if (window->pointerInside) {
            if (buttonsHeld == 0) {
                grab = nullptr;
            }
            enter(crossing.x, crossing.y, crossing.state);
        } else if (buttonsHeld == 0) {
            grab = nullptr;
            leaveWhereOutside();
        }
        return;
    }
    default:
        return;
    }
}

void ThreadState::leaveWhereOutside() {
    for (WindowRecord* each : windows) {
        if (each->pointerEntered && !each->pointerInside) {
            each->pointerEntered = false;
            EventRecord record;
            record.kind = EventRecord::Kind::PointerLeft;
            post(each, record);
        }
    }
}

void ThreadState::forget(WindowRecord* window) {
    if (grab == window) {
        grab = nullptr;
    }
}

bool ThreadState::takePaint(NativeMessage& message) {
    std::lock_guard<std::mutex> held(registry().lock);
    for (std::size_t i = 0; i < dirty.size(); ++i) {
        WindowRecord* window = dirty[i];
        bool showing = !window->gone;
        for (WindowRecord* each = window; each != nullptr; each = each->parent) {
            showing = showing && each->visible;
        }
        if (!showing) {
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

void ThreadState::queueCalls() {
    NativeWindow* first = nullptr;
    {
        std::lock_guard<std::mutex> held(registry().lock);
        if (calls.empty() || callsQueued) {
            return;
        }
        first = reinterpret_cast<NativeWindow*>(calls.front()->window);
        callsQueued = true;
    }
    if (!queue->post(NativeMessage{first, callsEntry, 0, 0})) {
        // A closed queue: nothing will be taken from it any more.
        {
            std::lock_guard<std::mutex> held(registry().lock);
            callsQueued = false;
        }
        runPendingCalls();
    }
}

void ThreadState::dispatch(const NativeMessage& message) {
    if (message.code == callsEntry) {
        {
            std::lock_guard<std::mutex> held(registry().lock);
            callsQueued = false;
        }
        runPendingCalls();
        return;
    }
    if (message.window == nullptr || (message.code != eventEntry && message.code != paintEntry)) {
        return;
    }
    WindowEvents* sink = nullptr;
    WindowRect area;
    {
        std::lock_guard<std::mutex> held(registry().lock);
        WindowRecord* window = registry().find(message.window);
        if (window == nullptr || window->owner != this) {
            // Destroyed: its records go with the next entry dispatched.
            return;
        }
        sink = window->events;
        if (message.code == paintEntry && !takeUpdate(window, area)) {
            return;
        }
    }
    if (message.code == paintEntry) {
        sink->exposed(area);
        return;
    }
    // The record, taken out before the sink runs (which may take further entries itself); those
    // of entries the queue dropped unseen go with it.
    const auto number = static_cast<std::uint64_t>(message.value);
    if (number < firstEvent || number >= firstEvent + events.size()) {
        return;
    }
    while (firstEvent < number) {
        events.pop_front();
        ++firstEvent;
    }
    const EventRecord record = events.front();
    events.pop_front();
    ++firstEvent;
    // The key state follows the events as the thread takes them, so a sink asking for it sees
    // the keyboard as it was when its event came.
    auto setKey = [this](int key, bool down) {
        std::uint8_t& entry = keys[key & 0xFF];
        if (down && (entry & 0x80) == 0) {
            entry ^= 0x01;
        }
        entry = static_cast<std::uint8_t>(down ? (entry | 0x80) : (entry & ~0x80));
    };
    if (record.kind == EventRecord::Kind::Key) {
        bool down = record.key.down;
        if (record.sideKey != 0) {
            // The shared code of a left and right pair is down while either is.
            setKey(record.sideKey, down);
            down = down || (keys[record.sideKey ^ 1] & 0x80) != 0;
        }
        setKey(record.key.key, down);
    } else if (record.kind == EventRecord::Kind::PointerButton) {
        setKey(buttonKey(record.button), record.down);
    }
    switch (record.kind) {
    case EventRecord::Kind::Moved:
        sink->moved(record.x, record.y);
        return;
    case EventRecord::Kind::Resized:
        sink->resized(record.x, record.y);
        return;
    case EventRecord::Kind::CloseRequested:
        sink->closeRequested();
        return;
    case EventRecord::Kind::Activated:
        sink->activated(record.down);
        if (display().isWindow(message.window)) {
            sink->focusChanged(record.down);
        }
        return;
    case EventRecord::Kind::Key:
        sink->key(record.key);
        return;
    case EventRecord::Kind::Text:
        sink->text(record.codePoint, record.modifiers);
        return;
    case EventRecord::Kind::PointerMoved:
        sink->pointerMoved(record.pointer);
        return;
    case EventRecord::Kind::PointerButton:
        sink->pointerButton(record.pointer, record.button, record.down);
        return;
    case EventRecord::Kind::Wheel:
        sink->wheel(record.pointer, record.delta);
        return;
    case EventRecord::Kind::PointerEntered:
        sink->pointerEntered(record.pointer);
        return;
    case EventRecord::Kind::PointerLeft:
        sink->pointerLeft();
        return;
    }
}

std::int16_t X11Display::keyState(int code) {
    ThreadState* state = currentState(false);
    if (state == nullptr || code < 0 || code > 0xFF) {
        return 0;
    }
    std::uint8_t entry = state->keys[code];
    std::int16_t result = 0;
    if ((entry & 0x80) != 0) {
        result = static_cast<std::int16_t>(result | key::IsDown);
    }
    if ((entry & 0x01) != 0) {
        result = static_cast<std::int16_t>(result | key::IsToggled);
    }
    return result;
}

} // namespace quorin::platform::x11
