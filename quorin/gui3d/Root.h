#pragma once

#include "quorin/Export.h"
#include "quorin/application/MessageQueue.h"
#include "quorin/application/Messenger.h"
#include "quorin/container/Chain.h"
#include "quorin/graphics/Point.h"
#include "quorin/gui/OpenGLDelegate.h"
#include "quorin/gui/Size.h"
#include "quorin/gui3d/Context.h"
#include "quorin/gui3d/View.h"
#include "quorin/system/Mutex.h"
#include "quorin/types/String.h"

#include <cstdint>

namespace quorin::graphics3d {
class Context;
}

namespace quorin::gui {
class OpenGL;
}

namespace quorin::platform {
struct NativeWindow;
}

namespace quorin::gui3d {

// The flat interface over an OpenGL view. The root makes itself the delegate of the OpenGL view
// whose child window the rendering context it is given draws into: it keeps its size in step
// with the view and, once enabled, takes the view's keys and pointer, finds the interface view
// under the pointer and calls that view's hooks in the view's own coordinates. Keys go to the
// view with the root's keyboard focus first, then to the root's own hooks, and what neither
// takes to the OpenGL view's own; Tab and Shift+Tab move that focus among the views
// that accept it.
//
// It is a messenger without a loop of its own: bound to the thread that made it (the window's
// thread), it keeps the messages for its views in a queue until processMessages() delivers
// them, once a frame, right before draw(). Whatever changes the next frame (a view added or
// removed, a label's text, a button's state, ...) asks the window for a repaint.
//
// Destroy the root before the OpenGL view it serves is detached, or with it.
class QUORIN_EXPORT Root : public application::Messenger, public gui::OpenGLDelegate {
    QUORIN_CLASS_PATH(Messenger, "Root")

public:
    // On the thread where `renderContext` is current.
    explicit Root(graphics3d::Context* renderContext);
    Root(const Root&) = delete;
    Root& operator=(const Root&) = delete;
    ~Root() override;

    types::String getName() const override;

    // Any thread.
    bool queueUrgentMessage(application::Message* message) override;
    bool queueMessage(application::Message* message) override;
    bool isLooper() const override;

    // Re-anchors the views by the change since the last time.
    virtual bool resized(gui::Size newSize);
    // The root's own key hooks, for the keys its focus view does not take. The defaults take
    // none, so they go on to the OpenGL view's own hooks.
    virtual bool keyDown(int key);
    virtual bool keyUp(int key);
    virtual bool keyChar(int character, std::uint32_t modifiers);
    // Hover tracking and delivery to the views under the point, in the order they were added.
    virtual bool mouseMoved(graphics::Point point, std::uint32_t buttons);
    virtual bool mouseButton(graphics::Point point, std::uint32_t button);
    // The wheel is not delivered to views.
    virtual bool mouseWheel(float delta, std::uint32_t buttons);
    // The pointer entering goes to the first view under it that takes it; leaving goes to the
    // hovered view.
    virtual bool mouseEntered(graphics::Point point, std::uint32_t buttons);
    virtual bool mouseLeft();

    // From now on the root takes all key and pointer input of the view.
    void enable();

    // Gives `view` the root's keyboard focus; null clears it. The view that loses it gets
    // focusLost(). False, with nothing changed, for a view that is not one of this root's.
    bool setFocusView(View* view);

    // What the OpenGL view hands on (see gui::OpenGLDelegate): its size, and while the root is
    // enabled its input. The keys go to the focus view, then Tab to the focus cycling, then to
    // the root's own hooks; the pointer to the hooks above.
    void handleResized(gui::Size newSize) override;
    bool takesInput() const override;
    bool handleKeyDown(int key) override;
    bool handleKeyUp(int key) override;
    bool handleKeyChar(int character, std::uint32_t modifiers) override;
    bool handleMouseMoved(graphics::Point point, std::uint32_t buttons) override;
    bool handleMouseButton(graphics::Point point, std::uint32_t button) override;
    bool handleMouseWheel(float delta, std::uint32_t buttons) override;
    void handleMouseEntered(graphics::Point point, std::uint32_t buttons) override;
    void handleMouseLeft() override;

    // Refuses (false) a view that belongs to a root already or has a parent view. The root
    // holds the view until it is removed.
    bool addView(View* view);
    // Refuses (false) a view of another root, or one with a parent view. Messages still waiting
    // for the view are dropped with it: they would reach a handler that may be gone by the time
    // the root delivers them.
    bool removeView(View* view);
    // Removes every view, and drops their waiting messages as removeView() does.
    bool removeAllViews();

    // Asks the view's window for a repaint of all of it (requests coalesce until it paints);
    // false when the root draws into no window. Any thread.
    bool invalidate();

    // Delivers the waiting messages, those queued meanwhile included.
    void processMessages();
    // Draws every view, in the order added, each with its world transform loaded.
    void draw();

    // Shows the pointer shape of the view under the pointer (the first under it, in the order
    // added), or the OpenGL view's own where there is none or it has none.
    void showCursor();

    // The point in the view's coordinates, for a point in the root's.
    static graphics::Point localPoint(const View* view, graphics::Point point);
    // Whether the view takes part in hit testing at that point (edges included).
    static bool isUnder(const View* view, graphics::Point point);

    // The 2D context, the views, the focused and the hovered view, whether the root takes
    // input and the pointer is inside, the size now and before, the window drawn into and the
    // OpenGL view served (null when the window is none of a view's), the name.
    Context& getContext() noexcept { return context; }
    const container::Chain<View>& getViews() const noexcept { return views; }
    View* getFocusView() const noexcept { return focusView; }
    View* getHoverView() const noexcept { return hoverView; }
    bool isEnabled() const noexcept { return enabled; }
    bool isMouseInside() const noexcept { return mouseInside; }
    gui::Size getSize() const noexcept { return size; }
    gui::Size getLastSize() const noexcept { return lastSize; }
    platform::NativeWindow* getHandle() const noexcept { return handle; }
    gui::OpenGL* getOpenGLView() const noexcept { return glView; }
    void setName(const char* text) { name = text; }

private:
    // Unhooks the view from this root: clears its root and context and takes it off both chains.
    void dropView(View* view);
    // Gives back the waiting messages for `view`, or, when it is null, for every view.
    void dropMessagesOf(const View* view);
    // Moves the focus to the next (or previous) view that accepts it; false when none does.
    bool cycleFocus(bool backwards);

    types::String name;
    gui::Size size;
    gui::Size lastSize;
    Context context;
    container::Chain<View> views;
    View* focusView = nullptr;
    View* hoverView = nullptr;
    bool enabled = false;
    application::MessageQueue queue;
    system::Mutex mutex;
    platform::NativeWindow* handle = nullptr;
    gui::OpenGL* glView = nullptr;
    bool mouseInside = false;
    // Where the pointer was last, and the shape the root last showed (none until a view's
    // shape first differs from the OpenGL view's).
    graphics::Point pointer;
    bool cursorShown = false;
    bool ending = false;
    platform::PointerShape shownCursor = platform::PointerShape::Arrow;
};

} // namespace quorin::gui3d
