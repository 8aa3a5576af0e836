#include "quorin/platform/x11/X11Display.h"

#include "quorin/platform/ErrorSink.h"
#include "quorin/platform/ThreadQueue.h"
#include "quorin/platform/VirtualKey.h"
#include "quorin/platform/WindowMessage.h"

#include <algorithm>

// How native events reach the framework: the thread's queue runs dry and calls pump(), which
// turns every X event waiting on the thread's connection into a window message in the same
// queue. The looper takes them with the queue's get(), translates and dispatches them to the
// window's procedure. Nothing else calls a procedure from an event.

namespace quorin::platform::x11 {

namespace {

std::uintptr_t mouseState(unsigned int state) {
    std::uintptr_t bits = 0;
    if ((state & Button1Mask) != 0)
        bits |= message::MouseLeft;
    if ((state & Button2Mask) != 0)
        bits |= message::MouseMiddle;
    if ((state & Button3Mask) != 0)
        bits |= message::MouseRight;
    if ((state & ShiftMask) != 0)
        bits |= message::MouseShift;
    if ((state & ControlMask) != 0)
        bits |= message::MouseControl;
    return bits;
}

std::uintptr_t buttonBit(unsigned int button) {
    switch (button) {
    case Button1:
        return message::MouseLeft;
    case Button2:
        return message::MouseMiddle;
    case Button3:
        return message::MouseRight;
    default:
        return 0;
    }
}

std::uint32_t buttonMessage(unsigned int button, bool press) {
    switch (button) {
    case Button1:
        return press ? message::LeftButtonDown : message::LeftButtonUp;
    case Button2:
        return press ? message::MiddleButtonDown : message::MiddleButtonUp;
    case Button3:
        return press ? message::RightButtonDown : message::RightButtonUp;
    default:
        return 0;
    }
}

WindowRecord* topLevelOf(WindowRecord* window) {
    while (window->parent != nullptr) {
        window = window->parent;
    }
    return window;
}

} // namespace

void ThreadState::post(WindowRecord* window, std::uint32_t code, std::uintptr_t wParam,
                       std::intptr_t lParam) {
    queue->post(NativeMessage{window->handle(), code, wParam, lParam});
}

void ThreadState::pump(ThreadQueue&) {
    inPump = true;
    runPendingCalls();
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
        handleKey(window, event);
        return;
    case ButtonPress: {
        WindowRecord* top = topLevelOf(window);
        if (!connection->windowManager && !top->active && top->visible) {
            // Click to activate, the window manager's part where there is none.
            top->clickActivate = true;
            XSetInputFocus(display, top->xid, RevertToParent, CurrentTime);
        }
        unsigned int button = event.xbutton.button;
        if (button == Button4 || button == Button5) {
            int delta = button == Button4 ? message::WheelDelta : -message::WheelDelta;
            std::uintptr_t wParam =
                (mouseState(event.xbutton.state) & 0xFFFF) |
                (static_cast<std::uintptr_t>(static_cast<std::uint16_t>(delta)) << 16);
            post(window, message::MouseWheel, wParam,
                 message::makeLong(event.xbutton.x_root, event.xbutton.y_root));
            return;
        }
        std::uint32_t code = buttonMessage(button, true);
        if (code != 0) {
            post(window, code, mouseState(event.xbutton.state) | buttonBit(button),
                 message::makeLong(event.xbutton.x, event.xbutton.y));
        }
        return;
    }
    case ButtonRelease: {
        std::uint32_t code = buttonMessage(event.xbutton.button, false);
        if (code != 0) {
            post(window, code, mouseState(event.xbutton.state) & ~buttonBit(event.xbutton.button),
                 message::makeLong(event.xbutton.x, event.xbutton.y));
        }
        return;
    }
    case MotionNotify:
        post(window, message::MouseMove, mouseState(event.xmotion.state),
             message::makeLong(event.xmotion.x, event.xmotion.y));
        return;
    case EnterNotify:
    case LeaveNotify: {
        const XCrossingEvent& crossing = event.xcrossing;
        if (event.type == EnterNotify) {
            WindowRecord* topLevel = window;
            while (topLevel->parent != nullptr) {
                topLevel = topLevel->parent;
            }
            wantArrow(topLevel);
        }
        if (crossing.mode == NotifyGrab || crossing.mode == NotifyUngrab) {
            return;
        }
        // Inside means in the window itself, not in one of its children: entering a child
        // leaves the parent, as far as leave-tracking goes.
        bool inside = event.type == EnterNotify &&
                      (crossing.detail == NotifyAncestor || crossing.detail == NotifyNonlinear ||
                       crossing.detail == NotifyInferior);
        bool wasInside = window->pointerInside;
        window->pointerInside = inside;
        if (inside && !wasInside) {
            post(window, message::MouseMove, mouseState(crossing.state),
                 message::makeLong(crossing.x, crossing.y));
        } else if (!inside && wasInside && window->trackLeave) {
            window->trackLeave = false;
            post(window, message::MouseLeave, 0, 0);
        }
        return;
    }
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
        std::uintptr_t kind = !active                 ? message::ActivateInactive
                              : window->clickActivate ? message::ActivateClick
                                                      : message::ActivateActive;
        window->clickActivate = false;
        post(window, message::Activate, kind, 0);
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
        window->erase = true;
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
            post(window, message::Move, 0, message::makeLong(x, y));
        }
        if (sized) {
            post(window, message::Size, message::SizeRestored,
                 message::makeLong(configure.width, configure.height));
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
            post(window, message::Close, 0, 0);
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
        message = NativeMessage{window->handle(), message::Paint, 0, 0};
        return true;
    }
    return false;
}

void ThreadState::dispatch(const NativeMessage& message) {
    display().translateMessage(message);
    display().dispatchMessage(message);
}

bool X11Display::translateMessage(const NativeMessage&) {
    // The input method made the characters as the key events came in, and they wait behind
    // their key already (handleKey).
    return false;
}

std::intptr_t X11Display::dispatchMessage(const NativeMessage& message) {
    ThreadState* state = currentState(false);
    if (message.window == nullptr || state == nullptr) {
        return 0;
    }
    WindowProcedure procedure;
    {
        std::lock_guard<std::mutex> held(registry().lock);
        WindowRecord* window = registry().find(message.window);
        if (window == nullptr || window->owner != state) {
            return 0;
        }
        procedure = window->procedure;
    }
    // The key state follows the messages as the thread takes them, so a procedure asking for it
    // sees the keyboard as it was when its message was made.
    auto setKey = [state](int key, bool down) {
        std::uint8_t& entry = state->keys[key & 0xFF];
        if (down && (entry & 0x80) == 0) {
            entry ^= 0x01;
        }
        entry = static_cast<std::uint8_t>(down ? (entry | 0x80) : (entry & ~0x80));
    };
    switch (message.code) {
    case message::KeyDown:
    case message::KeyUp: {
        bool down = message.code == message::KeyDown;
        int sideKey = static_cast<int>((message.lParam >> sideKeyShift) & 0xFF);
        int generic = static_cast<int>(message.wParam);
        if (sideKey != 0) {
            // The shared code of a left and right pair is down while either is.
            setKey(sideKey, down);
            int other = sideKey ^ 1;
            down = down || (state->keys[other] & 0x80) != 0;
        }
        setKey(generic, down);
        break;
    }
    case message::LeftButtonDown:
        setKey(key::LeftButton, true);
        break;
    case message::LeftButtonUp:
        setKey(key::LeftButton, false);
        break;
    case message::RightButtonDown:
        setKey(key::RightButton, true);
        break;
    case message::RightButtonUp:
        setKey(key::RightButton, false);
        break;
    case message::MiddleButtonDown:
        setKey(key::MiddleButton, true);
        break;
    case message::MiddleButtonUp:
        setKey(key::MiddleButton, false);
        break;
    default:
        break;
    }
    return procedure(message.window, message.code, message.wParam, message.lParam);
}

std::int16_t X11Display::keyState(int virtualKey) {
    ThreadState* state = currentState(false);
    if (state == nullptr || virtualKey < 0 || virtualKey > 0xFF) {
        return 0;
    }
    std::uint8_t entry = state->keys[virtualKey];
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
