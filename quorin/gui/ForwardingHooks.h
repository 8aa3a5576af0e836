#pragma once

#include "quorin/graphics/Point.h"
#include "quorin/gui/InputHooks.h"

#include <cstdint>

namespace quorin::gui {

// The usual adapter: keys to the focus object when there is one, else to the owner; the pointer
// always to the owner (entry and leave only if the owner has those hooks).
template <class Focus, class Owner>
class ForwardingHooks final : public InputHooks {
public:
    // Forwards to `focus` (may be null) and `owner`, which must outlive the adapter.
    ForwardingHooks(Focus* focus, Owner* owner) : focus(focus), owner(owner) {}
    // The hooks of InputHooks, forwarded as the class comment says.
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
