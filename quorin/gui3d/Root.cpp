/*
 * Ties a list of views to one rendering context: it draws them, routes mouse and keyboard input
 * among them, and holds the messages posted to it until processMessages() delivers them. Input
 * arrives through the handle functions, which the OpenGL view calls on its delegate, and passes on
 * to the view under the pointer or the one with the focus. The views list, focusView, hoverView
 * and the last pointer position are shared by these paths, so removing a view has to clear its
 * traces from them. The message queue has its own mutex; the view list is used without one.
 */
#include "quorin/gui3d/Root.h"

#include "quorin/application/Delivery.h"
#include "quorin/application/Message.h"
#include "quorin/graphics3d/Context.h"
#include "quorin/gui/OpenGL.h"
#include "quorin/gui/Window.h"
#include "quorin/platform/Display.h"
#include "quorin/platform/VirtualKey.h"
#include "quorin/system/Thread.h"

#include "quorin/graphics3d/GL.h"

namespace quorin::gui3d {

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
    // The root belongs to the thread that constructs it.
    setThread(system::Thread::current());
    handle = renderContext->getWindow();
    // The OpenGL view that draws into that window, if it is one's, hands its input and size
    // on to the root from now on.
    glView = dynamic_cast<gui::OpenGL*>(gui::View::of(handle));
    if (glView != nullptr) {
        glView->setDelegate(this);
    }
}

Root::~Root() {
    closePosts();
    // The OpenGL view may be going too: the views leave without a cursor change.
    ending = true;
    // Done while the drawing context still exists, since a view's detached() hook may use it.
    removeAllViews();
    setThread(nullptr);
    // Only a view whose child window is still there can still call the root.
    if (glView != nullptr && gui::View::of(handle) == glView && glView->getDelegate() == this) {
        glView->setDelegate(nullptr);
    }
    glView = nullptr;
}

types::String Root::getName() const {
    return name;
}

// A message waits for the next frame: it asks for one, so it does not wait for an outside
// repaint.
bool Root::queueUrgentMessage(Message* message) {
    {
        system::Mutex::Guard hold(mutex);
        // Goes ahead of what is waiting, so of two urgent messages the later one is delivered
        // first.
        queue.getQueue().pushFront(message);
    }
    // Called after the guard's scope has ended, so the queue is not locked during the platform
    // call.
    invalidate();
    return true;
}

bool Root::queueMessage(Message* message) {
    {
        system::Mutex::Guard hold(mutex);
        queue.getQueue().pushBack(message);
    }
    invalidate();
    return true;
}

bool Root::isLooper() const {
    return false;
}

bool Root::invalidate() {
    return handle != nullptr && display().invalidate(handle, nullptr);
}

void Root::enable() {
    // Forgetting that the pointer is inside makes the next move count as an entry, so the views
    // hear of a pointer that was already there.
    mouseInside = false;
    enabled = true;
    invalidate();
}

// Null takes the focus away from whichever view has it. A view of another root is refused, and
// giving the focus to its present holder succeeds without calling any hook.
bool Root::setFocusView(View* view) {
    if (view != nullptr && view->root != this) {
        return false;
    }
    View* loser = focusView;
    if (loser == view) {
        return true;
    }
    // Set first, so the loser's hook sees where the focus went.
    focusView = view;
    if (loser != nullptr) {
        loser->focusLost();
    }
    invalidate();
    return true;
}

// Finds the neighbours of the focus view in one pass and wraps at the ends. With A, B, C and D all
// accepting and the focus on C, before is B and after is D. With the focus on D, after stays null
// and the step forward goes to first, A.
bool Root::cycleFocus(bool backwards) {
    auto accepts = [](View* view) { return view->acceptsFocus() && view->isEnabled(); };
    View* first = nullptr;
    View* last = nullptr;
    View* before = nullptr; // the last one ahead of the focus view
    View* after = nullptr;  // the first one behind it
    bool passed = false;
    for (View* view : views) {
        if (view == focusView) {
            passed = true;
            // The focus view is left out of first and last too, so a null result below means that
            // no other view accepts the focus.
            continue;
        }
        if (!accepts(view)) {
            continue;
        }
        if (first == nullptr) {
            first = view;
        }
        last = view;
        if (!passed) {
            before = view;
        } else if (after == nullptr) {
            after = view;
        }
    }
    View* next = nullptr;
    // With no focus yet, Tab starts at the first accepting view and Shift+Tab at the last.
    if (focusView == nullptr) {
        next = backwards ? last : first;
    } else if (backwards) {
        next = before != nullptr ? before : last;
    } else {
        next = after != nullptr ? after : first;
    }
    if (next == nullptr) {
        // The focus view is the only one: the focus stays, and the key is taken.
        return focusView != nullptr && accepts(focusView);
    }
    return setFocusView(next);
}

bool Root::addView(View* view) {
    // A view can be in one root only, and a child is reached through its parent, so both are
    // refused, as is null.
    if (view == nullptr || view->root != nullptr || view->parent != nullptr) {
        return false;
    }
    views.append(view);
    addHandler(view);
    // Root and context are set before attached(), so the view's hook can already use them.
    view->root = this;
    view->context = &context;
    view->attached();
    // The new view may lie under a pointer that is not moving, so the cursor is worked out again.
    showCursor();
    invalidate();
    return true;
}

void Root::dropView(View* view) {
    // The hook runs while root and context are still set, the reverse of the order in addView().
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
    // Focus and hover are cleared before the view is dropped: its release may destroy it, and
    // later input would otherwise go through a dangling pointer.
    if (focusView == view) {
        view->focusLost();
        focusView = nullptr;
    }
    if (hoverView == view) {
        hoverView = nullptr;
    }
    // Queued messages name their target by pointer, so those for this view must leave the queue
    // before the view can be destroyed.
    dropMessagesOf(view);
    dropView(view);
    showCursor();
    invalidate();
    return true;
}

bool Root::removeAllViews() {
    if (focusView != nullptr) {
        focusView->focusLost();
    }
    focusView = nullptr;
    hoverView = nullptr;
    // Null stands for all views of the root. It has to come before the loop below, because the
    // targets are recognised by searching the view list.
    dropMessagesOf(nullptr);
    const bool hadViews = views.first() != nullptr;
    // The first view is fetched anew each time, since dropView() changes the list.
    while (View* view = views.first()) {
        dropView(view);
    }
    if (hadViews) {
        showCursor();
        invalidate();
    }
    return true;
}

// Sorts the queue into messages to drop and messages to keep, then puts the latter back in their
// old order. A message without a target matches no view and stays.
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
        // Releasing outside the lock keeps whatever a message's destruction does from running with
        // the queue locked.
        Message::releaseMessage(message);
    }
}

// Delivers until the queue is empty, so a message that a handler posts to this root during
// delivery is handled in the same call.
void Root::processMessages() {
    for (;;) {
        Message* message = nullptr;
        {
            system::Mutex::Guard hold(mutex);
            // The lock covers only the removal. Delivery runs without it, so a handler can queue
            // further messages.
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
    // Narrows the scissor box to the root's own size, kept at the top: a root 400 high in a buffer
    // of 600 gives a lower edge of 200.
    glScissor(0, renderContext->getFrameBuffer().height() - h, w, h);
    // Drawn in list order, so a later view paints over an earlier one.
    for (View* view : views) {
        // Shapes of the previous view must be closed before the matrix changes, as loading one
        // inside glBegin is an error.
        context.flush();
        const auto matrix = view->getWorldTransform().toGLMatrix();
        // Replaces the model matrix that begin() saved, so one view's transform does not add to
        // another's; end() brings the saved one back.
        glLoadMatrixf(matrix.data());
        view->draw();
    }
    context.end();
}

// Edges count as inside on all four sides, so a point on the border between two adjoining views is
// under both. A disabled view is under nothing.
bool Root::isUnder(const View* view, graphics::Point p) {
    const graphics::Rect& frame = view->getFrame();
    return view->isEnabled() && p.x >= frame.x && p.y >= frame.y && p.x <= frame.x + frame.width &&
           p.y <= frame.y + frame.height;
}

// Converts a window point into the view's coordinates. For a view at (10, 10) scaled by 2 without
// offset, the point (30, 20) has the distances 20 and 10 and r = 1/4, which gives (10, 5).
graphics::Point Root::localPoint(const View* view, graphics::Point p) {
    const graphics::Transform<float>& t = view->getLocalTransform();
    const graphics::Rect& frame = view->getFrame();
    const float dx = p.x - frame.x;
    const float dy = p.y - frame.y;
    const float r = 1.0f / (t.a * t.e - t.d * t.b);
    return {(dx - t.c) * t.e * r, (dy - t.f) * t.a * r};
}

// Works from the difference between size and lastSize, not from its argument, so size must be
// updated first, as handleResized() does. Going from 800 to 1000 wide gives dw = 200.
bool Root::resized(gui::Size) {
    const float dw = size.width - lastSize.width;
    const float dh = size.height - lastSize.height;
    if (dw != 0.0f || dh != 0.0f) {
        for (View* view : views) {
            const std::uint32_t mask = view->autoresizeMask;
            // A view without a mask keeps its frame, whatever the change in size.
            if (mask == 0) {
                continue;
            }
            view->frame = gui::View::reanchored(view->frame, mask, dw, dh);
            view->applyFrame();
        }
    }
    // The new size becomes the base for the next difference; without this a second resize would
    // apply the first one again.
    lastSize = size;
    return true;
}

// The root has no keys of its own: what its focused control leaves goes on to the OpenGL
// view's own hooks.
bool Root::keyDown(int) {
    return false;
}

bool Root::keyUp(int) {
    return false;
}

bool Root::keyChar(int, std::uint32_t) {
    return false;
}

// Offers the move to the views under the point in list order until one takes it. The hover view
// changes along the way, with the old one told that the pointer left before the new one is told
// that it came.
bool Root::mouseMoved(graphics::Point p, std::uint32_t buttons) {
    for (View* view : views) {
        if (!isUnder(view, p)) {
            continue;
        }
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
    // No view took the move, so none keeps the hover.
    if (hoverView != nullptr) {
        hoverView->mouseLeft();
        hoverView = nullptr;
    }
    return false;
}

bool Root::mouseButton(graphics::Point p, std::uint32_t button) {
    constexpr std::uint32_t presses =
        gui::Window::MouseLeftDown | gui::Window::MouseMiddleDown | gui::Window::MouseRightDown;
    // A release starts out as if the focus were already given, so only presses can move it.
    bool focusTaken = (button & presses) == 0;
    for (View* view : views) {
        if (!isUnder(view, p)) {
            continue;
        }
        // A press gives the focus to the first view under it that accepts it.
        if (!focusTaken && view->acceptsFocus()) {
            focusTaken = true;
            // The focus moves before the button is passed on, so the view already has it when its
            // own handler runs. If an earlier view takes the press, the loop ends and a view
            // behind it gets neither. A press where no view accepts the focus leaves it where it
            // was.
            setFocusView(view);
        }
        if (view->mouseButton(localPoint(view, p), button)) {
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

// What the OpenGL view hands on.

void Root::handleResized(gui::Size newSize) {
    size = newSize;
    resized(size);
}

bool Root::takesInput() const {
    return enabled;
}

bool Root::handleKeyDown(int key) {
    // The focused view comes first, so one that takes Tab for itself keeps the focus from moving.
    if (focusView != nullptr && focusView->keyDown(key)) {
        return true;
    }
    if (key == platform::key::Tab) {
        const bool backwards = (gui::Window::modifierBits() &
                                (gui::Window::KeyLeftShift | gui::Window::KeyRightShift)) != 0;
        // When no view accepts the focus, Tab is treated like any other key and goes on to
        // keyDown().
        if (cycleFocus(backwards)) {
            return true;
        }
    }
    return keyDown(key);
}

bool Root::handleKeyUp(int key) {
    if (focusView != nullptr && focusView->keyUp(key)) {
        return true;
    }
    return keyUp(key);
}

bool Root::handleKeyChar(int character, std::uint32_t modifiers) {
    if (focusView != nullptr && focusView->keyChar(character, modifiers)) {
        return true;
    }
    return keyChar(character, modifiers);
}

bool Root::handleMouseMoved(graphics::Point point, std::uint32_t buttons) {
    // Kept for showCursor(), which is also called when views come and go without a mouse event.
    pointer = point;
    // A move can arrive without an entry before it, for one after enable(); the entry is then made
    // up here.
    if (!mouseInside) {
        mouseInside = true;
        mouseEntered(point, buttons);
    }
    const bool taken = mouseMoved(point, buttons);
    showCursor();
    return taken;
}

// Works out the shape for the last known pointer position and tells the window only when it
// differs from what is shown.
void Root::showCursor() {
    if (ending) {
        return;
    }
    platform::PointerShape shape =
        glView != nullptr ? glView->getCursor() : platform::PointerShape::Arrow;
    // The shape that applies outside the views: the OpenGL view's own, or the arrow without one.
    const platform::PointerShape own = shape;
    if (mouseInside) {
        for (View* view : views) {
            if (isUnder(view, pointer)) {
                if (view->hasCursor()) {
                    shape = view->getCursor();
                }
                // The first view under the pointer decides, even if it has no cursor of its own;
                // views behind it are not asked.
                break;
            }
        }
    }
    // Until a view shows a shape of its own the OpenGL view keeps what its window shows.
    if ((!cursorShown && shape == own) || (cursorShown && shape == shownCursor)) {
        return;
    }
    cursorShown = gui::showCursorOn(handle, shape);
    shownCursor = shape;
}

bool Root::handleMouseButton(graphics::Point point, std::uint32_t button) {
    return mouseButton(point, button);
}

bool Root::handleMouseWheel(float delta, std::uint32_t buttons) {
    return mouseWheel(delta, buttons);
}

void Root::handleMouseEntered(graphics::Point point, std::uint32_t buttons) {
    pointer = point;
    // If a move came first, the entry has already been reported and is not repeated.
    if (!mouseInside) {
        mouseInside = true;
        mouseEntered(point, buttons);
    }
    showCursor();
}

void Root::handleMouseLeft() {
    if (mouseInside) {
        // Cleared before showCursor() runs, which then passes over the views and returns to the
        // OpenGL view's own shape.
        mouseInside = false;
        mouseLeft();
    }
    showCursor();
}

} // namespace quorin::gui3d
