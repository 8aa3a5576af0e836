#pragma once

#include "quorin/Export.h"
#include "quorin/graphics/Point.h"

#include <cstdint>

namespace quorin::platform {
struct NativeWindow;
}

namespace quorin::gui {

class InputHooks;

// The one decoder of the key and pointer messages of native windows, with the bits the input
// hooks get. Every window procedure hands its input messages to decode() and turns the result
// into its own answer.
class QUORIN_EXPORT Input {
public:
    // Button bits of the mouse hooks. For moves and the wheel each button has exactly one of
    // its two bits set, plus shift and control when held; a button hook gets one transition.
    static constexpr std::uint32_t MouseShift = 0x00003;
    static constexpr std::uint32_t MouseControl = 0x0000C;
    static constexpr std::uint32_t MouseLeftDown = 0x01000;
    static constexpr std::uint32_t MouseMiddleDown = 0x02000;
    static constexpr std::uint32_t MouseRightDown = 0x04000;
    static constexpr std::uint32_t MouseLeftUp = 0x10000;
    static constexpr std::uint32_t MouseMiddleUp = 0x20000;
    static constexpr std::uint32_t MouseRightUp = 0x40000;

    // Modifier bits of keyChar (and of modifierBits() inside the key hooks).
    static constexpr std::uint32_t KeyLeftShift = 0x01;
    static constexpr std::uint32_t KeyRightShift = 0x02;
    static constexpr std::uint32_t KeyLeftControl = 0x04;
    static constexpr std::uint32_t KeyRightControl = 0x08;
    static constexpr std::uint32_t KeyLeftAlt = 0x10;
    static constexpr std::uint32_t KeyRightAlt = 0x20;
    static constexpr std::uint32_t KeyLeftSystem = 0x40;
    static constexpr std::uint32_t KeyRightSystem = 0x80;

    // What a message was, so that each procedure can give its own answer.
    enum class Kind {
        NotInput, // not an input message (or not one this procedure decodes): pass it on
        Key,      // a key, character, pointer move or button: a hook ran and answered `taken`
        Repeat,   // an auto-repeated key-down: no hook ran
        Wheel,    // the wheel: mouseWheel answered `taken`
        Leave,    // the pointer left: mouseLeft ran
    };
    // What decode made of a message: its kind, and whether the hook that ran took it.
    struct Result {
        // What the message was.
        Kind kind = Kind::NotInput;
        // Whether the hook that ran took it.
        bool taken = false;
    };

    // Decodes one message for `hooks`. With `mouseInside` the procedure tracks the pointer's
    // entry: the first move calls mouseEntered and asks `window` for a leave notification, and
    // the leave message calls mouseLeft; without it the leave message is not decoded.
    static Result decode(InputHooks& hooks, platform::NativeWindow* window, std::uint32_t code,
                         std::uintptr_t wParam, std::intptr_t lParam, bool* mouseInside);

    // The button bits of a pointer message's key-state word.
    static std::uint32_t mouseState(std::uintptr_t keys);
    // The modifier bits a key or character message carries (those of its key event), or,
    // from a backend that carries none, those of the key state.
    static std::uint32_t modifierBits(std::intptr_t lParam);
    // Inside a key hook: the modifier bits of the key message being delivered. Elsewhere: the
    // keys held down as the thread's messages have shown them so far.
    static std::uint32_t modifierBits();
    // The client point of a pointer message.
    static graphics::Point pointOf(std::intptr_t lParam);
};

} // namespace quorin::gui
