#pragma once

#include "quorin/Export.h"
#include "quorin/application/Handler.h"
#include "quorin/container/Chainable.h"
#include "quorin/graphics/Point.h"
#include "quorin/graphics/Rect.h"
#include "quorin/graphics/Transform.h"
#include "quorin/gui/Size.h"
#include "quorin/gui/View.h"
#include "quorin/types/String.h"

#include <cstdint>

namespace quorin::gui3d {

class Context;
class Root;

// A rectangle of the flat interface an interface root draws over an OpenGL scene, with a
// coordinate space of its own. It has no native window: the root hit-tests it, calls its hooks
// with points in its own coordinates and draws it with its world transform loaded. As a
// handler of the root it gets its messages when the root delivers them, once a frame.
class QUORIN_EXPORT View : public application::Handler, public container::Chainable<View> {
    QUORIN_CLASS_PATH(Handler, "View")

public:
    // The anchor bits of autoresizeMask (as child views of a window have them).
    static constexpr std::uint32_t AnchorLeft = gui::View::AnchorLeft;
    static constexpr std::uint32_t AnchorRight = gui::View::AnchorRight;
    static constexpr std::uint32_t AnchorTop = gui::View::AnchorTop;
    static constexpr std::uint32_t AnchorBottom = gui::View::AnchorBottom;

    // A view over `frame` in its parent's coordinates.
    explicit View(const graphics::Rect& frame);
    // Leaves its root first, if it still belongs to one.
    ~View() override;

    types::String getName() const override;

    // Hooks: added to a root, taken off it, made active, made inactive. The framework calls
    // only the first two; setEnabled() calls neither of the others.
    virtual bool attached();
    virtual bool detached();
    virtual bool activate();
    virtual bool deactivate();
    // Draws in bounds coordinates through getContext(); the default draws nothing.
    virtual bool draw();
    // Called by applyFrame() with the new frame size; the default does nothing.
    virtual bool resized(gui::Size size);
    // The frame's width and height.
    virtual gui::Size getSize();
    // The view lost the keyboard focus; the default does nothing.
    virtual bool focusLost();
    // Input hooks answer true when they took the input; the defaults take none.
    virtual bool keyDown(int key);
    virtual bool keyUp(int key);
    virtual bool keyChar(int character, std::uint32_t modifiers);
    virtual bool mouseMoved(graphics::Point point, std::uint32_t buttons);
    virtual bool mouseButton(graphics::Point point, std::uint32_t button);
    virtual bool mouseEntered(graphics::Point point, std::uint32_t buttons);
    virtual bool mouseLeft();
    // worldTransform from localTransform, the frame's corner and the parent's world transform.
    virtual bool updateTransform();
    // Whether the view takes the root's keyboard focus when pressed, and when Tab and
    // Shift+Tab move the focus; the default does not.
    virtual bool acceptsFocus();

    // Brings bounds and the world transform in line with a changed frame, then resized(), and
    // asks for a repaint.
    void applyFrame();
    // Asks the root's window for a repaint (the next frame shows a change of this view);
    // false while the view belongs to no root.
    bool invalidate();

    // The root (null while in none) and the parent view.
    Root* getRoot() const noexcept { return root; }
    View* getParent() const noexcept { return parent; }
    // The root's drawing context while the view belongs to a root; null otherwise.
    Context* getContext() const noexcept { return context; }
    // The view's own coordinate space, and its place in the root's coordinates.
    const graphics::Rect& getBounds() const noexcept { return bounds; }
    const graphics::Rect& getFrame() const noexcept { return frame; }
    // Changes the frame; applyFrame() makes it take effect.
    void setFrame(const graphics::Rect& rect) noexcept { frame = rect; }
    // From bounds coordinates to frame-relative ones; updateTransform() or applyFrame() makes a
    // new one take effect.
    const graphics::Transform<float>& getLocalTransform() const noexcept { return localTransform; }
    void setLocalTransform(const graphics::Transform<float>& transform) noexcept {
        localTransform = transform;
    }
    // From bounds coordinates to the root's, as updateTransform() computed it last.
    const graphics::Transform<float>& getWorldTransform() const noexcept { return worldTransform; }
    // The Anchor bits the root re-anchors the view by when the window's size changes.
    std::uint32_t getAutoresizeMask() const noexcept { return autoresizeMask; }
    void setAutoresizeMask(std::uint32_t mask) noexcept { autoresizeMask = mask; }
    // A disabled view is still drawn but takes no part in hit testing; disabling the view with
    // the root's keyboard focus takes the focus from it.
    bool isEnabled() const noexcept { return enabled; }
    void setEnabled(bool value);
    // The name getName() answers.
    void setName(const char* text) { name = text; }
    // The pointer's shape while the view is the one under it; a view given none shows the
    // OpenGL view's. The root's thread.
    void setCursor(platform::PointerShape shape);
    bool hasCursor() const noexcept { return cursorSet; }
    platform::PointerShape getCursor() const noexcept { return cursor; }

private:
    friend class Root;

    Root* root = nullptr;
    View* parent = nullptr;
    Context* context = nullptr;
    types::String name;
    graphics::Rect bounds;
    graphics::Rect frame;
    graphics::Transform<float> localTransform;
    graphics::Transform<float> worldTransform;
    std::uint32_t autoresizeMask = 0;
    bool enabled = true;
    bool cursorSet = false;
    platform::PointerShape cursor = platform::PointerShape::Arrow;
};

} // namespace quorin::gui3d
