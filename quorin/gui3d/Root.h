#pragma once

#include "quorin/Export.h"
#include "quorin/application/MessageQueue.h"
#include "quorin/application/Messenger.h"
#include "quorin/container/Chain.h"
#include "quorin/graphics/Point.h"
#include "quorin/gui/Size.h"
#include "quorin/gui3d/Context.h"
#include "quorin/gui3d/View.h"
#include "quorin/platform/WindowClass.h"
#include "quorin/system/Mutex.h"
#include "quorin/types/String.h"

#include <cstdint>

namespace quorin::graphics3d {
class Context;
}

namespace quorin::gui3d {

// The flat interface over an OpenGL view. The root puts its own procedure in front of the
// native window of the rendering context it is given: it keeps its size in step with the
// window and, once enabled, takes every key and pointer message, finds the interface view
// under the pointer and calls that view's hooks in the view's own coordinates. Whatever it does
// not serve goes on to the procedure it replaced.
//
// It is a messenger without a loop of its own: bound to the thread that made it (the window's
// thread), it keeps the messages for its views in a queue until processMessages() delivers
// them, once a frame, right before draw().
//
// Destroy the root before the window it hooks: its destructor puts the old procedure back.
class QUORIN_EXPORT Root : public application::Messenger {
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
    // Keys are taken and not delivered to views.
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

    // From now on the root takes all key and pointer input of the window.
    void enable();

    // Refuses (false) a view that belongs to a root already or has a parent view. The root
    // holds the view until it is removed.
    bool addView(View* view);
    // Refuses (false) a view of another root, or one with a parent view. Messages still waiting
    // for the view are dropped with it: they would reach a handler that may be gone by the time
    // the root delivers them.
    bool removeView(View* view);
    // Removes every view, and drops their waiting messages as removeView() does.
    bool removeAllViews();

    // Asks the hooked window for a repaint of all of it; false when the root hooks no window.
    // Any thread.
    bool invalidate();

    // Delivers the waiting messages, those queued meanwhile included.
    void processMessages();
    // Draws every view, in the order added, each with its world transform loaded.
    void draw();

    // The root's procedure, in front of the hooked window's own.
    static std::intptr_t procedure(platform::NativeWindow* window, std::uint32_t code,
                                   std::uintptr_t wParam, std::intptr_t lParam);

    // The point in the view's coordinates, for a point in the root's.
    static graphics::Point localPoint(const View* view, graphics::Point point);
    // Whether the view takes part in hit testing at that point (edges included).
    static bool isUnder(const View* view, graphics::Point point);

    // The 2D context, the views, the focused and the hovered view, whether the root takes
    // input and the pointer is inside, the size now and before, the native handles, the name.
    Context& getContext() noexcept { return context; }
    const container::Chain<View>& getViews() const noexcept { return views; }
    View* getFocusView() const noexcept { return focusView; }
    View* getHoverView() const noexcept { return hoverView; }
    bool isEnabled() const noexcept { return enabled; }
    bool isMouseInside() const noexcept { return mouseInside; }
    gui::Size getSize() const noexcept { return size; }
    gui::Size getLastSize() const noexcept { return lastSize; }
    platform::NativeWindow* getHandle() const noexcept { return handle; }
    platform::NativeWindow* getDeviceContext() const noexcept { return deviceContext; }
    void setName(const char* text) { name = text; }

private:
    // Unhooks the view from this root: clears its root and context and takes it off both chains.
    void dropView(View* view);
    // Gives back the waiting messages for `view`, or, when it is null, for every view.
    void dropMessagesOf(const View* view);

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
    platform::NativeWindow* deviceContext = nullptr;
    platform::WindowProcedure previousProcedure = nullptr;
    bool mouseInside = false;
};

} // namespace quorin::gui3d
