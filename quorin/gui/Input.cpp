/*
 * Turns one native key or pointer message into calls on an InputHooks and tells the window
 * procedure what the message was and whether a hook took it. Key and character hooks run inside a
 * scope that parks the message's modifiers in thread-local state, where modifierBits() finds them
 * while the hook runs. Pointer messages are unpacked by pointOf and mouseState instead. The caller
 * owns the flag that says whether the pointer is inside; decode sets it on the first move and
 * clears it on the leave message.
 */
#include "quorin/gui/Input.h"

#include "quorin/gui/InputHooks.h"
#include "quorin/platform/Display.h"
#include "quorin/platform/VirtualKey.h"
#include "quorin/platform/WindowMessage.h"

namespace quorin::gui {

namespace msg = platform::message;
using platform::display;

namespace {

// The modifiers of the key message whose hook runs on this thread; a hook that asks for the
// modifiers gets those of its key event, not whatever the keyboard shows by then.
thread_local bool inKeyHook = false;
thread_local std::uint32_t keyHookModifiers = 0;

// Saves the outer values and puts them back, so key messages can nest. If a hook running with 0x01
// causes another key message with 0x04 to be decoded, the outer hook reads 0x01 again once the
// inner one returns. The destructor also restores them when a hook throws.
class KeyHookScope {
public:
    explicit KeyHookScope(std::uint32_t modifiers)
        : wasInside(inKeyHook), previous(keyHookModifiers) {
        inKeyHook = true;
        keyHookModifiers = modifiers;
    }
    ~KeyHookScope() {
        inKeyHook = wasInside;
        keyHookModifiers = previous;
    }
    // A copy would restore the saved values a second time, at the wrong moment.
    KeyHookScope(const KeyHookScope&) = delete;
    KeyHookScope& operator=(const KeyHookScope&) = delete;

private:
    bool wasInside;
    std::uint32_t previous;
};

std::uint32_t heldModifiers() {
    namespace key = platform::key;
    // A key counts as held when its state is negative, so only the sign bit matters.
    auto held = [](int virtualKey) { return display().keyState(virtualKey) < 0; };
    std::uint32_t bits = 0;
    if (held(key::LeftShift))
        bits |= Input::KeyLeftShift;
    if (held(key::RightShift))
        bits |= Input::KeyRightShift;
    if (held(key::LeftControl))
        bits |= Input::KeyLeftControl;
    if (held(key::RightControl))
        bits |= Input::KeyRightControl;
    if (held(key::LeftAlt))
        bits |= Input::KeyLeftAlt;
    if (held(key::RightAlt))
        bits |= Input::KeyRightAlt;
    if (held(key::LeftSystem))
        bits |= Input::KeyLeftSystem;
    if (held(key::RightSystem))
        bits |= Input::KeyRightSystem;
    // This key has no bit of its own: it sets both system bits, 0xC0, and so reads the same as
    // both system keys held.
    if (held(key::Application))
        bits |= Input::KeyLeftSystem | Input::KeyRightSystem;
    return bits;
}

Input::Result ran(bool taken) {
    return {Input::Kind::Key, taken};
}

} // namespace

// With the left button and shift held the result is 0x01000 | 0x20000 | 0x40000 | 0x00003 =
// 0x61003: left down, middle and right up, shift.
std::uint32_t Input::mouseState(std::uintptr_t keys) {
    std::uint32_t bits = 0;
    bits |= (keys & msg::MouseLeft) != 0 ? MouseLeftDown : MouseLeftUp;
    bits |= (keys & msg::MouseMiddle) != 0 ? MouseMiddleDown : MouseMiddleUp;
    bits |= (keys & msg::MouseRight) != 0 ? MouseRightDown : MouseRightUp;
    if ((keys & msg::MouseShift) != 0) {
        bits |= MouseShift;
    }
    if ((keys & msg::MouseControl) != 0) {
        bits |= MouseControl;
    }
    return bits;
}

std::uint32_t Input::modifierBits(std::intptr_t lParam) {
    // The flag is needed because a modifier field of zero could mean either that no modifier was
    // held or that none was carried.
    if ((lParam & msg::KeyModifiersCarried) == 0) {
        return heldModifiers();
    }
    // The message's bits are these hooks' bits, one for one.
    return static_cast<std::uint32_t>((lParam >> msg::KeyModifierShift) & 0xFF);
}

std::uint32_t Input::modifierBits() {
    return inKeyHook ? keyHookModifiers : heldModifiers();
}

graphics::Point Input::pointOf(std::intptr_t lParam) {
    return {static_cast<float>(msg::lowWord(lParam)), static_cast<float>(msg::highWord(lParam))};
}

Input::Result Input::decode(InputHooks& hooks, platform::NativeWindow* window, std::uint32_t code,
                            std::uintptr_t wParam, std::intptr_t lParam, bool* mouseInside) {
    switch (code) {
    case msg::KeyDown: {
        // Leaves before any hook runs, so a key held down gives one keyDown. Char has no such
        // test, so repeated characters do reach keyChar.
        if ((lParam & msg::KeyWasDown) != 0) {
            return {Kind::Repeat, false};
        }
        KeyHookScope scope(modifierBits(lParam));
        return ran(hooks.keyDown(static_cast<int>(wParam)));
    }
    case msg::KeyUp: {
        KeyHookScope scope(modifierBits(lParam));
        return ran(hooks.keyUp(static_cast<int>(wParam)));
    }
    case msg::Char: {
        // Read once, so that the argument and what modifierBits() answers inside the hook agree.
        std::uint32_t modifiers = modifierBits(lParam);
        KeyHookScope scope(modifiers);
        return ran(hooks.keyChar(static_cast<int>(wParam), modifiers));
    }
    case msg::MouseMove: {
        graphics::Point point = pointOf(lParam);
        std::uint32_t buttons = mouseState(wParam);
        // The flag is set before the hook runs, so a move decoded from within mouseEntered does
        // not count as a second entry. The entering move is then also delivered as mouseMoved.
        if (mouseInside != nullptr && !*mouseInside) {
            *mouseInside = true;
            hooks.mouseEntered(point, buttons);
            display().trackMouseLeave(window);
        }
        return ran(hooks.mouseMoved(point, buttons));
    }
    case msg::LeftButtonDown:
        return ran(hooks.mouseButton(pointOf(lParam), MouseLeftDown));
    case msg::LeftButtonUp:
        return ran(hooks.mouseButton(pointOf(lParam), MouseLeftUp));
    case msg::RightButtonDown:
        return ran(hooks.mouseButton(pointOf(lParam), MouseRightDown));
    case msg::RightButtonUp:
        return ran(hooks.mouseButton(pointOf(lParam), MouseRightUp));
    case msg::MiddleButtonDown:
        return ran(hooks.mouseButton(pointOf(lParam), MouseMiddleDown));
    case msg::MiddleButtonUp:
        return ran(hooks.mouseButton(pointOf(lParam), MouseMiddleUp));
    case msg::MouseWheel: {
        // The wheel packs two values in wParam: the delta in the high word, passed on unscaled,
        // and the key state in the low word, hence the mask.
        float delta = static_cast<float>(msg::highWord(static_cast<std::intptr_t>(wParam)));
        return {Kind::Wheel, hooks.mouseWheel(delta, mouseState(wParam & 0xFFFF))};
    }
    case msg::MouseLeave:
        // With no flag to clear, the message is reported as NotInput and the procedure passes it
        // on.
        if (mouseInside == nullptr) {
            return {};
        }
        *mouseInside = false;
        hooks.mouseLeft();
        return {Kind::Leave, true};
    default:
        return {};
    }
}

} // namespace quorin::gui
