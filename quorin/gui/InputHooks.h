#pragma once

#include "quorin/graphics/Point.h"

#include <cstdint>

namespace quorin::gui {

// What the input decoder calls for a window's key and pointer messages. Each window procedure
// (a top-level window's, a view's, an interface root's) passes an adapter onto its own hooks:
// a window sends keys to its focus view, a root to its focus view, a view takes them itself.
// The bits are those of Input.
class InputHooks {
public:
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

// The usual adapter: keys to the focus object when there is one, else to the owner; the pointer
// always to the owner (entry and leave only if the owner has those hooks).
template <class Focus, class Owner>
class ForwardingHooks final : public InputHooks {
public:
    ForwardingHooks(Focus* focus, Owner* owner) : focus(focus), owner(owner) {}
    bool keyDown(int key) override { return focus ? focus->keyDown(key) : owner->keyDown(key); }
    bool keyUp(int key) override { return focus ? focus->keyUp(key) : owner->keyUp(key); }
    bool keyChar(int character, std::uint32_t modifiers) override {
        return focus ? focus->keyChar(character, modifiers) : owner->keyChar(character, modifiers);
    }
    bool mouseMoved(graphics::Point point, std::uint32_t buttons) override {
        return owner->mouseMoved(point, buttons);
    }
    bool mouseButton(graphics::Point point, std::uint32_t button) override {
        return owner->mouseButton(point, button);
    }
    bool mouseWheel(float delta, std::uint32_t buttons) override {
        return owner->mouseWheel(delta, buttons);
    }
    bool mouseEntered(graphics::Point point, std::uint32_t buttons) override {
        if constexpr (requires { owner->mouseEntered(point, buttons); }) {
            return owner->mouseEntered(point, buttons);
        }
        return true;
    }
    bool mouseLeft() override {
        if constexpr (requires { owner->mouseLeft(); }) {
            return owner->mouseLeft();
        }
        return true;
    }

private:
    Focus* focus;
    Owner* owner;
};

} // namespace quorin::gui
