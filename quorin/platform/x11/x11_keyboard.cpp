#include "quorin/platform/x11/X11Display.h"

#include "quorin/platform/KeyTable.h"
#include "quorin/platform/ThreadQueue.h"
#include "quorin/platform/VirtualKey.h"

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

using keys::KeyEntry;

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

// What the table reads of one group of the keyboard map.
struct GroupReader {
    ::Display* display;
    XkbDescPtr map;
    int group;
};

// The table of one group (see keys::buildTable).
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
    int first = 8;
    int last = 255;
    XDisplayKeycodes(display, &first, &last);
    GroupReader reader{display, keyboard.map, group};
    keys::KeyboardReader keyboardReader;
    keyboardReader.first = first;
    keyboardReader.last = last;
    keyboardReader.context = &reader;
    keyboardReader.symbol = [](void* context, int code, int level) {
        auto* each = static_cast<GroupReader*>(context);
        return static_cast<std::uint32_t>(symbolAt(
            each->display, each->map, static_cast<unsigned int>(code), each->group, level));
    };
    keyboardReader.name = [](void* context, int code) {
        return keyNameOf(static_cast<GroupReader*>(context)->map, static_cast<unsigned int>(code));
    };
    keys::buildTable(keyboardReader, keyboard.table[group]);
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
        if (int keypad = keys::keypadKeyOf(static_cast<std::uint32_t>(symbol)); keypad != 0) {
            entry = {keypad};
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

using keys::modifierKeyBit;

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
