#pragma once

#include <cstdint>
#include <string_view>

// The framework's key codes of an XKB keyboard, for the backends that read one (X11 through
// Xlib's XKB, Wayland through xkbcommon): both name keys by XKB key names and symbols by the
// same keysym numbers, so one table serves them.

namespace quorin::platform::keys {

// A key's framework code, and for a modifier key the left or right variant of it.
struct KeyEntry {
    // The framework's key code (VirtualKey.h).
    int key = 0;
    // The left or right variant of a modifier key's code; 0 for other keys.
    int sideKey = 0;
};

// The keyboard as the table reads it, for one layout (XKB group): a key's symbol on a shift
// level (0: none) and its XKB name ("AC10"; empty when it has none), for key codes `first` to
// `last` within 0 to 255.
struct KeyboardReader {
    // The lowest key code the keyboard has.
    int first = 8;
    // The highest key code the keyboard has.
    int last = 255;
    // What `symbol` and `name` are called with.
    void* context = nullptr;
    // The keysym of the key on a shift level, 0 for none.
    std::uint32_t (*symbol)(void* context, int code, int level) = nullptr;
    // The key's XKB name, empty for none.
    std::string_view (*name)(void* context, int code) = nullptr;
};

// Fills the 256 entries of one layout's table: fixed keys, then letters and digits by what they
// type, then the named punctuation, then the rest by where they sit on a US keyboard, then
// spare codes; no two keys share a layout-dependent code.
void buildTable(const KeyboardReader& keyboard, KeyEntry table[256]);

// The keypad's digit and decimal keys as the event's state makes them type (Num Lock on):
// Numpad0...Numpad9 and Decimal; 0 for any other symbol.
int keypadKeyOf(std::uint32_t symbol);

// The modifier bit a modifier key's entry stands for (0x100 for the application key), 0 for
// other keys.
std::uint32_t modifierKeyBit(int sideKey, int virtualKey);

} // namespace quorin::platform::keys
