#pragma once

#include "quorin/Export.h"
#include "quorin/graphics/Point.h"

#include <cstdint>

namespace quorin::gui {

// What the input decoder calls for a window's key and pointer messages. Each window procedure
// (a top-level window's, a view's, an interface root's) passes an adapter onto its own hooks:
// a window sends keys to its focus view, a root to its focus view, a view takes them itself.
// The bits are those of Input.
class QUORIN_EXPORT InputHooks {
public:
    // The hooks of Window and View, with their meaning there; each answers whether it took the
    // input.
    virtual bool keyDown(int key) = 0;
    virtual bool keyUp(int key) = 0;
    virtual bool keyChar(int character, std::uint32_t modifiers) = 0;
    virtual bool mouseMoved(graphics::Point point, std::uint32_t buttons) = 0;
    virtual bool mouseButton(graphics::Point point, std::uint32_t button) = 0;
    virtual bool mouseWheel(float delta, std::uint32_t buttons) = 0;
    // Only for procedures that track the pointer's entry (see Input::decode).
    virtual bool mouseEntered(graphics::Point, std::uint32_t) { return true; }
    virtual bool mouseLeft() { return true; }

protected:
    ~InputHooks() = default;
};

} // namespace quorin::gui
