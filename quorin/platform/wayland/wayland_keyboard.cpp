/*
 * libwayland calls the two listener tables below with the thread's ThreadState as user data, and
 * their callbacks turn keyboard and input method traffic into EventRecords posted to the window
 * with focus. Key translation rests on the xkb keymap and state in the connection's Keyboard, so
 * key events are dropped until keyboardKeymap has built them, and keyboardModifiers then keeps
 * that state current. Real presses and the repeats made by repeatKeys both run through handleKey.
 * Since xkb reports an active modifier without its side, modifierKeysDown records which side's key
 * went down, and handleKey and currentModifiers combine the two.
 */
#include "quorin/platform/wayland/WaylandDisplay.h"

#include "quorin/platform/ThreadQueue.h"
#include "quorin/platform/VirtualKey.h"

#include "text-input-unstable-v3-client-protocol.h"
#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <cstring>

// Keys and text. The compositor hands each connection its keymap; every key press and release
// becomes a key event with a framework key code from that keymap's table (the same rules as on
// X11, keys::buildTable), and the characters it types (through the locale's compose table for
// dead keys and Compose) follow it in the queue as text events of one code point each. Repeats
// are the backend's own, at the rate the compositor gives.

namespace quorin::platform::wayland {

namespace {

// Bits of the locks field in a key record: locksOf reads them from the keyboard's state and
// handleKey flips them for a lock key's own press.
constexpr std::uint8_t capsLockBit = 0x01;
constexpr std::uint8_t numLockBit = 0x02;
constexpr std::uint8_t scrollLockBit = 0x04;

// The first variable that is set and not empty wins, in the order the C library uses for character
// handling. With LC_ALL empty, LC_CTYPE unset and LANG at de_DE.UTF-8, the result is de_DE.UTF-8.
const char* composeLocale() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') {
            return value;
        }
    }
    return "C";
}

// Frees the keymap and what was derived from it: the cached key tables and the repeating key code
// mean nothing under another keymap. The xkb context and the compose objects don't depend on the
// keymap and are kept.
void dropKeymap(Keyboard& keyboard) {
    if (keyboard.state != nullptr) {
        xkb_state_unref(keyboard.state);
        keyboard.state = nullptr;
    }
    if (keyboard.keymap != nullptr) {
        xkb_keymap_unref(keyboard.keymap);
        keyboard.keymap = nullptr;
    }
    keyboard.tables.clear();
    keyboard.built.clear();
    keyboard.repeating = 0;
}

// The context pointer that keys::buildTable hands back to symbolOf and nameOf. It lives on keyOf's
// stack, just for the time the table is built.
struct LayoutReader {
    xkb_keymap* keymap;
    xkb_layout_index_t layout;
};

// A key may carry several symbols on one level; the first stands for it, and 0 means the level is
// empty.
std::uint32_t symbolOf(void* context, int code, int level) {
    auto* reader = static_cast<LayoutReader*>(context);
    const xkb_keysym_t* symbols = nullptr;
    int count = xkb_keymap_key_get_syms_by_level(reader->keymap, static_cast<xkb_keycode_t>(code),
                                                 reader->layout,
                                                 static_cast<xkb_level_index_t>(level), &symbols);
    return count > 0 ? symbols[0] : 0;
}

// The view points into the keymap's own memory, so it must not outlive the keymap.
std::string_view nameOf(void* context, int code) {
    const char* name = xkb_keymap_key_get_name(static_cast<LayoutReader*>(context)->keymap,
                                               static_cast<xkb_keycode_t>(code));
    return name != nullptr ? std::string_view(name) : std::string_view();
}

// Looks the key up in a table of 256 entries for its current layout, built when that layout is
// first used. The caller must have checked that keyboard.state is not null.
keys::KeyEntry keyOf(Keyboard& keyboard, xkb_keycode_t code) {
    // A larger code would index past its layout's 256 entries, into those of the next layout or
    // beyond the vector.
    if (code > 255) {
        return {key::Unmapped};
    }
    xkb_layout_index_t layout = xkb_state_key_get_layout(keyboard.state, code);
    // xkb gives no layout for a key without symbols; the first layout's table still yields an
    // entry for it.
    if (layout == XKB_LAYOUT_INVALID) {
        layout = 0;
    }
    // Layout 2 as the first one seen grows the vectors to 3 flags and 768 entries; layouts 0 and 1
    // stay marked as not built until a key needs them.
    if (layout >= keyboard.built.size()) {
        keyboard.built.resize(layout + 1, false);
        keyboard.tables.resize((layout + 1) * 256);
    }
    if (!keyboard.built[layout]) {
        LayoutReader reader{keyboard.keymap, layout};
        keys::KeyboardReader keyboardReader;
        keyboardReader.first = static_cast<int>(xkb_keymap_min_keycode(keyboard.keymap));
        keyboardReader.last = static_cast<int>(xkb_keymap_max_keycode(keyboard.keymap));
        keyboardReader.context = &reader;
        keyboardReader.symbol = &symbolOf;
        keyboardReader.name = &nameOf;
        keys::buildTable(keyboardReader, &keyboard.tables[layout * 256]);
        keyboard.built[layout] = true;
    }
    keys::KeyEntry entry = keyboard.tables[layout * 256 + code];
    // What a keypad key means depends on the live modifier state, such as Num Lock, which a table
    // per layout can't hold. The symbol is therefore asked for at each event and replaces the
    // table's entry.
    if (int keypad = keys::keypadKeyOf(xkb_state_key_get_one_sym(keyboard.state, code));
        keypad != 0) {
        entry = {keypad};
    }
    return entry;
}

// xkb returns -1 for a modifier name the keymap lacks, so the test against 0 counts that as not
// active.
bool modifierActive(const Keyboard& keyboard, const char* name) {
    return xkb_state_mod_name_is_active(keyboard.state, name, XKB_STATE_MODS_EFFECTIVE) > 0;
}

// Reads the locks from the keymap's indicators. During a key event this is still the state before
// that key, which is why handleKey flips the bit itself.
std::uint8_t locksOf(const Keyboard& keyboard) {
    std::uint8_t locks = 0;
    if (xkb_state_led_name_is_active(keyboard.state, XKB_LED_NAME_CAPS) > 0) {
        locks |= capsLockBit;
    }
    if (xkb_state_led_name_is_active(keyboard.state, XKB_LED_NAME_NUM) > 0) {
        locks |= numLockBit;
    }
    if (xkb_state_led_name_is_active(keyboard.state, XKB_LED_NAME_SCROLL) > 0) {
        locks |= scrollLockBit;
    }
    return locks;
}

// Both sides of a modifier key's bit.
std::uint32_t pairOf(std::uint32_t bit) {
    // RightShift gives LeftShift | RightShift; a bit in none of these pairs comes back unchanged.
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

// Calls `each` with every code point of UTF-8 text.
template <class Each>
void forEachCodePoint(const char* text, int length, Each each) {
    int i = 0;
    while (i < length) {
        auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the sequence length; 0 marks a byte that can't start one,
        // such as a stray continuation byte.
        int size = lead < 0x80           ? 1
                   : (lead >> 5) == 0x6  ? 2
                   : (lead >> 4) == 0xE  ? 3
                   : (lead >> 3) == 0x1E ? 4
                                         : 0;
        // Stepping one byte past a bad or cut-off sequence lets decoding pick up again at the next
        // good lead byte.
        if (size == 0 || i + size > length) {
            ++i;
            continue;
        }
        // The mask strips the length bits: 0x1F for two bytes, 0x0F for three, 0x07 for four. For
        // E2 82 AC, 0xE2 leaves 0x2, then 0x82, then 0x20AC, the euro sign.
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
        // Overlong forms, surrogates and values past the Unicode range are dropped whole. C0 80
        // decodes to 0, below the 0x80 that two bytes must reach, so it yields nothing.
        if (point >= smallest[size] && point <= 0x10FFFF && (point < 0xD800 || point > 0xDFFF)) {
            each(point);
        }
        i += size;
    }
}

// A key press or release of the focused window: its key record, then for a press the characters
// it types.
void handleKey(ThreadState* state, xkb_keycode_t code, bool press, bool repeat) {
    Keyboard& keyboard = state->connection->keys;
    WindowRecord* window = state->keyboardFocus;
    // Without a keymap the code can't be translated, and without focus there is no window to post
    // to.
    if (keyboard.state == nullptr || window == nullptr) {
        return;
    }
    const keys::KeyEntry entry = keyOf(keyboard, code);
    // The compositor sends the new modifier state after the key: the key event shows the
    // keyboard after its own key, as the key state does.
    const std::uint32_t before = state->currentModifiers();
    // A bit of 0 means the key is no modifier. 0x100 has no left and right pair; while it is down,
    // both System bits are set further below.
    const std::uint32_t bit = keys::modifierKeyBit(entry.sideKey, entry.key);
    std::uint32_t modifiers = before;
    std::uint8_t locks = locksOf(keyboard);
    if (press) {
        state->modifierKeysDown |= bit;
        if (bit != 0 && bit != 0x100) {
            // Replaces the pair with the sides now down. With Left Shift held, pressing Right
            // Shift gives both bits, and releasing it again leaves LeftShift alone.
            modifiers = (modifiers & ~pairOf(bit)) | (state->modifierKeysDown & pairOf(bit));
        }
        if (!repeat) {
            // xkb still shows the lock as it was before this press, so flipping it gives the state
            // after. Repeats are left out, or a held lock key would flicker in the records.
            locks ^= entry.key == key::CapsLock     ? capsLockBit
                     : entry.key == key::NumLock    ? numLockBit
                     : entry.key == key::ScrollLock ? scrollLockBit
                                                    : 0;
        }
    } else {
        state->modifierKeysDown &= ~bit;
        if (bit != 0 && bit != 0x100) {
            modifiers = (modifiers & ~pairOf(bit)) | (state->modifierKeysDown & pairOf(bit));
        }
    }
    if ((state->modifierKeysDown & 0x100) != 0) {
        modifiers |= modifier::LeftSystem | modifier::RightSystem;
    }
    EventRecord record;
    record.kind = EventRecord::Kind::Key;
    record.key.key = entry.key;
    record.key.scanCode = static_cast<int>(code);
    record.key.modifiers = modifiers;
    record.key.down = press;
    record.key.repeat = repeat;
    record.sideKey = entry.sideKey;
    record.locks = locks;
    // Posted before the text is worked out, so that the characters follow their key in the queue.
    state->post(window, record);

    if (!press) {
        // Releasing some other key leaves the repeat running: with A held and then B, B repeats,
        // and letting go of A doesn't stop it.
        if (keyboard.repeating == code) {
            keyboard.repeating = 0;
        }
        return;
    }
    // A repeat must not come in here, or it would start the long first delay again. xkb rejects
    // keys that the keymap marks as not repeating, so pressing Shift leaves a running repeat
    // alone.
    if (!repeat && keyboard.repeatRate > 0 && xkb_keymap_key_repeats(keyboard.keymap, code)) {
        keyboard.repeating = code;
        keyboard.nextRepeat = Clock::now() + std::chrono::milliseconds(keyboard.repeatDelay);
    }
    auto character = [&](std::uint32_t point) {
        EventRecord text;
        text.kind = EventRecord::Kind::Text;
        text.codePoint = point;
        text.modifiers = before;
        state->post(window, text);
    };
    char buffer[64];
    const xkb_keysym_t symbol = xkb_state_key_get_one_sym(keyboard.state, code);
    // Modifier keys are ignored by the compose state, so Shift in the middle of a sequence doesn't
    // break it. Ignored symbols take the plain path at the end.
    if (keyboard.compose != nullptr && symbol != XKB_KEY_NoSymbol &&
        xkb_compose_state_feed(keyboard.compose, symbol) == XKB_COMPOSE_FEED_ACCEPTED) {
        switch (xkb_compose_state_get_status(keyboard.compose)) {
        // A dead acute gives no text yet; an e after it ends in the composed case and gives one
        // event for é.
        case XKB_COMPOSE_COMPOSING:
            return;
        case XKB_COMPOSE_COMPOSED: {
            int length = xkb_compose_state_get_utf8(keyboard.compose, buffer, sizeof buffer);
            xkb_compose_state_reset(keyboard.compose);
            // xkb returns the full length even if it had to truncate, so the count is capped at
            // the 63 bytes that fit beside the terminator.
            forEachCodePoint(buffer, std::min<int>(length, sizeof buffer - 1), character);
            return;
        }
        // The key that breaks a sequence is swallowed together with it, so neither gives text.
        case XKB_COMPOSE_CANCELLED:
            xkb_compose_state_reset(keyboard.compose);
            return;
        case XKB_COMPOSE_NOTHING:
            break;
        }
    }
    // xkb applies the Control modifier here, so Ctrl+A is posted as code point 1. Keys without
    // text, such as the arrows, give length 0 and no event.
    int length = xkb_state_key_get_utf8(keyboard.state, code, buffer, sizeof buffer);
    forEachCodePoint(buffer, std::min<int>(length, sizeof buffer - 1), character);
}

// The descriptor belongs to this callback and is closed on each way out. A keymap that can't be
// mapped or compiled leaves the former one in use.
void keyboardKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    auto* state = static_cast<ThreadState*>(data);
    Keyboard& keyboard = state->connection->keys;
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0) {
        close(fd);
        return;
    }
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // A mapping outlives its descriptor, so closing it here covers the later returns too.
    close(fd);
    if (text == MAP_FAILED) {
        return;
    }
    if (keyboard.context == nullptr) {
        keyboard.context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    }
    if (keyboard.context == nullptr) {
        munmap(text, size);
        return;
    }
    // The size counts the terminating zero, which is not part of the keymap's text; strnlen stops
    // there, and at size if the zero is missing.
    xkb_keymap* keymap =
        xkb_keymap_new_from_buffer(keyboard.context, static_cast<const char*>(text),
                                   strnlen(static_cast<const char*>(text), size),
                                   XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    if (keymap == nullptr) {
        return;
    }
    // The old keymap goes only once the new one has compiled. Its tables are cleared with it, so
    // keyOf builds them afresh.
    dropKeymap(keyboard);
    keyboard.keymap = keymap;
    keyboard.state = xkb_state_new(keymap);
    // The compose table depends on the locale, not the keymap, so it is loaded once. Later keymaps
    // merely reset a half-typed sequence.
    if (keyboard.composeTable == nullptr) {
        keyboard.composeTable = xkb_compose_table_new_from_locale(keyboard.context, composeLocale(),
                                                                  XKB_COMPOSE_COMPILE_NO_FLAGS);
        if (keyboard.composeTable == nullptr) {
            keyboard.composeTable = xkb_compose_table_new_from_locale(
                keyboard.context, "en_US.UTF-8", XKB_COMPOSE_COMPILE_NO_FLAGS);
        }
        if (keyboard.composeTable != nullptr) {
            keyboard.compose =
                xkb_compose_state_new(keyboard.composeTable, XKB_COMPOSE_STATE_NO_FLAGS);
        }
    } else if (keyboard.compose != nullptr) {
        xkb_compose_state_reset(keyboard.compose);
    }
}

// The array of keys already held on entry is not used, so those keys produce no press events. A
// popup's or child's surface gives the focus to its top-level window.
void keyboardEnter(void* data, wl_keyboard*, uint32_t, wl_surface* surface, wl_array*) {
    auto* state = static_cast<ThreadState*>(data);
    if (surface == nullptr) {
        return;
    }
    auto found = state->bySurface.find(surface);
    if (found == state->bySurface.end()) {
        return;
    }
    WindowRecord* window = topLevelOf(found->second);
    // The activation comes with the window's configure; the keys follow the focus.
    state->keyboardFocus = window;
}

// The release of a held key won't reach this window any more, so the repeat has to stop here, and
// a half-typed compose sequence must not carry over to the next window.
void keyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface*) {
    auto* state = static_cast<ThreadState*>(data);
    state->connection->keys.repeating = 0;
    if (state->connection->keys.compose != nullptr) {
        xkb_compose_state_reset(state->connection->keys.compose);
    }
    state->keyboardFocus = nullptr;
}

void keyboardKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t keyState) {
    // Wayland sends evdev codes, and xkb key codes are those plus 8: the A key, 30, becomes 38.
    handleKey(static_cast<ThreadState*>(data), key + 8, keyState == WL_KEYBOARD_KEY_STATE_PRESSED,
              false);
}

void keyboardModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
                       uint32_t locked, uint32_t group) {
    Keyboard& keyboard = static_cast<ThreadState*>(data)->connection->keys;
    if (keyboard.state != nullptr) {
        // The compositor has already resolved the layout, so group goes in as the locked layout,
        // with 0 for the other two. It decides which table keyOf uses next.
        xkb_state_update_mask(keyboard.state, depressed, latched, locked, 0, 0, group);
    }
}

// The rate is in repeats per second and the delay in milliseconds. A rate of 0 turns repeating
// off, including a repeat that is running.
void keyboardRepeatInfo(void* data, wl_keyboard*, int32_t rate, int32_t delay) {
    Keyboard& keyboard = static_cast<ThreadState*>(data)->connection->keys;
    keyboard.repeatRate = std::max(rate, 0);
    keyboard.repeatDelay = std::max(delay, 0);
    if (keyboard.repeatRate == 0) {
        keyboard.repeating = 0;
    }
}

// The entries must stand in the order of the protocol's events, since libwayland picks them by
// position.
const wl_keyboard_listener keyboardListener = {&keyboardKeymap,    &keyboardEnter,
                                               &keyboardLeave,     &keyboardKey,
                                               &keyboardModifiers, &keyboardRepeatInfo};

// zwp_text_input_v3: an input method's text, where the compositor offers one. The method's
// commits are whole strings for the focused window; each code point is one text event (with
// the modifiers held then), as the keys' characters are. Preedit text is the method's to show.
void textEnter(void* data, zwp_text_input_v3* input, wl_surface* surface) {
    auto* state = static_cast<ThreadState*>(data);
    if (surface == nullptr || state->bySurface.find(surface) == state->bySurface.end()) {
        return;
    }
    // Enabling and the content type are pending requests that take effect together at the commit.
    zwp_text_input_v3_enable(input);
    zwp_text_input_v3_set_content_type(input, ZWP_TEXT_INPUT_V3_CONTENT_HINT_NONE,
                                       ZWP_TEXT_INPUT_V3_CONTENT_PURPOSE_NORMAL);
    zwp_text_input_v3_commit(input);
    state->textFocus = topLevelOf(state->bySurface[surface]);
}

void textLeave(void* data, zwp_text_input_v3* input, wl_surface*) {
    auto* state = static_cast<ThreadState*>(data);
    zwp_text_input_v3_disable(input);
    zwp_text_input_v3_commit(input);
    state->textFocus = nullptr;
    // Text committed but not yet confirmed by a done event must not land in the next window.
    state->pendingText.clear();
}

void textPreedit(void*, zwp_text_input_v3*, const char*, int32_t, int32_t) {}

// Holds the string until textDone, as the protocol applies a batch of changes at done. A second
// commit in one batch replaces the first.
void textCommit(void* data, zwp_text_input_v3*, const char* text) {
    static_cast<ThreadState*>(data)->pendingText = text != nullptr ? text : "";
}

// Like textPreedit, this fills its slot in the listener because libwayland aborts on an event
// whose handler is null.
void textDeleteSurrounding(void*, zwp_text_input_v3*, uint32_t, uint32_t) {}

void textDone(void* data, zwp_text_input_v3*, uint32_t) {
    auto* state = static_cast<ThreadState*>(data);
    std::string text;
    // The swap empties pendingText, so a done event that brings no new commit posts nothing.
    text.swap(state->pendingText);
    // Text goes to the window the input method entered, or else to the one with the keys.
    WindowRecord* window = state->textFocus != nullptr ? state->textFocus : state->keyboardFocus;
    if (window == nullptr || text.empty()) {
        return;
    }
    const std::uint32_t modifiers = state->currentModifiers();
    forEachCodePoint(text.data(), static_cast<int>(text.size()), [&](std::uint32_t point) {
        EventRecord record;
        record.kind = EventRecord::Kind::Text;
        record.codePoint = point;
        record.modifiers = modifiers;
        state->post(window, record);
    });
}

const zwp_text_input_v3_listener textInputListener = {
    &textEnter, &textLeave, &textPreedit, &textCommit, &textDeleteSurrounding, &textDone};

} // namespace

// The state pointer is kept as the listener's data, so the ThreadState must outlive the keyboard
// object's events.
void attachKeyboard(ThreadState* state) {
    wl_keyboard_add_listener(state->connection->keyboard, &keyboardListener, state);
}

// Does nothing until both the text input manager and the seat are there, or if a text input
// already exists, so it can be called again as globals arrive.
void attachTextInput(ThreadState* state) {
    Connection& connection = *state->connection;
    if (connection.textInputs == nullptr || connection.seat == nullptr ||
        state->textInput != nullptr) {
        return;
    }
    state->textInput =
        zwp_text_input_manager_v3_get_text_input(connection.textInputs, connection.seat);
    zwp_text_input_v3_add_listener(state->textInput, &textInputListener, state);
}

void detachTextInput(ThreadState* state) {
    if (state->textInput != nullptr) {
        zwp_text_input_v3_destroy(state->textInput);
        // Null lets attachTextInput create a new one later.
        state->textInput = nullptr;
    }
}

// Releases what dropKeymap keeps as well. The cleared pointers make a second call harmless and let
// the next keymap event build everything again.
void forgetKeyboard(Connection& connection) {
    Keyboard& keyboard = connection.keys;
    dropKeymap(keyboard);
    if (keyboard.compose != nullptr) {
        xkb_compose_state_unref(keyboard.compose);
        keyboard.compose = nullptr;
    }
    if (keyboard.composeTable != nullptr) {
        xkb_compose_table_unref(keyboard.composeTable);
        keyboard.composeTable = nullptr;
    }
    if (keyboard.context != nullptr) {
        xkb_context_unref(keyboard.context);
        keyboard.context = nullptr;
    }
}

// Posts the repeats that are due by now; it sets no timer, so its caller decides how promptly they
// come.
void ThreadState::repeatKeys() {
    Keyboard& keyboard = connection->keys;
    if (keyboard.repeating == 0 || keyboardFocus == nullptr || keyboard.repeatRate <= 0) {
        keyboard.repeating = 0;
        return;
    }
    const Clock::time_point now = Clock::now();
    // At 25 repeats per second this is 40000 microseconds.
    const auto interval = std::chrono::microseconds(1000000 / keyboard.repeatRate);
    // A thread that was busy for long makes one repeat, not a burst.
    if (now - keyboard.nextRepeat > 4 * interval) {
        keyboard.nextRepeat = now;
    }
    // Smaller delays are caught up one by one: at 40 ms, a call 100 ms late posts three repeats,
    // those due at 0, 40 and 80 ms. Adding the interval to the due time, not to now, keeps the
    // rate from drifting.
    while (keyboard.repeating != 0 && now >= keyboard.nextRepeat) {
        keyboard.nextRepeat += interval;
        handleKey(this, keyboard.repeating, true, true);
    }
}

std::uint32_t ThreadState::currentModifiers() const {
    const Keyboard& keyboard = connection->keys;
    if (keyboard.state == nullptr) {
        return 0;
    }
    // If xkb reports the modifier but neither of its keys was seen going down, as when it was held
    // before the focus came, the left side stands in for it.
    auto pick = [this](std::uint32_t pair, std::uint32_t left) {
        std::uint32_t sides = modifierKeysDown & pair;
        return sides != 0 ? sides : left;
    };
    std::uint32_t bits = 0;
    if (modifierActive(keyboard, XKB_MOD_NAME_SHIFT)) {
        bits |= pick(modifier::Shift, modifier::LeftShift);
    }
    if (modifierActive(keyboard, XKB_MOD_NAME_CTRL)) {
        bits |= pick(modifier::Control, modifier::LeftControl);
    }
    if (modifierActive(keyboard, XKB_MOD_NAME_ALT)) {
        bits |= pick(modifier::LeftAlt | modifier::RightAlt, modifier::LeftAlt);
    }
    // Layouts commonly put AltGr on Mod5 rather than Alt. Other keys can set Mod5 too, so it
    // counts only while the right Alt key is known to be down.
    if (modifierActive(keyboard, "Mod5") && (modifierKeysDown & modifier::RightAlt) != 0) {
        bits |= modifier::RightAlt; // AltGr
    }
    if (modifierActive(keyboard, XKB_MOD_NAME_LOGO)) {
        bits |= pick(modifier::LeftSystem | modifier::RightSystem, modifier::LeftSystem);
    }
    // Sets both System sides whatever xkb says, as handleKey does for its key record.
    if ((modifierKeysDown & 0x100) != 0) {
        bits |= modifier::LeftSystem | modifier::RightSystem;
    }
    return bits;
}

} // namespace quorin::platform::wayland
