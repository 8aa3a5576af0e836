/*
 * Collects pointer input and paints for one thread and plays them to the window sinks in order.
 * Records wait in a deque numbered from firstEvent, and the queue entries carry only those
 * numbers, so both must grow and shrink in step. The listeners keep the held buttons, the grab and
 * the window under the pointer as the compositor reports them, while the key table changes only
 * when a record is dispatched. One timer wakes the thread for key repeats and for paints held
 * back. Calls waiting in the state's list get a single queue entry between them.
 */
#include "quorin/platform/wayland/WaylandDisplay.h"

#include "quorin/platform/ErrorSink.h"
#include "quorin/platform/ThreadQueue.h"
#include "quorin/platform/VirtualKey.h"

#include <errno.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cmath>

// How native events reach the framework: the thread's queue runs dry and calls pump(), which
// dispatches what the compositor sent; the listeners turn each event into a typed record and an
// entry in the same queue that names it. The thread's loop takes the entries and hands them to
// dispatch(), which calls the window's sink with the record. Nothing else calls a sink for an
// event.

namespace quorin::platform::wayland {

namespace {

// Wayland's continuous wheel value of one notch, as compositors send it for a mouse wheel.
constexpr double axisPerNotch = 10.0;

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

// Other buttons, such as the side buttons of a mouse, return false and leave out unset, and the
// caller drops the event.
bool buttonOf(std::uint32_t code, Button& out) {
    switch (code) {
    case BTN_LEFT:
        out = Button::Left;
        return true;
    case BTN_MIDDLE:
        out = Button::Middle;
        return true;
    case BTN_RIGHT:
        out = Button::Right;
        return true;
    default:
        return false;
    }
}

ThreadState* stateOf(void* data) {
    return static_cast<ThreadState*>(data);
}

// A null surface can arrive when the event names one this side has already destroyed. A surface
// missing from the map gives null in the same way.
WindowRecord* windowOf(ThreadState* state, wl_surface* surface) {
    if (surface == nullptr) {
        return nullptr;
    }
    auto found = state->bySurface.find(surface);
    return found == state->bySurface.end() ? nullptr : found->second;
}

// Buttons and modifiers are taken as they stand at the call. pointerButton updates the held
// buttons first, so a press includes its own button and a release no longer does.
PointerEvent pointerAt(ThreadState* state, int x, int y) {
    PointerEvent pointer;
    pointer.x = x;
    pointer.y = y;
    pointer.buttons = state->buttonsHeld;
    pointer.modifiers = state->currentModifiers();
    return pointer;
}

// The first event that finds the pointer in the window, unless another holds it.
void enterWindow(ThreadState* state, WindowRecord* window) {
    // pointerEntered is what the sink has been told, or will be by a queued record, and
    // pointerInside is what the compositor last said. The two differ while a button is held.
    if (window->pointerEntered || (state->grab != nullptr && state->grab != window)) {
        return;
    }
    window->pointerEntered = true;
    EventRecord record;
    record.kind = EventRecord::Kind::PointerEntered;
    record.pointer = pointerAt(state, state->pointerX, state->pointerY);
    state->post(window, record);
}

void pointerEnter(void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t x,
                  wl_fixed_t y) {
    ThreadState* state = stateOf(data);
    state->pointerSerial = serial;
    WindowRecord* window = windowOf(state, surface);
    // The cursor is undefined after each enter until the client sets it with that enter's serial,
    // so it is set even for a surface that is no window here.
    showCursor(state, serial, window != nullptr ? window->shape : PointerShape::Arrow);
    state->pointerWindow = window;
    if (window == nullptr) {
        return;
    }
    // Rounded down and not towards zero, so a place just left of the window stays outside it: -0.5
    // gives -1, not 0.
    state->pointerX = static_cast<int>(std::floor(wl_fixed_to_double(x)));
    state->pointerY = static_cast<int>(std::floor(wl_fixed_to_double(y)));
    window->pointerInside = true;
    // A grab cannot outlast its buttons, so one left over is dropped here; otherwise it would keep
    // enterWindow from reporting this window.
    if (state->buttonsHeld == 0) {
        state->grab = nullptr;
    }
    enterWindow(state, window);
}

void pointerLeave(void* data, wl_pointer*, uint32_t, wl_surface* surface) {
    ThreadState* state = stateOf(data);
    if (WindowRecord* window = windowOf(state, surface)) {
        window->pointerInside = false;
    }
    state->pointerWindow = nullptr;
    // While a button is held the sink is not told yet. The grab stays, and pointerButton sends the
    // leave after the last release.
    if (state->buttonsHeld == 0) {
        state->grab = nullptr;
        state->leaveWhereOutside();
    }
}

void pointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
    ThreadState* state = stateOf(data);
    state->pointerX = static_cast<int>(std::floor(wl_fixed_to_double(x)));
    state->pointerY = static_cast<int>(std::floor(wl_fixed_to_double(y)));
    WindowRecord* window = state->pointerWindow;
    if (window == nullptr) {
        return;
    }
    // The compositor keeps sending a held button's moves to the surface it went down in, in
    // that surface's coordinates, as the implicit grab does.
    if (window->pointerInside) {
        enterWindow(state, window);
    }
    // A sink never gets a move without an enter before it.
    if (!window->pointerEntered) {
        return;
    }
    EventRecord record;
    record.kind = EventRecord::Kind::PointerMoved;
    record.pointer = pointerAt(state, state->pointerX, state->pointerY);
    state->post(window, record);
}

void pointerButton(void* data, wl_pointer*, uint32_t serial, uint32_t, uint32_t code,
                   uint32_t buttonState) {
    ThreadState* state = stateOf(data);
    state->pointerSerial = serial;
    WindowRecord* window = state->pointerWindow;
    Button button;
    if (window == nullptr || !buttonOf(code, button)) {
        return;
    }
    const bool down = buttonState == WL_POINTER_BUTTON_STATE_PRESSED;
    if (down) {
        // Only the first button down sets the grab. With left held in one window, pressing right
        // as well leaves the grab where it was.
        if (state->buttonsHeld == 0) {
            state->grab = window;
        }
        // Comes before the button is added, so the entered record still shows the buttons as they
        // were before this press.
        enterWindow(state, window);
        state->buttonsHeld |= static_cast<std::uint32_t>(button);
    } else {
        state->buttonsHeld &= ~static_cast<std::uint32_t>(button);
    }
    EventRecord record;
    record.kind = EventRecord::Kind::PointerButton;
    record.pointer = pointerAt(state, state->pointerX, state->pointerY);
    record.button = button;
    record.down = down;
    state->post(window, record);
    // The release is posted first, so the sink sees the button go up before it hears that the
    // pointer has left.
    if (!down && state->buttonsHeld == 0) {
        state->grab = nullptr;
        state->leaveWhereOutside();
    }
}

// The wheel belongs to the top-level window, at the pointer's place in it.
void postWheel(ThreadState* state, float delta) {
    WindowRecord* window = state->pointerWindow;
    if (window == nullptr || delta == 0.0f) {
        return;
    }
    WindowRecord* top = topLevelOf(window);
    int x = state->pointerX;
    int y = state->pointerY;
    {
        std::lock_guard<std::mutex> held(registry().lock);
        // Adds each child's offset up to the top-level window, whose own position is not added. A
        // pointer at (3, 4) in a child at (10, 20) directly under the top gives (13, 24). Parents
        // and positions are read under the registry lock.
        for (const WindowRecord* each = window; each != top; each = each->parent) {
            x += each->x;
            y += each->y;
        }
    }
    EventRecord record;
    record.kind = EventRecord::Kind::Wheel;
    record.pointer = pointerAt(state, x, y);
    record.delta = delta;
    state->post(top, record);
}

void pointerAxis(void* data, wl_pointer*, uint32_t, uint32_t axis, wl_fixed_t value) {
    ThreadState* state = stateOf(data);
    // A wheel with notches sends a discrete event and a continuous one for the same turn. Once the
    // discrete one has been seen, the continuous one is skipped so that the turn does not count
    // twice.
    if (axis != WL_POINTER_AXIS_VERTICAL_SCROLL || state->discreteSeen) {
        return;
    }
    // A continuous turn (a touchpad): notches as the wheel would make them, positive away from
    // the user where Wayland's value is positive towards.
    postWheel(state, static_cast<float>(-wl_fixed_to_double(value) / axisPerNotch * WheelNotch));
}

// Ends a group of events that belong together, so the next group may again be a purely continuous
// turn.
void pointerFrame(void* data, wl_pointer*) {
    stateOf(data)->discreteSeen = false;
}

// Empty but needed: libwayland calls the listener's entry for each event of the bound version and
// cannot go on with a null one.
void pointerAxisSource(void*, wl_pointer*, uint32_t) {}
void pointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}

void pointerAxisDiscrete(void* data, wl_pointer*, uint32_t axis, int32_t discrete) {
    ThreadState* state = stateOf(data);
    if (axis != WL_POINTER_AXIS_VERTICAL_SCROLL) {
        return;
    }
    // Set before posting and cleared by the next frame event. Here one notch towards the user, a
    // discrete value of 1, becomes minus one WheelNotch.
    state->discreteSeen = true;
    postWheel(state, static_cast<float>(-discrete) * WheelNotch);
}

// Unlisted events (of versions not bound) stay null.
const wl_pointer_listener pointerListener = [] {
    wl_pointer_listener listener{};
    listener.enter = &pointerEnter;
    listener.leave = &pointerLeave;
    listener.motion = &pointerMotion;
    listener.button = &pointerButton;
    listener.axis = &pointerAxis;
    listener.frame = &pointerFrame;
    listener.axis_source = &pointerAxisSource;
    listener.axis_stop = &pointerAxisStop;
    listener.axis_discrete = &pointerAxisDiscrete;
    return listener;
}();

// Lets takePaint paint the window again. The data is the window record itself, so a callback still
// waiting has to be destroyed before its window is freed.
void frameDone(void* data, wl_callback* callback, uint32_t) {
    auto* window = static_cast<WindowRecord*>(data);
    if (window->frame == callback) {
        window->frame = nullptr;
    }
    wl_callback_destroy(callback);
}

} // namespace

// A const object at namespace scope is private to its source unless declared extern, and
// swapBuffers in wayland_egl.cpp needs this one.
extern const wl_callback_listener frameListener = {&frameDone};

void attachPointer(ThreadState* state) {
    wl_pointer_add_listener(state->connection->pointer, &pointerListener, state);
}

// The new record's number is firstEvent plus the records already waiting: with firstEvent 7 and
// three waiting, it is 10.
void ThreadState::post(WindowRecord* window, const EventRecord& record) {
    const std::uint64_t number = firstEvent + events.size();
    events.push_back(record);
    // If the queue refuses the entry, the record is taken back, since no entry would ever name it
    // and the next one would get the same number.
    if (!queue->post(
            NativeMessage{window->handle(), eventEntry, static_cast<std::uintptr_t>(number), 0})) {
        events.pop_back();
    }
}

// One timer serves both paints and key repeat and is set to the earlier of the two. Without
// paintWaits the deadline is ignored, and with nothing to wait for the zero value disarms the
// timer.
void ThreadState::armTimer(Clock::time_point paintDeadline, bool paintWaits) {
    if (timer < 0) {
        return;
    }
    bool armed = paintWaits;
    Clock::time_point due = paintDeadline;
    if (connection->keys.repeating != 0) {
        due = armed ? std::min(due, connection->keys.nextRepeat) : connection->keys.nextRepeat;
        armed = true;
    }
    itimerspec when{};
    if (armed) {
        auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(due - Clock::now());
        // Already due: at once (a zero value would disarm the timer).
        long long nanoseconds = std::max<long long>(wait.count(), 1);
        // Split because tv_nsec must stay below one second: 1.5 seconds become 1 and 500000000.
        when.it_value.tv_sec = static_cast<time_t>(nanoseconds / 1000000000);
        when.it_value.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
    }
    timerfd_settime(timer, 0, &when, nullptr);
}

void ThreadState::pump(ThreadQueue&) {
    inPump = true;
    queueCalls();
    if (timer >= 0) {
        // Reading the count makes the descriptor unreadable again; otherwise the next sleep would
        // end at once. The count itself is not needed.
        std::uint64_t expirations = 0;
        (void)!read(timer, &expirations, sizeof expirations);
    }
    wl_display* display = connection->display;
    // Mesa's swap reads the same socket for its own queue and may leave events for this one in
    // it: dispatching what is queued comes first. The queue sleeps on the descriptor right after
    // this returns, so the loop ends only when nothing is queued and nothing more is readable;
    // no EGL call comes between.
    while (!connection->lost && !releasePending) {
        if (wl_display_dispatch_pending(display) < 0) {
            break;
        }
        // Refused while events are still queued, so the loop goes back to dispatch them first.
        if (wl_display_prepare_read(display) != 0) {
            continue;
        }
        // EAGAIN only means that the socket is full for now, and the unsent requests stay in
        // libwayland's buffer. Any other failure ends the loop.
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            // Each successful wl_display_prepare_read has to be followed by a read or a cancel, so
            // every way out from here does one of them.
            wl_display_cancel_read(display);
            break;
        }
        pollfd socket{wl_display_get_fd(display), POLLIN, 0};
        // The timeout of 0 only looks whether something has arrived. Sleeping is left to the
        // queue.
        if (poll(&socket, 1, 0) > 0) {
            if (wl_display_read_events(display) < 0) {
                break;
            }
            continue;
        }
        wl_display_cancel_read(display);
        break;
    }
    // The failures that leave the loop early are told apart here: only an error on the display
    // counts as a lost connection.
    if (!connection->lost && wl_display_get_error(display) != 0) {
        connectionLost();
    }
    if (!connection->lost) {
        // Comes after the loop, so events that have already arrived are handled before any key
        // repeats.
        repeatKeys();
    }
    // Arms for key repeat alone. takePaint sets the timer again when a paint has to wait.
    armTimer({}, false);
    inPump = false;
    // A release asked for during the loop was put off to this point. The count is raised by one
    // for releaseUser to take away again, and as the state may be gone afterwards, nothing may
    // follow.
    if (releasePending) {
        releasePending = false;
        ++users;
        releaseUser(this);
    }
}

// Called when no button is held any more, to send the leaves that a grab delayed. It only queues
// records, so no sink can change the window list during the loop.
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

// Clears the state's pointers to a window about to go, so that no later event follows them.
// Records already queued stay where they are, and dispatch skips them when it no longer finds the
// window.
void ThreadState::forget(WindowRecord* window) {
    if (grab == window) {
        grab = nullptr;
    }
    if (pointerWindow == window) {
        pointerWindow = nullptr;
    }
    if (textFocus == window) {
        textFocus = nullptr;
    }
    if (keyboardFocus == window) {
        keyboardFocus = nullptr;
        // The repeating key belonged to the lost focus and would otherwise keep the timer armed.
        connection->keys.repeating = 0;
    }
}

bool ThreadState::takePaint(NativeMessage& message) {
    const Clock::time_point now = Clock::now();
    bool waits = false;
    Clock::time_point deadline{};
    {
        std::lock_guard<std::mutex> held(registry().lock);
        for (std::size_t i = 0; i < dirty.size(); ++i) {
            WindowRecord* window = dirty[i];
            // A hidden window is passed over but stays in the list, so its paint is still due when
            // it shows again.
            if (window->gone || !isShowing(window)) {
                continue;
            }
            // Paced on the compositor's frame callbacks, but not held for ever by a window
            // the compositor shows nowhere.
            if (window->frame != nullptr && now - window->frameAsked < framePacingBound) {
                const Clock::time_point due = window->frameAsked + framePacingBound;
                // Keeps the earliest deadline, so the timer wakes for the first window that may be
                // painted without its callback.
                deadline = waits ? std::min(deadline, due) : due;
                waits = true;
                continue;
            }
            // Moved to the back so that the windows take turns: A, B, C becomes B, C, A, and one
            // that always has something to paint cannot starve the rest.
            dirty.erase(dirty.begin() + static_cast<std::ptrdiff_t>(i));
            dirty.push_back(window);
            message = NativeMessage{window->handle(), paintEntry, 0, 0};
            return true;
        }
    }
    // Nothing can be painted now. If no window waits either, the timer is left to key repeat.
    armTimer(deadline, waits);
    return false;
}

void ThreadState::queueCalls() {
    NativeWindow* first = nullptr;
    {
        std::lock_guard<std::mutex> held(registry().lock);
        // One entry is enough for all the waiting calls, so while it is in the queue no second one
        // is posted.
        if (calls.empty() || callsQueued) {
            return;
        }
        first = reinterpret_cast<NativeWindow*>(calls.front()->window);
        callsQueued = true;
    }
    // Posted without the registry lock. If the queue refuses, the flag is taken back and the calls
    // run right here, so they are not left waiting for an entry that will not come.
    if (!queue->post(NativeMessage{first, callsEntry, 0, 0})) {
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
            // Cleared before the calls run, so a call added meanwhile can queue a new entry.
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
        // The window may have gone since the entry was posted, so its handle is looked up again.
        // The lock ends before any sink is called, because a sink may call back into code that
        // takes it.
        WindowRecord* window = registry().find(message.window);
        if (window == nullptr || window->owner != this) {
            return;
        }
        sink = window->events;
        // No area left means that the paint has already been done, and the entry is dropped.
        if (message.code == paintEntry && !takeUpdate(window, area)) {
            return;
        }
    }
    if (message.code == paintEntry) {
        sink->exposed(area);
        return;
    }
    const auto number = static_cast<std::uint64_t>(message.value);
    if (number < firstEvent || number >= firstEvent + events.size()) {
        return;
    }
    // Entries for windows that have gone returned above without taking their records. With
    // firstEvent 7 and number 9, records 7 and 8 are dropped here.
    while (firstEvent < number) {
        events.pop_front();
        ++firstEvent;
    }
    // Copied and removed before the sink runs, since the sink may cause other events to be posted
    // or dispatched and the deque must be in order by then.
    const EventRecord record = events.front();
    events.pop_front();
    ++firstEvent;
    // Bit 0x80 means held and 0x01 toggled. The table changes here and not on arrival, so that
    // keyState agrees with the event the sink is handling.
    auto setKey = [this](int key, bool down) {
        std::uint8_t& entry = keys[key & 0xFF];
        entry = static_cast<std::uint8_t>(down ? (entry | 0x80) : (entry & ~0x80));
    };
    if (record.kind == EventRecord::Kind::Key) {
        bool down = record.key.down;
        if (record.sideKey != 0) {
            setKey(record.sideKey, down);
            // The left and right codes of a pair differ only in the lowest bit, so ^ 1 gives the
            // other side. Letting go of one Shift while the other is held keeps the general key
            // down.
            down = down || (keys[record.sideKey ^ 1] & 0x80) != 0;
        }
        setKey(record.key.key, down);
        // The lock keys' state is the keyboard's own (xkb), as it was after this key.
        const int lockKeys[] = {key::CapsLock, key::NumLock, key::ScrollLock};
        // Bit i of locks belongs to entry i of the array: a value of 2 turns NumLock on and the
        // other two off.
        for (int i = 0; i < 3; ++i) {
            std::uint8_t& entry = keys[lockKeys[i]];
            entry = static_cast<std::uint8_t>(((record.locks >> i) & 1) != 0 ? (entry | 0x01)
                                                                             : (entry & ~0x01));
        }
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
        // The activated call may have destroyed the window and with it the sink, so the window is
        // checked before the sink is used again.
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

// Reads the calling thread's own table, so the answer follows the events dispatched so far and not
// the keyboard at this moment. A thread without a state or a code outside 0 to 255 gives 0.
std::int16_t WaylandDisplay::keyState(int code) {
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

} // namespace quorin::platform::wayland
