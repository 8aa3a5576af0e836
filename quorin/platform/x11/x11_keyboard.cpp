#include "quorin/platform/x11/X11Display.h"

#include "quorin/platform/ThreadQueue.h"
#include "quorin/platform/VirtualKey.h"

#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <bitset>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

// Keys and text. Every key press and release becomes a key event with a framework key code
// from the connection's key table; the input method (the one XMODIFIERS names, else Xlib's
// local one, which does dead keys and Compose from the locale's table) then makes the
// characters, which follow their key in the queue as text events of one code point each.
// Key and text events carry the modifiers of their X event.

namespace quorin::platform::x11 {

namespace {

struct KeyEntry {
    int key = 0;
    int sideKey = 0;
};

// Keys whose code does not depend on the layout, by their symbol on the key's first level.
KeyEntry fixedKeyOf(KeySym symbol) {
    if (symbol >= XK_F1 && symbol <= XK_F24) {
        return {static_cast<int>(key::F1 + (symbol - XK_F1))};
    }
    switch (symbol) {
    case XK_BackSpace:
        return {key::Back};
    case XK_Tab:
    case XK_ISO_Left_Tab:
        return {key::Tab};
    case XK_Clear:
        return {key::Clear};
    case XK_Return:
        return {key::Return};
    case XK_KP_Enter:
        return {key::Return};
    case XK_Escape:
        return {key::Escape};
    case XK_space:
        return {key::Space};
    case XK_Prior:
        return {key::PageUp};
    case XK_Next:
        return {key::PageDown};
    case XK_End:
        return {key::End};
    case XK_Home:
        return {key::Home};
    case XK_Left:
        return {key::Left};
    case XK_Up:
        return {key::Up};
    case XK_Right:
        return {key::Right};
    case XK_Down:
        return {key::Down};
    case XK_Insert:
        return {key::Insert};
    case XK_Delete:
        return {key::Delete};
    // The keypad without Num Lock: the same codes (the scan code tells them apart).
    case XK_KP_Prior:
        return {key::PageUp};
    case XK_KP_Next:
        return {key::PageDown};
    case XK_KP_End:
        return {key::End};
    case XK_KP_Home:
        return {key::Home};
    case XK_KP_Left:
        return {key::Left};
    case XK_KP_Up:
        return {key::Up};
    case XK_KP_Right:
        return {key::Right};
    case XK_KP_Down:
        return {key::Down};
    case XK_KP_Insert:
        return {key::Insert};
    case XK_KP_Delete:
        return {key::Delete};
    case XK_KP_Begin:
        return {key::Clear};
    case XK_Print:
        return {key::Print};
    case XK_Pause:
        return {key::Pause};
    case XK_Caps_Lock:
        return {key::CapsLock};
    case XK_Num_Lock:
        return {key::NumLock};
    case XK_Scroll_Lock:
        return {key::ScrollLock};
    case XK_Shift_L:
        return {key::Shift, key::LeftShift};
    case XK_Shift_R:
        return {key::Shift, key::RightShift};
    case XK_Control_L:
        return {key::Control, key::LeftControl};
    case XK_Control_R:
        return {key::Control, key::RightControl};
    case XK_Alt_L:
    case XK_Meta_L:
        return {key::Alt, key::LeftAlt};
    case XK_Alt_R:
    case XK_Meta_R:
    case XK_ISO_Level3_Shift:
    case XK_Mode_switch:
        return {key::Alt, key::RightAlt};
    case XK_Super_L:
        return {key::LeftSystem};
    case XK_Super_R:
        return {key::RightSystem};
    case XK_Menu:
        return {key::Application};
    case XK_KP_Multiply:
        return {key::Multiply};
    case XK_KP_Add:
        return {key::Add};
    case XK_KP_Separator:
        return {key::Separator};
    case XK_KP_Subtract:
        return {key::Subtract};
    case XK_KP_Decimal:
        return {key::Decimal};
    case XK_KP_Divide:
        return {key::Divide};
    case XF86XK_Back:
        return {key::BrowserBack};
    case XF86XK_Forward:
        return {key::BrowserForward};
    case XF86XK_Refresh:
        return {key::BrowserRefresh};
    case XF86XK_Stop:
        return {key::BrowserStop};
    case XF86XK_Search:
        return {key::BrowserSearch};
    case XF86XK_Favorites:
        return {key::BrowserFavorites};
    case XF86XK_HomePage:
        return {key::BrowserHome};
    case XF86XK_AudioMute:
        return {key::VolumeMute};
    case XF86XK_AudioLowerVolume:
        return {key::VolumeDown};
    case XF86XK_AudioRaiseVolume:
        return {key::VolumeUp};
    case XF86XK_AudioNext:
        return {key::MediaNext};
    case XF86XK_AudioPrev:
        return {key::MediaPrevious};
    case XF86XK_AudioStop:
        return {key::MediaStop};
    case XF86XK_AudioPlay:
    case XF86XK_AudioPause:
        return {key::MediaPlayPause};
    case XF86XK_Mail:
        return {key::LaunchMail};
    default:
        return {};
    }
}

int letterOrDigitOf(KeySym symbol) {
    if (symbol >= XK_a && symbol <= XK_z) {
        return static_cast<int>('A' + (symbol - XK_a));
    }
    if (symbol >= XK_A && symbol <= XK_Z) {
        return static_cast<int>('A' + (symbol - XK_A));
    }
    if (symbol >= XK_0 && symbol <= XK_9) {
        return static_cast<int>('0' + (symbol - XK_0));
    }
    return 0;
}

// The four punctuation codes that name the character the key types, on any layout.
int namedPunctuationOf(KeySym symbol) {
    switch (symbol) {
    case XK_plus:
        return key::OemPlus;
    case XK_comma:
        return key::OemComma;
    case XK_minus:
        return key::OemMinus;
    case XK_period:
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
    for (const Place& place : places) {
        if (name == place.name) {
            return place.key;
        }
    }
    // The letter and digit rows.
    static const char* const rows[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    static const char rowNames[] = {'E', 'D', 'C', 'B'};
    if (name.size() == 4 && name[0] == 'A' && name[2] >= '0' && name[2] <= '9' && name[3] >= '0' &&
        name[3] <= '9') {
        for (int row = 0; row < 4; ++row) {
            if (name[1] != rowNames[row]) {
                continue;
            }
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
bool isCharacter(KeySym symbol) {
    return (symbol > NoSymbol && symbol < 0xFE00) ||
           (symbol >= XK_dead_grave && symbol <= 0xFE8F) ||
           (symbol >= 0x01000100 && symbol <= 0x0110FFFF);
}

// Codes handed to punctuation keys that got none by meaning or by place, in this order.
constexpr int spareCodes[] = {
    key::Oem1, key::Oem2,    key::Oem3,     key::Oem4,     key::Oem5,      key::Oem6,  key::Oem7,
    key::Oem8, key::OemPlus, key::OemComma, key::OemMinus, key::OemPeriod, key::Oem102};

} // namespace

struct Connection::Keyboard {
    int xkbEventBase = -1;
    // The keyboard's symbols and key names, fetched again after every mapping change.
    XkbDescPtr map = nullptr;
    bool stale = true;
    // The key table of each of the four XKB groups (layouts), made on first use.
    KeyEntry table[4][256];
    bool built[4] = {};
    XIM inputMethod = nullptr;
    bool inputMethodTried = false;
    XIMStyle inputStyle = 0;
};

namespace {

// Opening and closing input methods and contexts touches Xlib's process-wide locale state,
// which the connections of other threads share.
std::mutex& localeLock() {
    static std::mutex lock;
    return lock;
}

Connection::Keyboard& keyboardOf(Connection& connection) {
    if (connection.keyboard == nullptr) {
        auto* keyboard = new Connection::Keyboard();
        int opcode = 0;
        int error = 0;
        int major = XkbMajorVersion;
        int minor = XkbMinorVersion;
        if (XkbQueryExtension(connection.display, &opcode, &keyboard->xkbEventBase, &error, &major,
                              &minor)) {
            // Layout changes (setxkbmap) and key remapping (xmodmap). A switch between the
            // groups of a layout needs no event: each key event names its group.
            XkbSelectEvents(connection.display, XkbUseCoreKbd,
                            XkbNewKeyboardNotifyMask | XkbMapNotifyMask,
                            XkbNewKeyboardNotifyMask | XkbMapNotifyMask);
        } else {
            keyboard->xkbEventBase = -1;
        }
        connection.keyboard = keyboard;
    }
    return *connection.keyboard;
}

KeySym symbolAt(::Display* display, XkbDescPtr map, unsigned int code, int group, int level) {
    if (map == nullptr) {
        return XkbKeycodeToKeysym(display, static_cast<KeyCode>(code), group, level);
    }
    if (code < map->min_key_code || code > map->max_key_code) {
        return NoSymbol;
    }
    int groups = XkbKeyNumGroups(map, code);
    if (groups == 0) {
        return NoSymbol;
    }
    group %= groups;
    if (level >= XkbKeyGroupWidth(map, code, group)) {
        return NoSymbol;
    }
    return XkbKeySymEntry(map, code, level, group);
}

std::string_view keyNameOf(XkbDescPtr map, unsigned int code) {
    if (map == nullptr || map->names == nullptr || map->names->keys == nullptr ||
        code < map->min_key_code || code > map->max_key_code) {
        return {};
    }
    const char* name = map->names->keys[code].name;
    return {name, strnlen(name, XkbKeyNameLength)};
}

// The table of one group: fixed keys, then letters and digits by what they type, then the
// named punctuation, then the rest by place, then spare codes; no two keys of the table share a
// layout-dependent code.
void buildTable(Connection& connection, Connection::Keyboard& keyboard, int group) {
    ::Display* display = connection.display;
    if (keyboard.stale) {
        if (keyboard.map != nullptr) {
            XkbFreeKeyboard(keyboard.map, 0, True);
            keyboard.map = nullptr;
        }
        if (keyboard.xkbEventBase >= 0) {
            keyboard.map = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
            if (keyboard.map != nullptr) {
                XkbGetNames(display, XkbKeyNamesMask, keyboard.map);
            }
        }
        keyboard.stale = false;
        for (bool& built : keyboard.built) {
            built = false;
        }
    }
    KeyEntry* table = keyboard.table[group];
    for (int code = 0; code < 256; ++code) {
        table[code] = {};
    }
    int first = 8;
    int last = 255;
    XDisplayKeycodes(display, &first, &last);
    XkbDescPtr map = keyboard.map;
    std::bitset<256> used;
    auto give = [&](int code, int virtualKey) {
        table[code].key = virtualKey;
        used.set(static_cast<std::size_t>(virtualKey));
    };
    for (int code = first; code <= last; ++code) {
        if (keyNameOf(map, code) == "LSGT") {
            give(code, key::Oem102);
            continue;
        }
        KeyEntry fixed = fixedKeyOf(symbolAt(display, map, code, group, 0));
        if (fixed.key != 0) {
            table[code] = fixed;
        }
    }
    auto bySymbol = [&](int (*codeOf)(KeySym)) {
        for (int level = 0; level < 2; ++level) {
            for (int code = first; code <= last; ++code) {
                if (table[code].key != 0) {
                    continue;
                }
                int virtualKey = codeOf(symbolAt(display, map, code, group, level));
                if (virtualKey != 0 && !used.test(static_cast<std::size_t>(virtualKey))) {
                    give(code, virtualKey);
                }
            }
        }
    };
    bySymbol(&letterOrDigitOf);
    bySymbol(&namedPunctuationOf);
    for (int code = first; code <= last; ++code) {
        int virtualKey = positionalKeyOf(keyNameOf(map, code));
        if (table[code].key == 0 && virtualKey != 0 &&
            !used.test(static_cast<std::size_t>(virtualKey))) {
            give(code, virtualKey);
        }
    }
    for (int code = first; code <= last; ++code) {
        if (table[code].key != 0) {
            continue;
        }
        bool types = isCharacter(symbolAt(display, map, code, group, 0)) ||
                     isCharacter(symbolAt(display, map, code, group, 1));
        for (int spare : spareCodes) {
            if (types && !used.test(static_cast<std::size_t>(spare))) {
                give(code, spare);
                break;
            }
        }
        if (table[code].key == 0) {
            table[code].key = key::Unmapped;
        }
    }
    keyboard.built[group] = true;
}

KeyEntry keyOf(Connection& connection, const XKeyEvent& event) {
    Connection::Keyboard& keyboard = keyboardOf(connection);
    int group = XkbGroupForCoreState(event.state) & 3;
    if (keyboard.stale || !keyboard.built[group]) {
        buildTable(connection, keyboard, group);
    }
    KeyEntry entry = keyboard.table[group][event.keycode & 0xFF];
    // The keypad's digits with Num Lock on.
    KeySym symbol = NoSymbol;
    unsigned int consumed = 0;
    if (XkbLookupKeySym(connection.display, static_cast<KeyCode>(event.keycode), event.state,
                        &consumed, &symbol)) {
        if (symbol >= XK_KP_0 && symbol <= XK_KP_9) {
            entry = {static_cast<int>(key::Numpad0 + (symbol - XK_KP_0))};
        } else if (symbol == XK_KP_Decimal) {
            entry = {key::Decimal};
        }
    }
    return entry;
}

} // namespace

// The left one of a pair when the thread saw neither go down.
std::uint32_t modifiersOf(unsigned int state, std::uint32_t keysDown) {
    auto pick = [keysDown](std::uint32_t pair, std::uint32_t left) {
        std::uint32_t sides = keysDown & pair;
        return sides != 0 ? sides : left;
    };
    std::uint32_t bits = 0;
    if ((state & ShiftMask) != 0) {
        bits |= pick(modifier::LeftShift | modifier::RightShift, modifier::LeftShift);
    }
    if ((state & ControlMask) != 0) {
        bits |= pick(modifier::LeftControl | modifier::RightControl, modifier::LeftControl);
    }
    if ((state & Mod1Mask) != 0) {
        bits |= pick(modifier::LeftAlt | modifier::RightAlt, modifier::LeftAlt);
    }
    if ((state & Mod5Mask) != 0 && (keysDown & modifier::RightAlt) != 0) {
        bits |= modifier::RightAlt; // AltGr
    }
    if ((state & Mod4Mask) != 0) {
        bits |= pick(modifier::LeftSystem | modifier::RightSystem, modifier::LeftSystem);
    }
    if ((keysDown & 0x100) != 0) {
        bits |= modifier::LeftSystem | modifier::RightSystem;
    }
    return bits;
}

namespace {

std::uint32_t modifierKeyBit(int sideKey, int virtualKey) {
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

// Both sides of a modifier key's bit, and the bit of the event state that stands for them.
std::uint32_t pairOf(std::uint32_t bit) {
    constexpr std::uint32_t pairs[] = {
        modifier::LeftShift | modifier::RightShift,
        modifier::LeftControl | modifier::RightControl,
        modifier::LeftAlt | modifier::RightAlt,
        modifier::LeftSystem | modifier::RightSystem,
    };
    for (std::uint32_t pair : pairs) {
        if ((bit & pair) != 0) {
            return pair;
        }
    }
    return bit;
}

unsigned int stateMaskOf(std::uint32_t bit) {
    switch (pairOf(bit)) {
    case modifier::LeftShift | modifier::RightShift:
        return ShiftMask;
    case modifier::LeftControl | modifier::RightControl:
        return ControlMask;
    case modifier::LeftAlt | modifier::RightAlt:
        return Mod1Mask;
    case modifier::LeftSystem | modifier::RightSystem:
        return Mod4Mask;
    default:
        return 0;
    }
}

// The character a key press makes without an input method; 0 for none.
std::uint32_t characterOf(XKeyEvent& event) {
    char text[8];
    KeySym symbol = NoSymbol;
    int length = XLookupString(&event, text, sizeof text, &symbol, nullptr);
    if (symbol >= 0x01000100 && symbol <= 0x0110FFFF) {
        return static_cast<std::uint32_t>(symbol - 0x01000000);
    }
    if (length == 1) {
        return static_cast<unsigned char>(text[0]);
    }
    if (symbol >= 0x20 && symbol <= 0xFF) {
        return static_cast<std::uint32_t>(symbol);
    }
    return 0;
}

// Calls `each` with every code point of UTF-8 text; malformed sequences, overlong forms and
// surrogates are skipped.
template <class Each>
void forEachCodePoint(const char* text, int length, Each each) {
    int i = 0;
    while (i < length) {
        auto lead = static_cast<unsigned char>(text[i]);
        int size = lead < 0x80           ? 1
                   : (lead >> 5) == 0x6  ? 2
                   : (lead >> 4) == 0xE  ? 3
                   : (lead >> 3) == 0x1E ? 4
                                         : 0;
        if (size == 0 || i + size > length) {
            ++i;
            continue;
        }
        std::uint32_t point = size == 1 ? lead : lead & (0x7F >> size);
        bool valid = true;
        for (int k = 1; k < size && valid; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            point = (point << 6) | (next & 0x3F);
        }
        if (!valid) {
            ++i;
            continue;
        }
        static const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point >= smallest[size] && point <= 0x10FFFF && (point < 0xD800 || point > 0xDFFF)) {
            each(point);
        }
        i += size;
    }
}

void inputMethodDestroyed(XIM, XPointer clientData, XPointer) {
    // The input method's server went away; its contexts went with it.
    auto* keyboard = reinterpret_cast<Connection::Keyboard*>(clientData);
    keyboard->inputMethod = nullptr;
}

XIM inputMethodOf(Connection& connection) {
    Connection::Keyboard& keyboard = keyboardOf(connection);
    if (keyboard.inputMethodTried) {
        return keyboard.inputMethod;
    }
    keyboard.inputMethodTried = true;
    std::lock_guard<std::mutex> held(localeLock());
    if (!XSupportsLocale()) {
        return nullptr;
    }
    // The method XMODIFIERS names; without one, or when it cannot be reached, Xlib's local
    // method, which needs no server.
    XSetLocaleModifiers("");
    XIM method = XOpenIM(connection.display, nullptr, nullptr, nullptr);
    if (method == nullptr) {
        XSetLocaleModifiers("@im=none");
        method = XOpenIM(connection.display, nullptr, nullptr, nullptr);
    }
    if (method == nullptr) {
        return nullptr;
    }
    XIMStyles* styles = nullptr;
    XIMStyle chosen = 0;
    if (XGetIMValues(method, XNQueryInputStyle, &styles, nullptr) == nullptr && styles != nullptr) {
        // The method draws nothing of its own into the window, or at worst in a window of its
        // own.
        const XIMStyle wanted[] = {
            XIMPreeditNothing | XIMStatusNothing, XIMPreeditNone | XIMStatusNone,
            XIMPreeditNothing | XIMStatusNone, XIMPreeditNone | XIMStatusNothing};
        for (XIMStyle style : wanted) {
            for (unsigned short i = 0; i < styles->count_styles && chosen == 0; ++i) {
                if (styles->supported_styles[i] == style) {
                    chosen = style;
                }
            }
        }
        XFree(styles);
    }
    if (chosen == 0) {
        XCloseIM(method);
        return nullptr;
    }
    XIMCallback destroyed;
    destroyed.client_data = reinterpret_cast<XPointer>(&keyboard);
    destroyed.callback = &inputMethodDestroyed;
    XSetIMValues(method, XNDestroyCallback, &destroyed, nullptr);
    keyboard.inputMethod = method;
    keyboard.inputStyle = chosen;
    return method;
}

} // namespace

void attachInputContext(WindowRecord* window) {
    detachInputContext(window);
    Connection& connection = *window->owner->connection;
    XIM method = inputMethodOf(connection);
    if (method == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> held(localeLock());
    XIC context = XCreateIC(method, XNInputStyle, connection.keyboard->inputStyle, XNClientWindow,
                            window->xid, XNFocusWindow, window->xid, nullptr);
    if (context == nullptr) {
        return;
    }
    unsigned long wanted = 0;
    XGetICValues(context, XNFilterEvents, &wanted, nullptr);
    XWindowAttributes attributes{};
    if (wanted != 0 && XGetWindowAttributes(connection.display, window->xid, &attributes) != 0 &&
        (attributes.your_event_mask & static_cast<long>(wanted)) != static_cast<long>(wanted)) {
        XSelectInput(connection.display, window->xid,
                     attributes.your_event_mask | static_cast<long>(wanted));
    }
    window->inputContext = context;
    if (window->active) {
        XSetICFocus(context);
    }
}

void wantInputContext(WindowRecord* window) {
    if (!window->topLevel || window->inputContextTried || !isLive(window)) {
        return;
    }
    window->inputContextTried = true;
    attachInputContext(window);
}

void detachInputContext(WindowRecord* window) {
    if (window->inputContext == nullptr) {
        return;
    }
    Connection::Keyboard* keyboard = window->owner->connection->keyboard;
    // A context of a method that is gone was freed with it.
    if (keyboard != nullptr && keyboard->inputMethod != nullptr) {
        std::lock_guard<std::mutex> held(localeLock());
        XDestroyIC(window->inputContext);
    }
    window->inputContext = nullptr;
}

void focusInputContext(WindowRecord* window, bool focused) {
    Connection::Keyboard* keyboard = window->owner->connection->keyboard;
    if (window->inputContext == nullptr || keyboard == nullptr ||
        keyboard->inputMethod == nullptr) {
        return;
    }
    if (focused) {
        XSetICFocus(window->inputContext);
    } else {
        XUnsetICFocus(window->inputContext);
    }
}

void keyboardMayHaveChanged(Connection* connection) {
    if (connection->keyboard != nullptr) {
        connection->keyboard->stale = true;
    }
}

void forgetKeyboard(Connection* connection) {
    Connection::Keyboard* keyboard = connection->keyboard;
    if (keyboard == nullptr) {
        return;
    }
    if (keyboard->inputMethod != nullptr) {
        std::lock_guard<std::mutex> held(localeLock());
        XCloseIM(keyboard->inputMethod);
    }
    if (keyboard->map != nullptr) {
        XkbFreeKeyboard(keyboard->map, 0, True);
    }
    delete keyboard;
    connection->keyboard = nullptr;
}

bool ThreadState::handleKeyboardNotify(XEvent& event) {
    if (event.type == MappingNotify) {
        XRefreshKeyboardMapping(&event.xmapping);
        if (connection->keyboard != nullptr) {
            connection->keyboard->stale = true;
        }
        return true;
    }
    Connection::Keyboard* keyboard = connection->keyboard;
    if (keyboard == nullptr || keyboard->xkbEventBase < 0 || event.type != keyboard->xkbEventBase) {
        return false;
    }
    auto& xkb = reinterpret_cast<XkbEvent&>(event);
    if (xkb.any.xkb_type == XkbMapNotify) {
        XkbRefreshKeyboardMapping(&xkb.map);
    }
    keyboard->stale = true;
    return true;
}

void ThreadState::handleKey(WindowRecord* window, XEvent& event) {
    ::Display* display = connection->display;
    // The input method may rewrite the event (a finished Compose sequence comes back as a press
    // of key code 0 carrying the text): the key event is made from the event as it came.
    XKeyEvent original = event.xkey;
    // Without a window manager the keys go to the window under the pointer, and it never gets
    // the focus: its first key makes its input context.
    wantInputContext(window);
    bool filtered = XFilterEvent(&event, None) == True;
    unsigned int code = original.keycode & 0xFF;
    bool press = event.type == KeyPress;
    if (code != 0) {
        if (!press && !connection->detectableRepeat &&
            XEventsQueued(display, QueuedAfterReading) > 0) {
            // Without detectable auto-repeat the server sends a release before every repeated
            // press, with the same time: the release is not one.
            XEvent next;
            XPeekEvent(display, &next);
            if (next.type == KeyPress && next.xkey.keycode == original.keycode &&
                next.xkey.time == original.time) {
                return;
            }
        }
        bool down = pressed.test(code);
        // An input method with a server may hand back the very event it was given (same key,
        // same time) once it decided not to use it.
        bool again = press
                         ? down && pressFiltered.test(code) && pressedAt[code] == original.time
                         : !down && releaseFiltered.test(code) && releasedAt[code] == original.time;
        (press ? pressFiltered : releaseFiltered).set(code, filtered && !again);
        if (!again) {
            KeyEntry entry = keyOf(*connection, original);
            // An event's state is the one before it; the key events show the keyboard after
            // their key went down or up, as the key state does.
            std::uint32_t modifierBit = modifierKeyBit(entry.sideKey, entry.key);
            unsigned int state = original.state;
            if (press) {
                modifierKeysDown |= modifierBit;
                state |= stateMaskOf(modifierBit);
                pressed.set(code);
                pressedAt[code] = original.time;
            } else {
                modifierKeysDown &= ~modifierBit;
                if ((modifierKeysDown & pairOf(modifierBit)) == 0) {
                    state &= ~stateMaskOf(modifierBit);
                }
                pressed.reset(code);
                releasedAt[code] = original.time;
            }
            EventRecord record;
            record.kind = EventRecord::Kind::Key;
            record.key.key = entry.key;
            record.key.scanCode = static_cast<int>(code);
            record.key.modifiers = modifiersOf(state, modifierKeysDown);
            record.key.down = press;
            record.key.repeat = press && down;
            record.sideKey = entry.sideKey;
            post(window, record);
        }
    }
    if (!press || filtered) {
        return;
    }
    const std::uint32_t modifiers = modifiersOf(original.state, modifierKeysDown);
    auto character = [&](std::uint32_t point) {
        EventRecord record;
        record.kind = EventRecord::Kind::Text;
        record.codePoint = point;
        record.modifiers = modifiers;
        post(window, record);
    };
    Connection::Keyboard* keyboard = connection->keyboard;
    if (window->inputContext != nullptr &&
        (keyboard == nullptr || keyboard->inputMethod == nullptr)) {
        window->inputContext = nullptr; // freed with its method
    }
    if (window->inputContext == nullptr) {
        if (code != 0) {
            std::uint32_t point = characterOf(event.xkey);
            if (point != 0) {
                character(point);
            }
        }
        return;
    }
    char small[64];
    std::vector<char> large;
    char* text = small;
    int size = static_cast<int>(sizeof small);
    KeySym symbol = NoSymbol;
    Status status = 0;
    int length = Xutf8LookupString(window->inputContext, &event.xkey, text, size, &symbol, &status);
    if (status == XBufferOverflow) {
        large.resize(static_cast<std::size_t>(length));
        text = large.data();
        size = length;
        length = Xutf8LookupString(window->inputContext, &event.xkey, text, size, &symbol, &status);
    }
    if (status == XLookupChars || status == XLookupBoth) {
        forEachCodePoint(text, length, character);
    }
}

} // namespace quorin::platform::x11
