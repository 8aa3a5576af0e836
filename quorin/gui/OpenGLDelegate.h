#pragma once

#include "quorin/Export.h"
#include "quorin/graphics/Point.h"
#include "quorin/gui/Size.h"

#include <cstdint>

namespace quorin::gui {

// What an OpenGL view hands on to the layer drawn over its scene (an interface root): its size
// always, and, while the delegate takes input, its keys, text and pointer instead of calling
// its own hooks. The bits are those of Window's hooks; points are in the view's client
// coordinates. Everything is called on the window's thread.
class QUORIN_EXPORT OpenGLDelegate {
public:
    // The view's child window took a new client size.
    virtual void handleResized(Size size) = 0;
    // Whether the delegate takes the view's input now; while not, the view's own hooks get it.
    virtual bool takesInput() const = 0;
    // The view's input, each answering whether it was taken. A key or text the delegate does
    // not take goes on to the view's own hook.
    virtual bool handleKeyDown(int key) = 0;
    virtual bool handleKeyUp(int key) = 0;
    virtual bool handleKeyChar(int character, std::uint32_t modifiers) = 0;
    virtual bool handleMouseMoved(graphics::Point point, std::uint32_t buttons) = 0;
    virtual bool handleMouseButton(graphics::Point point, std::uint32_t button) = 0;
    virtual bool handleMouseWheel(float delta, std::uint32_t buttons) = 0;
    virtual void handleMouseEntered(graphics::Point point, std::uint32_t buttons) = 0;
    virtual void handleMouseLeft() = 0;

protected:
    ~OpenGLDelegate() = default;
};

} // namespace quorin::gui
