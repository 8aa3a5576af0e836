/*
 * Hooks a native window and ties together its input, the queued messages and the drawing of the
 * views. procedure() finds the root through the window's user data, keeps the size current and has
 * input decoded into hook calls; the root's pointer hooks then search the view chain. Messages
 * wait in a queue guarded by the mutex until processMessages() delivers them. Removing a view
 * clears the focus and hover pointers, its waiting messages and both chains, so that the root no
 * longer refers to it.
 */
#include "quorin/gui3d/Root.h"

#include "quorin/application/Delivery.h"
#include "quorin/application/Message.h"
#include "quorin/graphics3d/Context.h"
#include "quorin/gui/ForwardingHooks.h"
#include "quorin/gui/Input.h"
#include "quorin/platform/Display.h"
#include "quorin/platform/WindowMessage.h"
#include "quorin/system/Thread.h"

#include "quorin/graphics3d/GL.h"

namespace quorin::gui3d {

namespace msg = platform::message;
using application::Message;
using platform::display;

namespace {

gui::Size sizeOf(graphics3d::Context* renderContext) {
    graphics3d::FrameBuffer& frameBuffer = renderContext->getFrameBuffer();
    return {static_cast<float>(frameBuffer.width()), static_cast<float>(frameBuffer.height())};
}

} // namespace

Root::Root(graphics3d::Context* renderContext)
    : size(sizeOf(renderContext)), lastSize(size), context(renderContext) {
    setThread(system::Thread::current());
    handle = renderContext->getWindow();
    deviceContext = renderContext->getWindow();
    // Read before it is replaced: messages the root does not serve are passed to it, and the
    // destructor puts it back.
    previousProcedure = display().getProcedure(handle);
    display().setProcedure(handle, &Root::procedure);
    display().setUserData(handle, reinterpret_cast<std::intptr_t>(this));
}

Root::~Root() {
    closePosts();
    removeAllViews();
    setThread(nullptr);
    if (previousProcedure != nullptr) {
        display().setProcedure(handle, previousProcedure);
        display().setUserData(handle, 0);
        previousProcedure = nullptr;
    }
}

types::String Root::getName() const {
    return name;
}

bool Root::queueUrgentMessage(Message* message) {
    system::Mutex::Guard hold(mutex);
    // Goes ahead of everything waiting, so of two urgent messages the one queued last is delivered
    // first.
    queue.getQueue().pushFront(message);
    return true;
}

bool Root::queueMessage(Message* message) {
    system::Mutex::Guard hold(mutex);
    queue.getQueue().pushBack(message);
    return true;
}

bool Root::isLooper() const {
    return false;
}

bool Root::invalidate() {
    return handle != nullptr && display().invalidateRect(handle, nullptr, true);
}

void Root::enable() {
    mouseInside = false;
    enabled = true;
}

bool Root::addView(View* view) {
    if (view == nullptr || view->root != nullptr || view->parent != nullptr) {
        return false;
    }
    views.append(view);
    addHandler(view);
    // Root and context are set before attached() runs, so the hook can already use them.
    view->root = this;
    view->context = &context;
    view->attached();
    return true;
}

void Root::dropView(View* view) {
    // The hook runs while the view still has its root and context; both are cleared only
    // afterwards.
    view->detached();
    view->root = nullptr;
    view->context = nullptr;
    // Held across the two removals, each of which gives up one reference.
    view->retain();
    views.remove(view);
    removeHandler(view);
    view->release();
}

bool Root::removeView(View* view) {
    if (view == nullptr || view->root != this || view->parent != nullptr) {
        return false;
    }
    if (focusView == view) {
        // The view is told while it is still attached to the root.
        view->focusLost();
        focusView = nullptr;
    }
    if (hoverView == view) {
        hoverView = nullptr;
    }
    // Must come before dropView(), which may give up the last reference to the view.
    dropMessagesOf(view);
    dropView(view);
    return true;
}

bool Root::removeAllViews() {
    if (focusView != nullptr) {
        focusView->focusLost();
    }
    focusView = nullptr;
    hoverView = nullptr;
    // Has to run while the views are still in the chain, because a null argument selects messages
    // by looking their targets up there.
    dropMessagesOf(nullptr);
    // Ends because dropView() takes the first view out of the chain on each round.
    while (View* view = views.first()) {
        dropView(view);
    }
    return true;
}

void Root::dropMessagesOf(const View* view) {
    auto leaving = [this, view](const application::Handler* target) {
        if (view != nullptr) {
            return target == view;
        }
        for (const View* each : views) {
            if (target == each) {
                return true;
            }
        }
        return false;
    };
    // Taken out under the lock, given back after it.
    container::Queue<Message> dropped;
    // Sorting into two queues keeps the order of the messages that stay. With A1, B1, A2 waiting
    // and A leaving, A1 and A2 are dropped and B1 goes back. Messages for targets other than the
    // leaving views are kept.
    container::Queue<Message> kept;
    {
        system::Mutex::Guard hold(mutex);
        while (Message* message = queue.getQueue().popFront()) {
            (leaving(message->getTarget()) ? dropped : kept).pushBack(message);
        }
        while (Message* message = kept.popFront()) {
            queue.getQueue().pushBack(message);
        }
    }
    while (Message* message = dropped.popFront()) {
        Message::releaseMessage(message);
    }
}

void Root::processMessages() {
    for (;;) {
        Message* message = nullptr;
        {
            // The lock covers only the removal, so a handler may queue further messages during
            // delivery without blocking on this mutex. The loop picks those up too and returns
            // once it finds the queue empty.
            system::Mutex::Guard hold(mutex);
            message = queue.getQueue().popFront();
        }
        if (message == nullptr) {
            return;
        }
        application::deliver(message);
    }
}

void Root::draw() {
    context.begin();
    context.flush();
    const int w = static_cast<int>(size.width);
    const int h = static_cast<int>(size.height);
    graphics3d::Context* renderContext = context.getRenderContext();
    // OpenGL counts scissor rows from the bottom, while the root sits at the top: a root 580 high
    // in a frame buffer of 600 starts at row 20.
    glScissor(0, renderContext->getFrameBuffer().height() - h, w, h);
    for (View* view : views) {
        // Closes the batch the previous view may have left open; a matrix cannot be loaded inside
        // glBegin, and those shapes belong to the earlier transform.
        context.flush();
        const auto matrix = view->getWorldTransform().toGLMatrix();
        glLoadMatrixf(matrix.data());
        view->draw();
    }
    context.end();
}

bool Root::isUnder(const View* view, graphics::Point p) {
    const graphics::Rect& frame = view->getFrame();
    // Disabled views are never hit. A frame at x = 10 with width 80 takes both x = 10 and x = 90,
    // so views that touch share their common edge.
    return view->isEnabled() && p.x >= frame.x && p.y >= frame.y && p.x <= frame.x + frame.width &&
           p.y <= frame.y + frame.height;
}

graphics::Point Root::localPoint(const View* view, graphics::Point p) {
    const graphics::Transform<float>& t = view->getLocalTransform();
    const graphics::Rect& frame = view->getFrame();
    const float dx = p.x - frame.x;
    const float dy = p.y - frame.y;
    const float r = 1.0f / (t.a * t.e - t.d * t.b);
    return {(dx - t.c) * t.e * r, (dy - t.f) * t.a * r};
}

bool Root::resized(gui::Size) {
    // The change comes from the size field, so that field must be updated before the call, as
    // procedure() does. Growing from 800 by 600 to 1000 by 600 gives dw = 200 and dh = 0.
    const float dw = size.width - lastSize.width;
    const float dh = size.height - lastSize.height;
    if (dw != 0.0f || dh != 0.0f) {
        for (View* view : views) {
            const std::uint32_t mask = view->autoresizeMask;
            // An empty mask leaves the frame as it is.
            if (mask == 0) {
                continue;
            }
            view->frame = gui::View::reanchored(view->frame, mask, dw, dh);
            view->applyFrame();
        }
    }
    // Makes the change count once: a second call at the same size finds no difference and moves
    // nothing.
    lastSize = size;
    return true;
}

bool Root::keyDown(int) {
    return true;
}

bool Root::keyUp(int) {
    return true;
}

bool Root::keyChar(int, std::uint32_t) {
    return true;
}

bool Root::mouseMoved(graphics::Point p, std::uint32_t buttons) {
    for (View* view : views) {
        if (!isUnder(view, p)) {
            continue;
        }
        // On a change of hover view the old one gets mouseLeft() before the new one gets
        // mouseEntered(); further moves over the same view skip both.
        if (view != hoverView) {
            if (hoverView != nullptr) {
                hoverView->mouseLeft();
            }
            hoverView = view;
            view->mouseEntered(p, buttons);
        }
        if (view->mouseMoved(localPoint(view, p), buttons)) {
            return true;
        }
    }
    if (hoverView != nullptr) {
        hoverView->mouseLeft();
        hoverView = nullptr;
    }
    return false;
}

bool Root::mouseButton(graphics::Point p, std::uint32_t button) {
    for (View* view : views) {
        // The search stops at the first view that takes the button; one that declines lets the
        // next view under the point try.
        if (isUnder(view, p) && view->mouseButton(localPoint(view, p), button)) {
            return true;
        }
    }
    return false;
}

bool Root::mouseWheel(float, std::uint32_t) {
    return false;
}

bool Root::mouseEntered(graphics::Point p, std::uint32_t buttons) {
    for (View* view : views) {
        if (isUnder(view, p) && view->mouseEntered(localPoint(view, p), buttons)) {
            break;
        }
    }
    return true;
}

bool Root::mouseLeft() {
    if (hoverView != nullptr) {
        hoverView->mouseLeft();
        hoverView = nullptr;
    }
    return true;
}

std::intptr_t Root::procedure(platform::NativeWindow* window, std::uint32_t code,
                              std::uintptr_t wParam, std::intptr_t lParam) {
    auto* root = reinterpret_cast<Root*>(display().getUserData(window));
    if (root == nullptr) {
        return display().defaultProcedure(window, code, wParam, lParam);
    }
    auto passOn = [&] {
        return display().callProcedure(root->previousProcedure, window, code, wParam, lParam);
    };
    switch (code) {
    // Handled before the enabled check, so the size follows the window even while the root takes
    // no input. If the client area cannot be read, the old size stays and resized() finds no
    // change.
    case msg::Size: {
        platform::WindowRect client;
        if (display().getClientRect(root->handle, client)) {
            root->size = {static_cast<float>(client.right - client.left),
                          static_cast<float>(client.bottom - client.top)};
        }
        root->resized(root->size);
        return passOn();
    }
    case msg::Destroy:
        return 0;
    default:
        break;
    }
    // Until enable() is called, the remaining messages go to the previous procedure untouched.
    if (!root->enabled) {
        return passOn();
    }
    // Keys go to the focus view when there is one; the root hit-tests for the pointer.
    gui::ForwardingHooks<View, Root> hooks(root->focusView, root);
    gui::Input::Result input =
        gui::Input::decode(hooks, root->handle, code, wParam, lParam, &root->mouseInside);
    switch (input.kind) {
    case gui::Input::Kind::NotInput:
        return passOn();
    case gui::Input::Kind::Wheel:
        // Only the wheel's answer depends on whether a hook took it; other decoded input is
        // answered with 0 either way and is not passed on.
        return input.taken ? 1 : 0;
    default:
        return 0;
    }
}

} // namespace quorin::gui3d
