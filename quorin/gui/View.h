#pragma once

#include "quorin/Export.h"
#include "quorin/application/Handler.h"
#include "quorin/container/Chainable.h"
#include "quorin/graphics/Point.h"
#include "quorin/graphics/Rect.h"
#include "quorin/graphics/Transform.h"
#include "quorin/gui/Context.h"
#include "quorin/gui/Size.h"
#include "quorin/platform/Display.h"
#include "quorin/platform/WindowEvents.h"
#include "quorin/types/String.h"

#include <atomic>
#include <cstdint>

namespace quorin::platform {
struct NativeWindow;
}

namespace quorin::gui {

class Window;

// A rectangle of a top-level window with a native child window of its own. The child window's
// input and paint events reach the view's hooks on the window's thread; as a handler of the
// window, the view gets its messages there too.
class QUORIN_EXPORT View : public application::Handler, public container::Chainable<View> {
    QUORIN_CLASS_PATH(Handler, "View")

public:
    // Autoresize anchors: which edges of the parent's client area the view keeps its distance
    // to. Both bits of an axis stretch the view, the far one alone moves it.
    static constexpr std::uint32_t AnchorLeft = 0x01;
    static constexpr std::uint32_t AnchorRight = 0x02;
    static constexpr std::uint32_t AnchorTop = 0x10;
    static constexpr std::uint32_t AnchorBottom = 0x20;

    // `frame` after its parent grew by `dw` and `dh` (negative when it shrank), by the
    // anchors of `mask`. Views drawn inside an OpenGL view follow the same rule.
    static graphics::Rect reanchored(const graphics::Rect& frame, std::uint32_t mask, float dw,
                                     float dh) noexcept;

    // The name the window system files the child windows under, and their window name.
    static constexpr const char* className = "quorin::gui::view::class";
    static constexpr const char* windowName = "view";

    // A view over `frame` in its window's client area.
    explicit View(const graphics::Rect& frame);
    // Leaves its window first, if it still belongs to one.
    ~View() override;

    types::String getName() const override;

    // The size of the view, and its paint hook (true when it painted).
    virtual Size getSize();
    virtual bool paint(Context& context, const graphics::Rect& update);
    // Creates the native child window in the window's client area; false when it cannot.
    virtual bool attach();
    // Destroys the child window; false when there is none.
    virtual bool detach();
    // The window became the active one, or stopped being it; the window passes both on to each
    // view.
    virtual bool activated();
    virtual bool deactivated();
    // The child window moved or took a new size (or, without one, applyFrame() changed the
    // frame).
    virtual bool resized(Size size);
    // The view lost the keyboard focus.
    virtual bool focusLost();
    // Input hooks of the child window, in view coordinates; the defaults take the input (true).
    virtual bool keyDown(int key);
    virtual bool keyUp(int key);
    virtual bool keyChar(int character, std::uint32_t modifiers);
    virtual bool mouseMoved(graphics::Point point, std::uint32_t buttons);
    virtual bool mouseButton(graphics::Point point, std::uint32_t button);
    virtual bool mouseEntered(graphics::Point point, std::uint32_t buttons);
    virtual bool mouseLeft();
    // The default takes no wheel turns (false).
    virtual bool mouseWheel(float delta, std::uint32_t buttons);
    // worldTransform from localTransform, the frame's corner and the parent's world transform.
    virtual bool updateTransform();

    // Brings bounds, transform and the child window in line with a changed frame.
    void applyFrame();
    // Any thread: asks for the whole child window to be painted again. False without a window.
    bool invalidate();

    // The view whose child window that is; null when none is (a window already destroyed, or
    // not a view's). Any thread.
    static View* of(platform::NativeWindow* window);

    // The window (null while in none), the parent view, the drawing context, the bounds (own
    // coordinates) and the frame (the window's).
    Window* getWindow() const noexcept { return window.load(std::memory_order_acquire); }
    View* getParent() const noexcept { return parent; }
    Context& getContext() noexcept { return context; }
    const graphics::Rect& getBounds() const noexcept { return bounds; }
    const graphics::Rect& getFrame() const noexcept { return frame; }
    // Changes the frame; applyFrame() makes it take effect.
    void setFrame(const graphics::Rect& rect) noexcept { frame = rect; }
    // The Anchor bits the window re-anchors the view by when its size changes.
    std::uint32_t getAutoresizeMask() const noexcept { return autoresizeMask; }
    void setAutoresizeMask(std::uint32_t mask) noexcept { autoresizeMask = mask; }
    // The name getName() answers.
    void setName(const char* text) { name = text; }
    // From bounds coordinates to frame-relative ones; applyFrame() makes a new one take effect.
    const graphics::Transform<float>& getLocalTransform() const noexcept { return localTransform; }
    void setLocalTransform(const graphics::Transform<float>& transform) noexcept {
        localTransform = transform;
    }
    // From bounds coordinates to the window's client area, as updateTransform() computed it last.
    const graphics::Transform<float>& getWorldTransform() const noexcept { return worldTransform; }
    // The child window; any thread may read it (a redraw ticker asks for repaints through it).
    platform::NativeWindow* getHandle() const noexcept {
        return handle.load(std::memory_order_acquire);
    }
    // What the view draws into: its child window (null while it has none).
    platform::NativeWindow* getDrawable() const noexcept { return getHandle(); }
    // Whether the pointer is inside the child window.
    bool isMouseInside() const noexcept { return mouseInside; }

    // The pointer's shape over the view; a view given none shows its window's. Any thread:
    // while the view has its child window, the window system shows a new shape at once.
    void setCursor(platform::PointerShape shape);
    platform::PointerShape getCursor() const noexcept {
        return cursor.load(std::memory_order_acquire);
    }
    // Shows `shape` over the view for now, leaving getCursor() as it is (an OpenGL view's
    // interface shows the shape of the interface view under the pointer this way). Any thread;
    // false while the view has no child window.
    bool showCursor(platform::PointerShape shape);

protected:
    // What the child window reports, turned into the view's hooks. A view subclass that
    // handles some of it differently gives attachWith() a sink derived from this one.
    class QUORIN_EXPORT Events : public platform::WindowEvents {
    public:
        // The sink of `owner`'s child window.
        explicit Events(View& owner) noexcept : view(owner) {}
        // The child window's events, each turned into the view's hook for it.
        void created(platform::NativeWindow* native) override;
        void destroyed() override;
        void moved(int x, int y) override;
        void resized(int width, int height) override;
        void exposed(const platform::WindowRect& area) override;
        void closeRequested() override;
        void activated(bool active) override;
        void focusChanged(bool focused) override;
        bool key(const platform::KeyEvent& event) override;
        bool text(std::uint32_t codePoint, std::uint32_t modifiers) override;
        bool pointerMoved(const platform::PointerEvent& event) override;
        bool pointerButton(const platform::PointerEvent& event, platform::Button button,
                           bool down) override;
        bool wheel(const platform::PointerEvent& event, float delta) override;
        void pointerEntered(const platform::PointerEvent& event) override;
        void pointerLeft() override;

    protected:
        // The pointer's entry and leave as the view tracks them: entered() answers whether
        // this is a new entry (the first event inside), left() whether the pointer was inside.
        bool entered();
        bool left();

        // The view the events are for.
        View& view;

    private:
        platform::NativeWindow* native = nullptr;
    };

    // A key or character the window hands this view while it has the keyboard focus. The
    // view's own hook by default; a view with a layer of its own over it (an OpenGL view's
    // delegate) offers it to that layer first and keeps its own hook for what the layer leaves.
    virtual bool offerKey(int key, bool down);
    virtual bool offerText(int character, std::uint32_t modifiers);

    // Creates the child window as attach() does, reporting to `sink`, which must live as long
    // as the view.
    bool attachWith(Events& sink);

    // The native size of the view: its bounds' size mapped through `transform`, truncated.
    void pixelSize(const graphics::Transform<float>& transform, int& width, int& height) const;

private:
    friend class Window;

    // Read by other threads (invalidate), so atomic.
    std::atomic<Window*> window{nullptr};
    View* parent = nullptr;
    Context context;
    graphics::Rect bounds;
    graphics::Rect frame;
    std::uint32_t autoresizeMask = 0;
    types::String name;
    graphics::Transform<float> localTransform;
    graphics::Transform<float> worldTransform;
    std::atomic<platform::NativeWindow*> handle{nullptr};
    bool mouseInside = false;
    std::atomic<platform::PointerShape> cursor{platform::PointerShape::Arrow};
    std::atomic<bool> cursorSet{false};
    Events events{*this};
};

// Shows `shape` over the native window, from any thread (the window's owner does it). False
// for a window that is gone.
QUORIN_EXPORT bool showCursorOn(platform::NativeWindow* window, platform::PointerShape shape);

} // namespace quorin::gui
