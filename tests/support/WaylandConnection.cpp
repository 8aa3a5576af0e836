/*
 * Gives tests a hold on a sway session from outside the program under test. The free functions run
 * swaymsg and grim through the shell, to find, close and resize windows by title and to read
 * pixels off the screen; they need no connection object. WaylandConnection is a Wayland client
 * that sends input through a virtual pointer, a virtual keyboard and an input method, and keeps
 * its protocol objects in State. Its constructor must get through registry, devices and keymap in
 * that order, and stops with a failure text where a step fails. The input methods end in a
 * roundtrip, so the compositor has handled a request when they return. Without
 * QUORIN_TEST_WAYLAND_INPUT the same methods are stubs.
 */
#include "tests/support/WaylandConnection.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if QUORIN_TEST_WAYLAND_INPUT
#include <input-method-unstable-v2-client-protocol.h>
#include <virtual-keyboard-unstable-v1-client-protocol.h>
#include <wayland-client.h>
#include <wlr-virtual-pointer-unstable-v1-client-protocol.h>
#include <xkbcommon/xkbcommon.h>

#include <sys/mman.h>
#include <unistd.h>
#endif

namespace quorin::testing {

namespace {

// A shell command's standard output, and whether it ended with status 0.
bool capture(const std::string& command, std::string& output) {
    // Cleared first, so a command that cannot be started leaves no text of an earlier call behind.
    output.clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return false;
    }
    char buffer[65536];
    std::size_t got = 0;
    // Reads to the end of the stream before pclose, so the child can finish writing. Appending by
    // length keeps zero bytes, which the binary picture read by screenshot contains.
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, got);
    }
    // Output read so far stays in `output` even when the status is not 0.
    return pclose(pipe) == 0;
}

// A string as one word for the shell.
std::string quoted(const std::string& text) {
    // Inside single quotes the shell takes everything literally except the quote itself, so that
    // one closes the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    std::string result = "'";
    for (char c : text) {
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return result + "'";
}

// A title as a sway criterion: the whole title, its regular-expression characters escaped.
std::string titleCriterion(const std::string& title) {
    // The anchors keep a title from matching longer ones that contain it. A title a.b gives
    // [title="^a\.b$"]; the double quote is escaped too, since it would end the criterion's value.
    std::string pattern = "^";
    for (char c : title) {
        if (std::strchr("\\^$.|?*+()[]{}\"", c) != nullptr) {
            pattern += '\\';
        }
        pattern += c;
    }
    return "[title=\"" + pattern + "$\"]";
}

// The integer after `"key": ` from `from` on in a JSON text; false when there is none.
bool numberAfter(const std::string& json, std::size_t from, const char* key, int& value) {
    // Takes the first match at or after `from`, without regard to where the JSON object there
    // ends, so the caller must start inside an object that has the key.
    std::size_t at = json.find(std::string("\"") + key + "\":", from);
    if (at == std::string::npos) {
        return false;
    }
    // The 3 skips the two quotes and the colon around the key; atoi then skips the blank, so "x":
    // 12 gives 12.
    value = std::atoi(json.c_str() + at + std::strlen(key) + 3);
    return true;
}

} // namespace

// Quoting hands swaymsg the whole command as one argument. Its messages are read and dropped; only
// the exit status counts.
bool swayCommand(const std::string& command) {
    std::string output;
    return capture("swaymsg " + quoted(command) + " 2>&1", output);
}

// The status is ignored: when swaymsg gives nothing the text is empty, and swayWindowRect then
// finds no name in it and answers false.
std::string swayTree() {
    std::string output;
    capture("swaymsg -r -t get_tree 2>/dev/null", output);
    return output;
}

// Answers the content's place on the output by adding the two rectangles: a "rect" at (100, 50)
// with a "window_rect" at (2, 20) gives (102, 70), with the width and height of the "window_rect".
bool swayWindowRect(const std::string& title, WaylandRect& rect) {
    // swaymsg -r prints a node's keys in a fixed order: "rect" (the window's place on the
    // output, its borders included), ..., "window_rect" (its content inside that), ...,
    // "name", and only then its children; so the last "rect" before the name is the window's.
    const std::string tree = swayTree();
    // The title is compared in its JSON form, so a quote or backslash gets a backslash in front,
    // as in the tree's text.
    std::string name = "\"name\": \"";
    for (char c : title) {
        name += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    }
    name += "\"";
    // With several windows of the same title, the first in the tree's order is taken.
    const std::size_t at = tree.find(name);
    if (at == std::string::npos) {
        return false;
    }
    const std::size_t outer = tree.rfind("\"rect\":", at);
    const std::size_t inner = tree.rfind("\"window_rect\":", at);
    // Within one node "rect" comes before "window_rect"; the other way round the two belong to
    // different nodes and must not be added.
    if (outer == std::string::npos || inner == std::string::npos || inner < outer) {
        return false;
    }
    int x = 0;
    int y = 0;
    int dx = 0;
    int dy = 0;
    // The chain stops at the first number it cannot find, so `rect` is meaningful only when the
    // answer is true.
    bool ok = numberAfter(tree, outer, "x", x) && numberAfter(tree, outer, "y", y) &&
              numberAfter(tree, inner, "x", dx) && numberAfter(tree, inner, "y", dy) &&
              numberAfter(tree, inner, "width", rect.width) &&
              numberAfter(tree, inner, "height", rect.height);
    rect.x = x + dx;
    rect.y = y + dy;
    return ok;
}

// For the title Demo this sends [title="^Demo$"] kill. True means that swaymsg succeeded, not that
// the window has already gone, so a test still has to wait for that.
bool swayClose(const std::string& title) {
    return swayCommand(titleCriterion(title) + " kill");
}

bool swayResize(const std::string& title, int width, int height) {
    return swayCommand(titleCriterion(title) + " resize set width " + std::to_string(width) +
                       " px height " + std::to_string(height) + " px");
}

// Grim takes the area as "x,y WxH": {10, 20, 300, 200} becomes "10,20 300x200". On failure
// `pixels` is left empty.
bool screenshot(const WaylandRect& area, std::vector<std::uint32_t>& pixels) {
    pixels.clear();
    const std::string geometry = std::to_string(area.x) + "," + std::to_string(area.y) + " " +
                                 std::to_string(area.width) + "x" + std::to_string(area.height);
    std::string ppm;
    // The geometry holds a blank, so it is quoted to stay one argument. Grim's error text is kept
    // out of the picture's bytes.
    if (!capture("grim -t ppm -g " + quoted(geometry) + " - 2>/dev/null", ppm)) {
        return false;
    }
    // P6, width, height, maximum (255), one white space, then the samples.
    int width = 0;
    int height = 0;
    int maximum = 0;
    int header = 0;
    // %n stores the header's length but is not counted in sscanf's result, hence 3. A picture of
    // another size than asked for is refused, because the pixel index would no longer match the
    // area.
    if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &width, &height, &maximum, &header) != 3 ||
        maximum != 255 || width != area.width || height != area.height) {
        return false;
    }
    // Exactly one byte is skipped after the maximum; skipping all white space could swallow
    // samples that happen to have such values. For "P6\n2 1\n255\n" the header is 10 bytes long
    // and the samples start at 11.
    const std::size_t start = static_cast<std::size_t>(header) + 1;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Three bytes a pixel must be there before any is read; a cut-off picture fails here.
    if (ppm.size() < start + count * 3) {
        return false;
    }
    pixels.resize(count);
    // Read as unsigned bytes, since a signed char above 127 would extend its sign over the other
    // channels. The bytes 12 34 56 (hex) become 0x123456.
    const auto* bytes = reinterpret_cast<const unsigned char*>(ppm.data() + start);
    for (std::size_t i = 0; i < count; ++i) {
        pixels[i] = static_cast<std::uint32_t>(bytes[i * 3] << 16 | bytes[i * 3 + 1] << 8 |
                                               bytes[i * 3 + 2]);
    }
    return true;
}

// A successful 1x1 screenshot holds exactly one pixel, so index 0 exists. Pixel values run from 0
// to 0xFFFFFF, which leaves -1 free for failure.
long screenPixel(int x, int y) {
    std::vector<std::uint32_t> pixels;
    if (!screenshot({x, y, 1, 1}, pixels)) {
        return -1;
    }
    return static_cast<long>(pixels[0]);
}

#if !QUORIN_TEST_WAYLAND_INPUT

#include <wayland_input_reason.h>

// In this build the state is only the reason why there is no input, which failure() hands to the
// test.
struct WaylandConnection::State {
    std::string failure = QUORIN_TEST_WAYLAND_INPUT_REASON;
};

WaylandConnection::WaylandConnection() : WaylandConnection(Layout{}) {}
WaylandConnection::WaylandConnection(const Layout&) : state(std::make_unique<State>()) {}
WaylandConnection::~WaylandConnection() = default;
const std::string& WaylandConnection::failure() const {
    return state->failure;
}
// These stubs send nothing and answer what the real methods answer without a usable connection:
// false, or -1 for a key.
void WaylandConnection::movePointer(int, int) {}
void WaylandConnection::button(unsigned, bool) {}
void WaylandConnection::click(int, int, unsigned) {}
void WaylandConnection::wheel(int) {}
bool WaylandConnection::setLayout(const Layout&) {
    return false;
}
int WaylandConnection::keyOf(std::uint32_t, int*) const {
    return -1;
}
void WaylandConnection::key(int, bool) {}
bool WaylandConnection::type(std::initializer_list<std::uint32_t>) {
    return false;
}
bool WaylandConnection::inputMethodActive() {
    return false;
}
bool WaylandConnection::commitText(const std::string&) {
    return false;
}
bool WaylandConnection::preeditText(const std::string&) {
    return false;
}
void WaylandConnection::roundtrip() {}

#else

// The output tools/private-wayland gives sway.
constexpr int OutputWidth = 1024;
// Both sizes are the extents of movePointer's absolute motion; if the output had another size, the
// pointer would land at a scaled position instead of the given pixel.
constexpr int OutputHeight = 768;

// The listeners get this object's address as their data, so it must stay in place while the
// connection lives; the unique_ptr sees to that. Each pointer is null until its object is made,
// which is how the destructor knows what to release.
struct WaylandConnection::State {
    std::string failure;
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* pointers = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
    zwp_input_method_manager_v2* methods = nullptr;
    zwlr_virtual_pointer_v1* pointer = nullptr;
    zwp_virtual_keyboard_v1* keyboard = nullptr;
    zwp_input_method_v2* method = nullptr;
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* keys = nullptr;
    // The input method's state: what the last done event made current, and how many came.
    bool pendingActive = false;
    bool active = false;
    bool unavailable = false;
    std::uint32_t serial = 0;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

    // The requests carry a time in milliseconds with no fixed origin. Counting from the object's
    // creation on the steady clock keeps it from jumping back when the system time is set.
    std::uint32_t now() const {
        return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now() - started)
                                              .count());
    }

    // Runs once for each global the compositor announces, during the constructor's first
    // roundtrip, and binds those the tests use.
    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version) {
        auto* self = static_cast<State*>(data);
        // Binding a higher version than the compositor announced is a protocol error, hence the
        // smaller of the two.
        const auto bind = [&](const wl_interface* wanted, std::uint32_t highest) {
            return wl_registry_bind(registry, name, wanted, std::min(version, highest));
        };
        // Only the first seat is bound; all virtual devices are made on it.
        if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->seat == nullptr) {
            self->seat = static_cast<wl_seat*>(bind(&wl_seat_interface, 1));
        } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
            self->pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
                bind(&zwlr_virtual_pointer_manager_v1_interface, 1));
        } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
            self->keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
                bind(&zwp_virtual_keyboard_manager_v1_interface, 1));
        } else if (std::strcmp(interface, zwp_input_method_manager_v2_interface.name) == 0) {
            self->methods = static_cast<zwp_input_method_manager_v2*>(
                bind(&zwp_input_method_manager_v2_interface, 1));
        }
    }
    static void globalRemoved(void*, wl_registry*, std::uint32_t) {}

    // Activation is only noted here and takes effect with the next done event, as the protocol
    // groups its events.
    static void activate(void* data, zwp_input_method_v2*) {
        static_cast<State*>(data)->pendingActive = true;
    }
    static void deactivate(void* data, zwp_input_method_v2*) {
        static_cast<State*>(data)->pendingActive = false;
    }
    static void surroundingText(void*, zwp_input_method_v2*, const char*, std::uint32_t,
                                std::uint32_t) {}
    static void textChangeCause(void*, zwp_input_method_v2*, std::uint32_t) {}
    static void contentType(void*, zwp_input_method_v2*, std::uint32_t, std::uint32_t) {}
    // Makes the noted state current and counts the event. commitText and preeditText send this
    // count back with their commit, as the protocol asks, so each done event must be counted
    // exactly once.
    static void done(void* data, zwp_input_method_v2*) {
        auto* self = static_cast<State*>(data);
        self->active = self->pendingActive;
        ++self->serial;
    }
    static void methodUnavailable(void* data, zwp_input_method_v2*) {
        static_cast<State*>(data)->unavailable = true;
    }

    // The keymap of `layout` to the compositor, and a state of our own to follow the
    // modifiers: the compositor takes a virtual keyboard's modifiers only from its modifiers
    // requests, not from the keys.
    bool sendKeymap(const Layout& layout) {
        const xkb_rule_names names{"evdev", "pc105", layout.layout.c_str(), layout.variant.c_str(),
                                   layout.options.c_str()};
        // Names that xkbcommon cannot compile end here, before anything is sent or replaced, so
        // the former layout stays in use.
        xkb_keymap* made = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (made == nullptr) {
            return false;
        }
        char* text = xkb_keymap_get_as_string(made, XKB_KEYMAP_FORMAT_TEXT_V1);
        // The size includes the closing zero byte, since the compositor reads the keymap as a
        // string.
        const std::size_t size = std::strlen(text) + 1;
        const int fd = memfd_create("quorin-test-keymap", MFD_CLOEXEC);
        // A short write counts as a failure; the compositor would otherwise be handed half a
        // keymap.
        bool written = fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size);
        std::free(text);
        if (!written) {
            if (fd >= 0) {
                close(fd);
            }
            xkb_keymap_unref(made);
            return false;
        }
        zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                       static_cast<std::uint32_t>(size));
        // libwayland duplicates a descriptor when it queues the request, so this one can be closed
        // before the request is sent.
        close(fd);
        // The old state and keymap are given up only now that the new one has gone out, so that
        // keyOf and key use the keymap the compositor has.
        if (keys != nullptr) {
            xkb_state_unref(keys);
        }
        if (keymap != nullptr) {
            xkb_keymap_unref(keymap);
        }
        keymap = made;
        keys = xkb_state_new(keymap);
        // A new state has no modifier down, and this tells the compositor so.
        sendModifiers();
        // A negative result means the connection itself broke, for instance through a protocol
        // error.
        return wl_display_roundtrip(display) >= 0;
    }
    static constexpr wl_registry_listener registryListener{&global, &globalRemoved};
    // libwayland calls these by position, so their order must be that of the protocol's events. It
    // keeps the pointer instead of a copy, which is why the tables are static.
    static constexpr zwp_input_method_v2_listener methodListener{
        &activate,    &deactivate, &surroundingText,  &textChangeCause,
        &contentType, &done,       &methodUnavailable};

    // Needs both `keyboard` and `keys`, and must follow each change of `keys` to keep the
    // compositor's modifiers in step.
    void sendModifiers() {
        zwp_virtual_keyboard_v1_modifiers(
            keyboard, xkb_state_serialize_mods(keys, XKB_STATE_MODS_DEPRESSED),
            xkb_state_serialize_mods(keys, XKB_STATE_MODS_LATCHED),
            xkb_state_serialize_mods(keys, XKB_STATE_MODS_LOCKED),
            xkb_state_serialize_layout(keys, XKB_STATE_LAYOUT_EFFECTIVE));
    }
};

WaylandConnection::WaylandConnection() : WaylandConnection(Layout{}) {}

// An early return leaves later members null; the destructor and the methods cope with that.
WaylandConnection::WaylandConnection(const Layout& layout) : state(std::make_unique<State>()) {
    State& s = *state;
    s.display = wl_display_connect(nullptr);
    if (s.display == nullptr) {
        s.failure = "no Wayland compositor (WAYLAND_DISPLAY; tools/private-wayland gives one)";
        return;
    }
    s.registry = wl_display_get_registry(s.display);
    wl_registry_add_listener(s.registry, &State::registryListener, &s);
    // The globals are announced during this roundtrip, so the seat and the managers are known only
    // after it.
    wl_display_roundtrip(s.display);
    // The input method manager is not required: without it only inputMethodActive, commitText and
    // preeditText answer false.
    if (s.seat == nullptr || s.pointers == nullptr || s.keyboards == nullptr) {
        s.failure = "the compositor offers no seat, virtual pointer or virtual keyboard";
        return;
    }
    s.pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(s.pointers, s.seat);
    s.keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(s.keyboards, s.seat);
    s.context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    // The keymap must go out before the first key, which the virtual keyboard protocol refuses
    // without one.
    if (s.context == nullptr || !s.sendKeymap(layout)) {
        s.failure = "no keymap for layout \"" + layout.layout + "\" variant \"" + layout.variant +
                    "\" options \"" + layout.options + "\"";
        return;
    }
    if (s.methods != nullptr) {
        s.method = zwp_input_method_manager_v2_get_input_method(s.methods, s.seat);
        zwp_input_method_v2_add_listener(s.method, &State::methodListener, &s);
    }
    // The compositor makes the seat's keyboard of the new one only when it types: a modifier
    // key pressed and released here costs the test nothing and leaves the keymap in place
    // before the first window exists.
    const int shift = keyOf(XKB_KEY_Shift_L);
    // A layout without a left Shift has no such key, and the step is left out.
    if (shift >= 0) {
        key(shift, true);
        key(shift, false);
    }
    wl_display_roundtrip(s.display);
}

// Releases the devices before the managers that made them, and the display last, because
// destroying a protocol object still needs its connection. The null checks cover a constructor
// that stopped half way.
WaylandConnection::~WaylandConnection() {
    State& s = *state;
    if (s.method != nullptr) {
        zwp_input_method_v2_destroy(s.method);
    }
    if (s.keyboard != nullptr) {
        zwp_virtual_keyboard_v1_destroy(s.keyboard);
    }
    if (s.pointer != nullptr) {
        zwlr_virtual_pointer_v1_destroy(s.pointer);
    }
    if (s.methods != nullptr) {
        zwp_input_method_manager_v2_destroy(s.methods);
    }
    if (s.pointers != nullptr) {
        zwlr_virtual_pointer_manager_v1_destroy(s.pointers);
    }
    if (s.keyboards != nullptr) {
        zwp_virtual_keyboard_manager_v1_destroy(s.keyboards);
    }
    if (s.seat != nullptr) {
        wl_seat_destroy(s.seat);
    }
    if (s.registry != nullptr) {
        wl_registry_destroy(s.registry);
    }
    if (s.display != nullptr) {
        // Destroy requests are only queued; the roundtrip sends them and waits until the
        // compositor has handled them before the socket closes.
        wl_display_roundtrip(s.display);
        wl_display_disconnect(s.display);
    }
    // The xkb objects are local and do not depend on the connection, so they can go after it.
    if (s.keys != nullptr) {
        xkb_state_unref(s.keys);
    }
    if (s.keymap != nullptr) {
        xkb_keymap_unref(s.keymap);
    }
    if (s.context != nullptr) {
        xkb_context_unref(s.context);
    }
}

const std::string& WaylandConnection::failure() const {
    return state->failure;
}

void WaylandConnection::roundtrip() {
    if (state->display != nullptr) {
        wl_display_roundtrip(state->display);
    }
}

// The position is sent as a fraction of the output: (512, 384) of 1024 by 768 is its middle.
// Coordinates must not be negative, as the casts would make them huge.
void WaylandConnection::movePointer(int x, int y) {
    if (!isOpen()) {
        return;
    }
    zwlr_virtual_pointer_v1_motion_absolute(
        state->pointer, state->now(), static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
        OutputWidth, OutputHeight);
    // The frame marks the end of a group of pointer events that belong together.
    zwlr_virtual_pointer_v1_frame(state->pointer);
    roundtrip();
}

// The code is passed on unchanged, so it is a Linux input code such as BTN_LEFT.
void WaylandConnection::button(unsigned code, bool press) {
    if (!isOpen()) {
        return;
    }
    zwlr_virtual_pointer_v1_button(state->pointer, state->now(), code,
                                   press ? WL_POINTER_BUTTON_STATE_PRESSED
                                         : WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(state->pointer);
    roundtrip();
}

// Each of the three steps ends in its own roundtrip, so the pointer is in place before the press
// arrives.
void WaylandConnection::click(int x, int y, unsigned code) {
    movePointer(x, y);
    button(code, true);
    button(code, false);
}

void WaylandConnection::wheel(int notches) {
    if (!isOpen() || notches == 0) {
        return;
    }
    // A notch is 15 units of scroll, as a mouse wheel's driver reports it.
    zwlr_virtual_pointer_v1_axis_source(state->pointer, WL_POINTER_AXIS_SOURCE_WHEEL);
    // Distance and step count go together: two notches are 30 units and 2 steps. Positive values
    // scroll down, negative ones up.
    zwlr_virtual_pointer_v1_axis_discrete(state->pointer, state->now(),
                                          WL_POINTER_AXIS_VERTICAL_SCROLL,
                                          wl_fixed_from_int(15 * notches), notches);
    zwlr_virtual_pointer_v1_frame(state->pointer);
    roundtrip();
}

bool WaylandConnection::setLayout(const Layout& layout) {
    return isOpen() && state->sendKeymap(layout);
}

// Answers the key that produces a symbol in the first layout group of the keymap in use, and
// through `level` which shift level it takes. `level` is written only when a key is found.
int WaylandConnection::keyOf(std::uint32_t keysym, int* level) const {
    if (state->keymap == nullptr) {
        return -1;
    }
    const xkb_keycode_t last = xkb_keymap_max_keycode(state->keymap);
    // Levels are the outer loop, so a symbol found on several keys is taken where it needs the
    // fewest modifiers; on the same level the lowest key code wins.
    for (int wantedLevel = 0; wantedLevel < 4; ++wantedLevel) {
        for (xkb_keycode_t code = xkb_keymap_min_keycode(state->keymap); code <= last; ++code) {
            const xkb_keysym_t* symbols = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(
                state->keymap, code, 0, static_cast<xkb_level_index_t>(wantedLevel), &symbols);
            for (int i = 0; i < count; ++i) {
                // XKB codes are the kernel's plus 8: the key for "a" on a US layout is 38 here and
                // 30 in the answer. Codes below 8 would give negative numbers, which mean "not
                // found".
                if (symbols[i] == keysym && code >= 8) {
                    if (level != nullptr) {
                        *level = wantedLevel;
                    }
                    return static_cast<int>(code) - 8;
                }
            }
        }
    }
    return -1;
}

// Takes the kernel's code as keyOf answers it. The local state is updated with every key, so each
// press needs its release or a modifier stays down for the keys that follow.
void WaylandConnection::key(int code, bool press) {
    if (state->keyboard == nullptr || state->keys == nullptr) {
        return;
    }
    zwp_virtual_keyboard_v1_key(state->keyboard, state->now(), static_cast<std::uint32_t>(code),
                                press ? WL_KEYBOARD_KEY_STATE_PRESSED
                                      : WL_KEYBOARD_KEY_STATE_RELEASED);
    const xkb_state_component changed = xkb_state_update_key(
        state->keys, static_cast<xkb_keycode_t>(code + 8), press ? XKB_KEY_DOWN : XKB_KEY_UP);
    // An ordinary letter changes no modifier and sends only the key; Shift changes one, and the
    // compositor must hear of it before the next key.
    if (changed != 0) {
        state->sendModifiers();
    }
    roundtrip();
}

// Looks up each symbol in the current keymap and types it with the modifiers its level needs. On
// false, symbols before the failing one have already been typed; an empty list answers true.
bool WaylandConnection::type(std::initializer_list<std::uint32_t> keysyms) {
    if (!isOpen()) {
        return false;
    }
    for (std::uint32_t keysym : keysyms) {
        int level = 0;
        const int code = keyOf(keysym, &level);
        if (code < 0) {
            return false;
        }
        std::vector<int> held;
        // The level is read as two bits: 1 is Shift, 2 is the third-level key, 3 is both. "A" on a
        // US layout is at level 1, so Shift is held around the key of "a".
        if ((level & 1) != 0) {
            held.push_back(keyOf(XKB_KEY_Shift_L));
        }
        if ((level & 2) != 0) {
            held.push_back(keyOf(XKB_KEY_ISO_Level3_Shift));
        }
        for (int modifier : held) {
            if (modifier < 0) {
                return false;
            }
            key(modifier, true);
        }
        key(code, true);
        key(code, false);
        // Modifiers are released in the reverse order of their pressing, before the next symbol is
        // looked up.
        for (auto it = held.rbegin(); it != held.rend(); ++it) {
            key(*it, false);
        }
    }
    return true;
}

bool WaylandConnection::inputMethodActive() {
    if (state->method == nullptr) {
        return false;
    }
    // The roundtrip takes in activate, deactivate and done events still on their way, so the
    // answer and the serial are up to date.
    roundtrip();
    return state->active;
}

// The check comes first because it also refreshes the serial that the commit carries. The text is
// only pending until that commit applies it.
bool WaylandConnection::commitText(const std::string& utf8) {
    if (!inputMethodActive()) {
        return false;
    }
    zwp_input_method_v2_commit_string(state->method, utf8.c_str());
    zwp_input_method_v2_commit(state->method, state->serial);
    roundtrip();
    return true;
}

bool WaylandConnection::preeditText(const std::string& utf8) {
    if (!inputMethodActive()) {
        return false;
    }
    // Cursor start and end are byte offsets, not characters; both at the end put a plain cursor
    // behind the text. "né" is 3 bytes in UTF-8, so both are 3.
    const auto end = static_cast<std::int32_t>(utf8.size());
    zwp_input_method_v2_set_preedit_string(state->method, utf8.c_str(), end, end);
    zwp_input_method_v2_commit(state->method, state->serial);
    roundtrip();
    return true;
}

#endif

} // namespace quorin::testing
