/*
 * Builds, for one keyboard layout, the table from XKB key codes to the framework's key codes, and
 * translates keypad symbols and modifier entries for single events. buildTable runs its passes
 * from the most certain source of a code to the least: fixed symbols, typed letters and digits,
 * typed punctuation, US position, spare codes. A key settled by one pass is skipped by the next,
 * so the order of the passes decides which key wins a contested code. The helpers answer 0 for "no
 * code from here", which sends the key on to the next pass.
 */
#include "quorin/platform/KeyTable.h"

#include "quorin/platform/VirtualKey.h"
#include "quorin/platform/WindowEvents.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <bitset>
#include <cstring>

namespace quorin::platform::keys {

namespace {

// Keys whose code does not depend on the layout, by their symbol on the key's first level.
KeyEntry fixedKeyOf(std::uint32_t symbol) {
    // The F keysyms are consecutive, so the distance from F1 carries over: F5 is 4 past F1 and
    // becomes key::F1 + 4.
    if (symbol >= XKB_KEY_F1 && symbol <= XKB_KEY_F24) {
        return {static_cast<int>(key::F1 + (symbol - XKB_KEY_F1))};
    }
    switch (symbol) {
    case XKB_KEY_BackSpace:
        return {key::Back};
    case XKB_KEY_Tab:
    case XKB_KEY_ISO_Left_Tab:
        return {key::Tab};
    case XKB_KEY_Clear:
        return {key::Clear};
    case XKB_KEY_Return:
        return {key::Return};
    // Shares Return with the main Enter key; fixed codes are not recorded as used, so such doubles
    // are allowed.
    case XKB_KEY_KP_Enter:
        return {key::Return};
    case XKB_KEY_Escape:
        return {key::Escape};
    case XKB_KEY_space:
        return {key::Space};
    case XKB_KEY_Prior:
        return {key::PageUp};
    case XKB_KEY_Next:
        return {key::PageDown};
    case XKB_KEY_End:
        return {key::End};
    case XKB_KEY_Home:
        return {key::Home};
    case XKB_KEY_Left:
        return {key::Left};
    case XKB_KEY_Up:
        return {key::Up};
    case XKB_KEY_Right:
        return {key::Right};
    case XKB_KEY_Down:
        return {key::Down};
    case XKB_KEY_Insert:
        return {key::Insert};
    case XKB_KEY_Delete:
        return {key::Delete};
    // The keypad without Num Lock: the same codes (the scan code tells them apart).
    case XKB_KEY_KP_Prior:
        return {key::PageUp};
    case XKB_KEY_KP_Next:
        return {key::PageDown};
    case XKB_KEY_KP_End:
        return {key::End};
    case XKB_KEY_KP_Home:
        return {key::Home};
    case XKB_KEY_KP_Left:
        return {key::Left};
    case XKB_KEY_KP_Up:
        return {key::Up};
    case XKB_KEY_KP_Right:
        return {key::Right};
    case XKB_KEY_KP_Down:
        return {key::Down};
    case XKB_KEY_KP_Insert:
        return {key::Insert};
    case XKB_KEY_KP_Delete:
        return {key::Delete};
    // The middle keypad key (5) without Num Lock.
    case XKB_KEY_KP_Begin:
        return {key::Clear};
    case XKB_KEY_Print:
        return {key::Print};
    case XKB_KEY_Pause:
        return {key::Pause};
    case XKB_KEY_Caps_Lock:
        return {key::CapsLock};
    case XKB_KEY_Num_Lock:
        return {key::NumLock};
    case XKB_KEY_Scroll_Lock:
        return {key::ScrollLock};
    // Modifiers fill both fields: the general code in key and the left or right one in sideKey,
    // which modifierKeyBit looks at first.
    case XKB_KEY_Shift_L:
        return {key::Shift, key::LeftShift};
    case XKB_KEY_Shift_R:
        return {key::Shift, key::RightShift};
    case XKB_KEY_Control_L:
        return {key::Control, key::LeftControl};
    case XKB_KEY_Control_R:
        return {key::Control, key::RightControl};
    case XKB_KEY_Alt_L:
    case XKB_KEY_Meta_L:
        return {key::Alt, key::LeftAlt};
    case XKB_KEY_Alt_R:
    case XKB_KEY_Meta_R:
    // AltGr arrives as one of these symbols on many layouts and counts as the right Alt.
    case XKB_KEY_ISO_Level3_Shift:
    case XKB_KEY_Mode_switch:
        return {key::Alt, key::RightAlt};
    // The system keys have no general code, so the sided code goes into key itself and sideKey
    // stays 0.
    case XKB_KEY_Super_L:
        return {key::LeftSystem};
    case XKB_KEY_Super_R:
        return {key::RightSystem};
    case XKB_KEY_Menu:
        return {key::Application};
    case XKB_KEY_KP_Multiply:
        return {key::Multiply};
    case XKB_KEY_KP_Add:
        return {key::Add};
    case XKB_KEY_KP_Separator:
        return {key::Separator};
    case XKB_KEY_KP_Subtract:
        return {key::Subtract};
    case XKB_KEY_KP_Decimal:
        return {key::Decimal};
    case XKB_KEY_KP_Divide:
        return {key::Divide};
    case XKB_KEY_XF86Back:
        return {key::BrowserBack};
    case XKB_KEY_XF86Forward:
        return {key::BrowserForward};
    case XKB_KEY_XF86Refresh:
        return {key::BrowserRefresh};
    case XKB_KEY_XF86Stop:
        return {key::BrowserStop};
    case XKB_KEY_XF86Search:
        return {key::BrowserSearch};
    case XKB_KEY_XF86Favorites:
        return {key::BrowserFavorites};
    case XKB_KEY_XF86HomePage:
        return {key::BrowserHome};
    case XKB_KEY_XF86AudioMute:
        return {key::VolumeMute};
    case XKB_KEY_XF86AudioLowerVolume:
        return {key::VolumeDown};
    case XKB_KEY_XF86AudioRaiseVolume:
        return {key::VolumeUp};
    case XKB_KEY_XF86AudioNext:
        return {key::MediaNext};
    case XKB_KEY_XF86AudioPrev:
        return {key::MediaPrevious};
    case XKB_KEY_XF86AudioStop:
        return {key::MediaStop};
    case XKB_KEY_XF86AudioPlay:
    case XKB_KEY_XF86AudioPause:
        return {key::MediaPlayPause};
    case XKB_KEY_XF86Mail:
        return {key::LaunchMail};
    default:
        // Key 0 leaves the entry open for the later passes of buildTable.
        return {};
    }
}

// Answers the upper-case ASCII character as the key code, whichever case the symbol has: XKB_KEY_q
// is 16 past XKB_KEY_a, and 'A' + 16 is 'Q'. Keypad digits have keysyms of their own and give 0
// here.
int letterOrDigitOf(std::uint32_t symbol) {
    if (symbol >= XKB_KEY_a && symbol <= XKB_KEY_z) {
        return static_cast<int>('A' + (symbol - XKB_KEY_a));
    }
    if (symbol >= XKB_KEY_A && symbol <= XKB_KEY_Z) {
        return static_cast<int>('A' + (symbol - XKB_KEY_A));
    }
    if (symbol >= XKB_KEY_0 && symbol <= XKB_KEY_9) {
        return static_cast<int>('0' + (symbol - XKB_KEY_0));
    }
    return 0;
}

// The four punctuation codes that name the character the key types, on any layout.
int namedPunctuationOf(std::uint32_t symbol) {
    switch (symbol) {
    case XKB_KEY_plus:
        return key::OemPlus;
    case XKB_KEY_comma:
        return key::OemComma;
    case XKB_KEY_minus:
        return key::OemMinus;
    case XKB_KEY_period:
        return key::OemPeriod;
    default:
        return 0;
    }
}

// The code of the key at that place of a US keyboard, by the key's XKB name.
int positionalKeyOf(std::string_view name) {
    struct Place {
        const char* name;
        int key;
    };
    static const Place places[] = {
        {"TLDE", key::Oem3},     {"AE11", key::OemMinus},  {"AE12", key::OemPlus},
        {"AD11", key::Oem4},     {"AD12", key::Oem6},      {"AC10", key::Oem1},
        {"AC11", key::Oem7},     {"BKSL", key::Oem5},      {"AC12", key::Oem5},
        {"AB08", key::OemComma}, {"AB09", key::OemPeriod}, {"AB10", key::Oem2},
        {"LSGT", key::Oem102},
    };
    // These names lie outside the letter and digit strings below: AC10, for one, would be column 9
    // of a row with only columns 0 to 8.
    for (const Place& place : places) {
        if (name == place.name) {
            return place.key;
        }
    }
    // The letter and digit rows.
    static const char* const rows[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    static const char rowNames[] = {'E', 'D', 'C', 'B'};
    // Only names of the form A, row letter, two digits go on; the size is tested first so that the
    // indexing stays within a short or empty name.
    if (name.size() == 4 && name[0] == 'A' && name[2] >= '0' && name[2] <= '9' && name[3] >= '0' &&
        name[3] <= '9') {
        for (int row = 0; row < 4; ++row) {
            if (name[1] != rowNames[row]) {
                continue;
            }
            // XKB counts columns from 01, the strings from 0: AD01 gives 0 and 'Q', AE10 gives 9
            // and '0'. A name ending in 00 gives -1 and is refused by the next test.
            int column = (name[2] - '0') * 10 + (name[3] - '0') - 1;
            if (column >= 0 && column < static_cast<int>(std::strlen(rows[row]))) {
                return rows[row][column];
            }
        }
    }
    return 0;
}

// A symbol that types something: a character or a dead key, not a function, modifier or
// vendor key (Compose, group switches and the like).
bool isCharacter(std::uint32_t symbol) {
    // The last range holds Unicode keysyms, 0x01000000 plus the code point: U+20AC is 0x010020AC.
    // The gaps between the ranges shut out group switches below the dead keys and function,
    // modifier and keypad keys above them.
    return (symbol > XKB_KEY_NoSymbol && symbol < 0xFE00) ||
           (symbol >= XKB_KEY_dead_grave && symbol <= 0xFE8F) ||
           (symbol >= 0x01000100 && symbol <= 0x0110FFFF);
}

// Codes handed to punctuation keys that got none by meaning or by place, in this order.
constexpr int spareCodes[] = {
    key::Oem1, key::Oem2,    key::Oem3,     key::Oem4,     key::Oem5,      key::Oem6,  key::Oem7,
    key::Oem8, key::OemPlus, key::OemComma, key::OemMinus, key::OemPeriod, key::Oem102};

} // namespace

void buildTable(const KeyboardReader& keyboard, KeyEntry table[256]) {
    // Clears the whole table, not just the keyboard's range, so nothing of an earlier layout
    // survives; codes outside first to last keep key 0 rather than key::Unmapped.
    for (int code = 0; code < 256; ++code) {
        table[code] = {};
    }
    // The bounds are clamped because they index the 256 entries of the table.
    const int first = keyboard.first < 0 ? 0 : keyboard.first;
    const int last = keyboard.last > 255 ? 255 : keyboard.last;
    auto symbolAt = [&](int code, int level) {
        return keyboard.symbol(keyboard.context, code, level);
    };
    auto nameOf = [&](int code) { return keyboard.name(keyboard.context, code); };
    // Indexed by framework key code, not by XKB code: it records which layout-dependent codes are
    // taken. Each code passed to give must therefore be below 256.
    std::bitset<256> used;
    auto give = [&](int code, int virtualKey) {
        table[code].key = virtualKey;
        used.set(static_cast<std::size_t>(virtualKey));
    };
    for (int code = first; code <= last; ++code) {
        // The extra key beside the left Shift is settled by name before its symbols are looked at,
        // so it gets Oem102 whatever it types, and no later pass can hand that code to another
        // key.
        if (nameOf(code) == "LSGT") {
            give(code, key::Oem102);
            continue;
        }
        KeyEntry fixed = fixedKeyOf(symbolAt(code, 0));
        if (fixed.key != 0) {
            // Written directly rather than through give, which would lose sideKey and mark the
            // code as used.
            table[code] = fixed;
        }
    }
    // Gives each open key the code its symbol stands for, if no other key has it yet. Among keys
    // claiming the same code on the same level, the lowest key code wins.
    auto bySymbol = [&](int (*codeOf)(std::uint32_t)) {
        // Levels are the outer loop so that an unshifted symbol on any key beats a shifted one. On
        // a French layout the digit row types digits only with Shift, so those keys get '1' and
        // the rest on the second round; on a US one the = key gets OemPlus then, from its shifted
        // plus.
        for (int level = 0; level < 2; ++level) {
            for (int code = first; code <= last; ++code) {
                if (table[code].key != 0) {
                    continue;
                }
                int virtualKey = codeOf(symbolAt(code, level));
                if (virtualKey != 0 && !used.test(static_cast<std::size_t>(virtualKey))) {
                    give(code, virtualKey);
                }
            }
        }
    };
    bySymbol(&letterOrDigitOf);
    bySymbol(&namedPunctuationOf);
    // Serves keys whose symbols decided nothing: on a Russian layout AD01 types a Cyrillic letter
    // and gets 'Q' from its place. If a key elsewhere already took the code by symbol, the key
    // stays open for the spare codes.
    for (int code = first; code <= last; ++code) {
        int virtualKey = positionalKeyOf(nameOf(code));
        if (table[code].key == 0 && virtualKey != 0 &&
            !used.test(static_cast<std::size_t>(virtualKey))) {
            give(code, virtualKey);
        }
    }
    for (int code = first; code <= last; ++code) {
        if (table[code].key != 0) {
            continue;
        }
        // Either level is enough, so a key that types a character only with Shift also qualifies
        // for a spare code.
        bool types = isCharacter(symbolAt(code, 0)) || isCharacter(symbolAt(code, 1));
        for (int spare : spareCodes) {
            if (types && !used.test(static_cast<std::size_t>(spare))) {
                give(code, spare);
                break;
            }
        }
        // Reached by keys that type nothing and by those left over once the spare codes run out.
        // Every code from first to last thus ends with a nonzero key.
        if (table[code].key == 0) {
            table[code].key = key::Unmapped;
        }
    }
}

// Depends on the symbol of the event, not on the table, which is built from the first level, where
// these keys usually carry their navigation symbols. XKB_KEY_KP_7 gives Numpad0 + 7.
int keypadKeyOf(std::uint32_t symbol) {
    if (symbol >= XKB_KEY_KP_0 && symbol <= XKB_KEY_KP_9) {
        return static_cast<int>(key::Numpad0 + (symbol - XKB_KEY_KP_0));
    }
    return symbol == XKB_KEY_KP_Decimal ? key::Decimal : 0;
}

std::uint32_t modifierKeyBit(int sideKey, int virtualKey) {
    // The side decides when there is one: Shift with RightShift gives the RightShift bit. System
    // and application keys have sideKey 0 and are found by virtualKey; a general Shift, Control or
    // Alt without a side matches no case and gives 0.
    switch (sideKey != 0 ? sideKey : virtualKey) {
    case key::LeftShift:
        return modifier::LeftShift;
    case key::RightShift:
        return modifier::RightShift;
    case key::LeftControl:
        return modifier::LeftControl;
    case key::RightControl:
        return modifier::RightControl;
    case key::LeftAlt:
        return modifier::LeftAlt;
    case key::RightAlt:
        return modifier::RightAlt;
    case key::LeftSystem:
        return modifier::LeftSystem;
    case key::RightSystem:
        return modifier::RightSystem;
    case key::Application:
        return 0x100;
    default:
        return 0;
    }
}

} // namespace quorin::platform::keys
