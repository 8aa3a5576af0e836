// The tests' own side of a private sway, on a probe client of the test's own (an xdg-shell
// top-level drawn from shared memory, with text input): keys typed through the virtual
// keyboard arrive with the layout's symbols and modifiers, clicks at the window's place
// arrive at its surface, sway's close and resize reach the client, grim reads back exactly
// what the client drew, and the stand-in input method's text arrives through text input.

#include "tests/support/WaylandConnection.h"

#include <gtest/gtest.h>

#include <text-input-unstable-v3-client-protocol.h>
#include <wayland-client.h>
#include <xdg-shell-client-protocol.h>
#include <xkbcommon/xkbcommon.h>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace quorin::testing {
namespace {

// The sway helpers look the window up by this title, so it has to match what the Probe constructor
// sets on its top-level.
constexpr const char* Title = "quorin probe";

// One key event, translated when it arrived: `shift` is the state at that moment, not at the time
// of the check. The defaulted comparison covers all three fields, which lets a test compare whole
// vectors.
struct KeySeen {
    xkb_keysym_t keysym;
    bool press;
    bool shift;
    bool operator==(const KeySeen&) const = default;
};

// Lets GoogleTest print a KeySeen in a failed comparison; a shifted press of Z reads "press 0x5a
// shift". The switch back to std::dec keeps later numbers on the same stream decimal.
std::ostream& operator<<(std::ostream& out, const KeySeen& key) {
    return out << (key.press ? "press 0x" : "release 0x") << std::hex << key.keysym << std::dec
               << (key.shift ? " shift" : "");
}

// Wayland's button event has no position of its own, so `x` and `y` are the surface coordinates of
// the last enter or motion before it.
struct ButtonSeen {
    std::uint32_t button;
    bool press;
    int x;
    int y;
};

// One top-level of one colour, and what reaches it.
class Probe {
public:
    // Connects, binds the globals, maps the window and waits until it has been drawn once. An
    // early return leaves `ok` false and the remaining pointers null, which the destructor allows
    // for.
    explicit Probe(std::uint32_t colour) : colour(colour) {
        display = wl_display_connect(nullptr);
        if (display == nullptr) {
            return;
        }
        registry = wl_display_get_registry(display);
        wl_registry_add_listener(registry, &registryListener, this);
        // The roundtrip returns once the compositor has answered the registry request, so global()
        // has run for the globals it announced and the pointers tested next are settled.
        wl_display_roundtrip(display);
        // The text input manager is left out of this test on purpose of use: without it the window
        // still works, but `textEntered` stays false.
        if (compositor == nullptr || shm == nullptr || shell == nullptr || seat == nullptr) {
            return;
        }
        wl_seat_add_listener(seat, &seatListener, this);
        // This roundtrip brings in the seat's capabilities, where the keyboard and the pointer are
        // fetched. That happens before the window is mapped, so their listeners are in place for
        // its first enter events.
        wl_display_roundtrip(display);
        surface = wl_compositor_create_surface(compositor);
        xdgSurface = xdg_wm_base_get_xdg_surface(shell, surface);
        xdg_surface_add_listener(xdgSurface, &xdgSurfaceListener, this);
        toplevel = xdg_surface_get_toplevel(xdgSurface);
        xdg_toplevel_add_listener(toplevel, &toplevelListener, this);
        xdg_toplevel_set_title(toplevel, Title);
        if (textInputs != nullptr) {
            textInput = zwp_text_input_manager_v3_get_text_input(textInputs, seat);
            zwp_text_input_v3_add_listener(textInput, &textListener, this);
        }
        // This commit carries no buffer, as xdg-shell demands for the first one. The compositor
        // answers with a configure, and surfaceConfigure() then draws and attaches the first
        // buffer.
        wl_surface_commit(surface);
        ok = dispatchUntil([&] { return drawn; });
    }
    // Objects go in the reverse order of their making: xdg-shell wants the top-level gone before
    // its xdg_surface, and that before the wl_surface. The display comes last, since the destroy
    // requests travel over it.
    ~Probe() {
        if (buffer != nullptr) {
            wl_buffer_destroy(buffer);
        }
        if (textInput != nullptr) {
            zwp_text_input_v3_destroy(textInput);
        }
        if (toplevel != nullptr) {
            xdg_toplevel_destroy(toplevel);
        }
        if (xdgSurface != nullptr) {
            xdg_surface_destroy(xdgSurface);
        }
        if (surface != nullptr) {
            wl_surface_destroy(surface);
        }
        if (keys != nullptr) {
            xkb_state_unref(keys);
        }
        if (keymap != nullptr) {
            xkb_keymap_unref(keymap);
        }
        // The context needs no test for an early return of the constructor: its member initializer
        // runs for every probe.
        xkb_context_unref(context);
        if (display != nullptr) {
            wl_display_disconnect(display);
        }
    }

    // Dispatches the probe's events until `condition` holds or ten seconds pass.
    bool dispatchUntil(const std::function<bool()>& condition) {
        // A steady clock keeps the limit at ten seconds even if the system time is changed. The
        // condition is tested before any dispatch, so one that already holds returns true at once.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition()) {
            // Callbacks only queue their requests. Without the flush an acknowledgement or a drawn
            // buffer could stay in the client while both sides wait.
            if (std::chrono::steady_clock::now() > end || wl_display_flush(display) < 0) {
                return false;
            }
            // wl_display_prepare_read() refuses while events are still queued, so these are
            // dispatched first. Once it succeeds, it must be paired with either a read or a
            // cancel, as the two branches below do.
            while (wl_display_prepare_read(display) != 0) {
                wl_display_dispatch_pending(display);
            }
            pollfd wanted{wl_display_get_fd(display), POLLIN, 0};
            // The 50 ms limit matters for conditions that no Wayland event announces, such as
            // sway's window tree or a screenshot: on a quiet connection they are still tried again
            // up to about 20 times a second.
            if (poll(&wanted, 1, 50) > 0) {
                wl_display_read_events(display);
            } else {
                wl_display_cancel_read(display);
            }
            // Reading only puts the events in the queue; the listeners run here, and so the fields
            // that conditions look at change here.
            if (wl_display_dispatch_pending(display) < 0) {
                return false;
            }
        }
        return true;
    }

    bool ok = false;
    std::uint32_t colour;
    // The size drawn as long as the compositor leaves the choice to the client;
    // TheScreenShowsWhatTheClientDrew expects exactly these numbers.
    int width = 200;
    int height = 150;
    // Set by the first complete draw() and not reset by later ones, so it tells that the window
    // has had content, not that the newest size is drawn.
    bool drawn = false;
    bool closeAsked = false;
    bool focused = false;
    bool pointerIn = false;
    // Grows with each key event until a test clears it, so clear it before typing when only the
    // new keys count.
    std::vector<KeySeen> keysSeen;
    std::vector<ButtonSeen> buttons;
    // One entry for each done event that carried text, not one for each character.
    std::vector<std::string> committed;
    bool textEntered = false;

private:
    // Makes a new buffer of the current size, fills it with the colour and commits it. At 200 by
    // 150 a row takes 800 bytes and the whole buffer 120000.
    void draw() {
        const int stride = width * 4;
        const int size = stride * height;
        const int fd = memfd_create("quorin-probe", MFD_CLOEXEC);
        if (fd < 0 || ftruncate(fd, size) != 0) {
            return;
        }
        // The mapping has to be shared: the compositor reads the pixels through the file
        // descriptor, and writes to a private mapping would not reach it.
        void* data = mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE,
                          MAP_SHARED, fd, 0);
        auto* pixels = static_cast<std::uint32_t*>(data);
        for (int i = 0; i < width * height; ++i) {
            // For the colour 0x3366CC this stores 0xFF3366CC. XRGB8888 ignores the top byte, so
            // the window is opaque whatever stands there.
            pixels[i] = 0xFF000000u | colour;
        }
        munmap(data, static_cast<std::size_t>(size));
        wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
        if (buffer != nullptr) {
            wl_buffer_destroy(buffer);
        }
        buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
        // The pool and the descriptor can go at once: the buffer keeps the pool's memory alive on
        // the compositor's side, and libwayland duplicated the descriptor when the request was
        // queued.
        wl_shm_pool_destroy(pool);
        close(fd);
        // Attach and damage are only pending state; the commit applies both together, so the
        // compositor does not show a half-changed surface.
        wl_surface_attach(surface, buffer, 0, 0);
        wl_surface_damage(surface, 0, 0, width, height);
        wl_surface_commit(surface);
        drawn = true;
    }

    // Runs once for each global announced and binds those the probe uses. The version given to
    // each bind also limits which events can arrive, and the listener tables below rely on that.
    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t) {
        auto* self = static_cast<Probe*>(data);
        if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
            self->compositor = static_cast<wl_compositor*>(
                wl_registry_bind(registry, name, &wl_compositor_interface, 4));
        } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
            self->shm =
                static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
            self->shell = static_cast<xdg_wm_base*>(
                wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
            // The listener is added right at the bind so that a ping finds its handler whenever it
            // comes.
            xdg_wm_base_add_listener(self->shell, &shellListener, self);
        } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->seat == nullptr) {
            // The keyboard and the pointer inherit version 5 from the seat. Raising it would let
            // newer events in, which need entries in their listeners. If there are several seats,
            // the first one announced is kept.
            self->seat =
                static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 5));
        } else if (std::strcmp(interface, zwp_text_input_manager_v3_interface.name) == 0) {
            self->textInputs = static_cast<zwp_text_input_manager_v3*>(
                wl_registry_bind(registry, name, &zwp_text_input_manager_v3_interface, 1));
        }
    }
    // Handlers with nothing to do still have to exist: libwayland aborts the client when an event
    // arrives whose listener entry is null.
    static void globalRemoved(void*, wl_registry*, std::uint32_t) {}
    static void ping(void*, xdg_wm_base* shell, std::uint32_t serial) {
        xdg_wm_base_pong(shell, serial);
    }
    // Closes a configure sequence: toplevelConfigure() has stored any new size by now. The
    // acknowledgement must precede the commit in draw(), because that commit is what answers this
    // serial.
    static void surfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
        auto* self = static_cast<Probe*>(data);
        xdg_surface_ack_configure(surface, serial);
        self->draw();
    }
    static void toplevelConfigure(void* data, xdg_toplevel*, std::int32_t width,
                                  std::int32_t height, wl_array*) {
        auto* self = static_cast<Probe*>(data);
        // Zero means that the client may choose, so the present size stays. After a resize to 320
        // by 240 the new numbers are stored here, and the draw that follows makes a buffer of
        // 307200 bytes.
        if (width > 0 && height > 0) {
            self->width = width;
            self->height = height;
        }
    }
    // Only notes the request; the window stays up until the probe is destroyed, so a test can go
    // on using it.
    static void toplevelClose(void* data, xdg_toplevel*) {
        static_cast<Probe*>(data)->closeAsked = true;
    }
    static void capabilities(void* data, wl_seat* seat, std::uint32_t caps) {
        auto* self = static_cast<Probe*>(data);
        // Capabilities can be announced again when the seat's devices change; the null tests keep
        // a second announcement from fetching a second keyboard or pointer.
        if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && self->keyboard == nullptr) {
            self->keyboard = wl_seat_get_keyboard(seat);
            wl_keyboard_add_listener(self->keyboard, &keyboardListener, self);
        }
        if ((caps & WL_SEAT_CAPABILITY_POINTER) != 0 && self->pointer == nullptr) {
            self->pointer = wl_seat_get_pointer(seat);
            wl_pointer_add_listener(self->pointer, &pointerListener, self);
        }
    }
    static void seatName(void*, wl_seat*, const char*) {}
    // Comes with the first keymap and again when the layout changes, and replaces both keymap and
    // state, so later keys are translated by the new layout.
    static void keymapEvent(void* data, wl_keyboard*, std::uint32_t, std::int32_t fd,
                            std::uint32_t size) {
        auto* self = static_cast<Probe*>(data);
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        // The mapping outlives the descriptor, so it can be closed before the text is read, and
        // the early return below does not leak it.
        close(fd);
        if (text == MAP_FAILED) {
            return;
        }
        xkb_keymap* made =
            xkb_keymap_new_from_string(self->context, static_cast<char*>(text),
                                       XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
        munmap(text, size);
        // A keymap that does not compile leaves the former one, with its state, in use.
        if (made == nullptr) {
            return;
        }
        if (self->keys != nullptr) {
            xkb_state_unref(self->keys);
        }
        if (self->keymap != nullptr) {
            xkb_keymap_unref(self->keymap);
        }
        self->keymap = made;
        // A new state starts with no modifier held; the next modifiersEvent() fills it in.
        self->keys = xkb_state_new(made);
    }
    // Keys already held when the focus arrives are listed in the unnamed array and are not
    // recorded as presses.
    static void keyboardEnter(void* data, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {
        static_cast<Probe*>(data)->focused = true;
    }
    static void keyboardLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
        static_cast<Probe*>(data)->focused = false;
    }
    // Records the key with the symbol that the present layout and modifiers give it. Keys that
    // come before a usable keymap are dropped, as they have no symbol yet.
    static void keyEvent(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
                         std::uint32_t state) {
        auto* self = static_cast<Probe*>(data);
        if (self->keys == nullptr) {
            return;
        }
        // XKB keycodes are the kernel's codes plus 8, so key 44 is looked up as 52. The modifier
        // query returns a negative number when the keymap has no such modifier, hence the test for
        // more than 0.
        self->keysSeen.push_back({xkb_state_key_get_one_sym(self->keys, key + 8),
                                  state == WL_KEYBOARD_KEY_STATE_PRESSED,
                                  xkb_state_mod_name_is_active(self->keys, XKB_MOD_NAME_SHIFT,
                                                               XKB_STATE_MODS_EFFECTIVE) > 0});
    }
    static void modifiersEvent(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                               std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
        auto* self = static_cast<Probe*>(data);
        if (self->keys != nullptr) {
            // The compositor's masks are the one source of modifier state here; keyEvent() does
            // not feed keys into it. The layout group comes as a single number and goes in as the
            // locked layout, with the other two left at 0.
            xkb_state_update_mask(self->keys, depressed, latched, locked, 0, 0, group);
        }
    }
    static void repeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
    // Takes the position from the enter as well, since a click may follow with no motion in
    // between. Coordinates are fixed point with 256 steps to the unit, so 7680 becomes 30 and
    // fractions are cut off.
    static void pointerEnter(void* data, wl_pointer*, std::uint32_t, wl_surface*, wl_fixed_t x,
                             wl_fixed_t y) {
        auto* self = static_cast<Probe*>(data);
        self->pointerIn = true;
        self->x = wl_fixed_to_int(x);
        self->y = wl_fixed_to_int(y);
    }
    static void pointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface*) {
        static_cast<Probe*>(data)->pointerIn = false;
    }
    static void pointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
        auto* self = static_cast<Probe*>(data);
        self->x = wl_fixed_to_int(x);
        self->y = wl_fixed_to_int(y);
    }
    static void pointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t,
                              std::uint32_t button, std::uint32_t state) {
        auto* self = static_cast<Probe*>(data);
        self->buttons.push_back(
            {button, state == WL_POINTER_BUTTON_STATE_PRESSED, self->x, self->y});
    }
    static void pointerAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
    static void pointerFrame(void*, wl_pointer*) {}
    static void pointerAxisSource(void*, wl_pointer*, std::uint32_t) {}
    static void pointerAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
    static void pointerAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
    // Enabling is pending until the commit. Only after it can the compositor make an input method
    // active for this client, which the text input test waits for.
    static void textEnter(void* data, zwp_text_input_v3* input, wl_surface*) {
        auto* self = static_cast<Probe*>(data);
        zwp_text_input_v3_enable(input);
        zwp_text_input_v3_commit(input);
        self->textEntered = true;
    }
    static void textLeave(void* data, zwp_text_input_v3* input, wl_surface*) {
        zwp_text_input_v3_disable(input);
        zwp_text_input_v3_commit(input);
        static_cast<Probe*>(data)->textEntered = false;
    }
    static void preedit(void*, zwp_text_input_v3*, const char*, std::int32_t, std::int32_t) {}
    // Text is held back here because the protocol applies it with the done event; a null text
    // counts as empty.
    static void commitString(void* data, zwp_text_input_v3*, const char* text) {
        static_cast<Probe*>(data)->pendingText = text != nullptr ? text : "";
    }
    static void deleteSurrounding(void*, zwp_text_input_v3*, std::uint32_t, std::uint32_t) {}
    // Moves the held text to `committed`. A done without text adds no entry, and the clearing
    // keeps the next done from delivering the same text twice.
    static void textDone(void* data, zwp_text_input_v3*, std::uint32_t) {
        auto* self = static_cast<Probe*>(data);
        if (!self->pendingText.empty()) {
            self->committed.push_back(self->pendingText);
        }
        self->pendingText.clear();
    }

    // The tables are static because libwayland keeps the pointer it is given, not a copy. Their
    // entries must follow the order of the events in each protocol.
    static constexpr wl_registry_listener registryListener{&global, &globalRemoved};
    static constexpr xdg_wm_base_listener shellListener{&ping};
    static constexpr xdg_surface_listener xdgSurfaceListener{&surfaceConfigure};
    // The events after close come with versions above the one bound.
    static constexpr xdg_toplevel_listener toplevelListener{&toplevelConfigure, &toplevelClose,
                                                            nullptr, nullptr};
    static constexpr wl_seat_listener seatListener{&capabilities, &seatName};
    static constexpr wl_keyboard_listener keyboardListener{
        &keymapEvent, &keyboardEnter, &keyboardLeave, &keyEvent, &modifiersEvent, &repeatInfo};
    // The final null entry belongs to an event of seat version 8, which cannot arrive on a seat
    // bound at version 5.
    static constexpr wl_pointer_listener pointerListener{
        &pointerEnter, &pointerLeave,      &pointerMotion,   &pointerButton,       &pointerAxis,
        &pointerFrame, &pointerAxisSource, &pointerAxisStop, &pointerAxisDiscrete, nullptr};
    static constexpr zwp_text_input_v3_listener textListener{
        &textEnter, &textLeave, &preedit, &commitString, &deleteSurrounding, &textDone};

    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* shell = nullptr;
    wl_seat* seat = nullptr;
    wl_keyboard* keyboard = nullptr;
    wl_pointer* pointer = nullptr;
    zwp_text_input_manager_v3* textInputs = nullptr;
    zwp_text_input_v3* textInput = nullptr;
    wl_surface* surface = nullptr;
    xdg_surface* xdgSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    wl_buffer* buffer = nullptr;
    // Created before the constructor's body runs, so it is there when the first keymap arrives
    // during a roundtrip.
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* keymap = nullptr;
    xkb_state* keys = nullptr;
    std::string pendingText;
    // Stays at -1 until the pointer first enters, so a button recorded without an enter cannot
    // pass for one at a real place.
    int x = -1;
    int y = -1;
};

class WaylandInputTest : public ::testing::Test {
protected:
    // The devices first, then the probe (see WaylandConnection.h); both or a skip.
    void start(const WaylandConnection::Layout& layout) {
        input = std::make_unique<WaylandConnection>(layout);
        if (!input->isOpen()) {
            GTEST_SKIP() << input->failure();
        }
        // The screenshot test compares against this same colour, so the two must change together.
        probe = std::make_unique<Probe>(0x3366CC);
        ASSERT_TRUE(probe->ok) << "the probe's window never showed";
        // Drawing does not mean that sway has placed the window yet. This waits for its tree to
        // list the title with a real width and leaves the rectangle in `area` for the tests.
        ASSERT_TRUE(eventually([&] { return swayWindowRect(Title, area) && area.width > 0; }));
        std::printf("the probe's window at %d,%d %dx%d\n", area.x, area.y, area.width, area.height);
    }
    template <typename Condition>
    bool eventually(Condition condition) {
        // Waiting has to dispatch the probe's events, or the fields the conditions read would not
        // change. Without a probe the condition is simply tried once.
        return probe != nullptr ? probe->dispatchUntil(condition) : condition();
    }

    // Members are destroyed in reverse order, so the probe disconnects while the input devices
    // still exist.
    std::unique_ptr<WaylandConnection> input;
    std::unique_ptr<Probe> probe;
    WaylandRect area;
};

// Each key arrives with the symbol its layout gives it and Shift where the level needs it:
// the keymap and the modifiers reach the client from the virtual keyboard.
TEST_F(WaylandInputTest, KeysArriveWithTheLayoutsSymbolsAndModifiers) {
    start({"de", "", ""});
    ASSERT_TRUE(eventually([&] { return probe->focused; }));
    struct Case {
        xkb_keysym_t typed;
        bool shift;
    };
    // On the German layout y and z trade places compared with the US one, so the y shows that the
    // layout is used, and the capital Z needs Shift.
    for (const Case& each : {Case{XKB_KEY_adiaeresis, false}, Case{XKB_KEY_y, false},
                             Case{XKB_KEY_Z, true}, Case{XKB_KEY_ssharp, false}}) {
        SCOPED_TRACE(each.typed);
        probe->keysSeen.clear();
        ASSERT_TRUE(input->type({each.typed}));
        // Waits for the release, which ends the stroke; stopping at the press could leave the list
        // one event short.
        ASSERT_TRUE(eventually([&] {
            for (const KeySeen& key : probe->keysSeen) {
                if (key.keysym == each.typed && !key.press) {
                    return true;
                }
            }
            return false;
        }));
        // Shift's own press and release are recorded too, under other symbols; only the events of
        // the typed key are compared.
        std::vector<KeySeen> keys;
        for (const KeySeen& key : probe->keysSeen) {
            if (key.keysym == each.typed) {
                keys.push_back(key);
            }
        }
        // The release must carry Shift as well, so for the Z the modifier has to be let go after
        // the key, not before.
        EXPECT_EQ(keys, (std::vector<KeySeen>{{each.typed, true, each.shift},
                                              {each.typed, false, each.shift}}));
    }
    // A new layout takes effect for the keys after it.
    ASSERT_TRUE(input->setLayout({"us", "", ""}));
    probe->keysSeen.clear();
    ASSERT_TRUE(input->type({XKB_KEY_z}));
    ASSERT_TRUE(eventually([&] { return probe->keysSeen.size() >= 2; }));
    EXPECT_EQ(probe->keysSeen.front(), (KeySeen{XKB_KEY_z, true, false}));
    // Code 44 gives y on the German layout, so this answer shows that the lookup follows the new
    // layout too.
    EXPECT_EQ(input->keyOf(XKB_KEY_z), 44) << "KEY_Z of linux/input-event-codes.h";
}

// A click at a place on the output arrives at that place of the window's surface.
TEST_F(WaylandInputTest, AClickArrivesWhereTheWindowIs) {
    start({});
    // sway's tree has the window before its input goes there: the enter says it does.
    input->movePointer(area.x + 30, area.y + 40);
    ASSERT_TRUE(eventually([&] { return probe->pointerIn; }));
    input->click(area.x + 30, area.y + 40);
    ASSERT_TRUE(eventually([&] { return probe->buttons.size() >= 2; }))
        << "pointer on the window: " << probe->pointerIn << ", buttons " << probe->buttons.size();
    // The wait accepts two or more events; this rules out a doubled click.
    ASSERT_EQ(probe->buttons.size(), 2u);
    EXPECT_EQ(probe->buttons[0].button, WaylandConnection::LeftButton);
    EXPECT_TRUE(probe->buttons[0].press);
    EXPECT_FALSE(probe->buttons[1].press);
    // Output coordinates went in and surface coordinates come out: for a window at 100,50 the
    // click at 130,90 arrives as 30,40.
    EXPECT_EQ(probe->buttons[0].x, 30);
    EXPECT_EQ(probe->buttons[0].y, 40);
}

// What grim reads is what the client drew, pixel for pixel, and the window has its own size.
TEST_F(WaylandInputTest, TheScreenShowsWhatTheClientDrew) {
    start({});
    EXPECT_EQ(area.width, 200);
    EXPECT_EQ(area.height, 150);
    // The compositor draws the output on its own frame clock, after it placed the window.
    std::vector<std::uint32_t> pixels;
    // Kept outside the lambda so that the count of the last attempt is there for the checks below.
    // They report a failure, so the result of the wait itself is not tested.
    std::size_t wrong = 0;
    eventually([&] {
        wrong = 0;
        // A shot that failed or does not have the 30000 pixels of the window counts as not ready
        // and is taken again.
        if (!screenshot(area, pixels) || pixels.size() != 200u * 150u) {
            return false;
        }
        for (std::uint32_t pixel : pixels) {
            wrong += pixel != 0x3366CC;
        }
        return wrong == 0;
    });
    // Has to stop the test if the size is wrong, because the next message reads the first pixel.
    ASSERT_EQ(pixels.size(), 200u * 150u);
    EXPECT_EQ(wrong, 0u) << "first pixel 0x" << std::hex << pixels[0];
    // Five pixels past the right edge the colour must differ; otherwise a screen filled with it
    // would pass the test above.
    EXPECT_NE(screenPixel(area.x + area.width + 5, area.y), 0x3366CC) << "beside the window";
}

// The close box and the border's drag, as the user works them in sway.
TEST_F(WaylandInputTest, SwaysCloseAndResizeReachTheClient) {
    start({});
    ASSERT_TRUE(swayResize(Title, 320, 240));
    // The client learns its size first and sway's tree is read afterwards, so both sides of the
    // resize are checked.
    ASSERT_TRUE(eventually([&] { return probe->width == 320 && probe->height == 240; }));
    ASSERT_TRUE(eventually([&] { return swayWindowRect(Title, area) && area.width == 320; }));
    EXPECT_EQ(area.height, 240);
    EXPECT_FALSE(probe->closeAsked);
    ASSERT_TRUE(swayClose(Title));
    EXPECT_TRUE(eventually([&] { return probe->closeAsked; }));
    // A title that matches no window must be reported as a failure, which gives the successful
    // close above its meaning.
    EXPECT_FALSE(swayClose("no such window"));
}

// The stand-in input method becomes active when the focused client enables text input, and
// what it commits arrives there.
TEST_F(WaylandInputTest, TheInputMethodsTextArrivesThroughTextInput) {
    start({});
    ASSERT_TRUE(eventually([&] { return probe->textEntered; }))
        << "the compositor offers no text input, or the probe never got the focus";
    // The probe's enable has to pass through the compositor before the input method becomes
    // active, so text is committed only after this wait.
    ASSERT_TRUE(eventually([&] { return input->inputMethodActive(); }));
    ASSERT_TRUE(input->commitText("\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"));
    ASSERT_TRUE(eventually([&] { return !probe->committed.empty(); }));
    // The bytes must come back unchanged and as a single entry; text split over two done events
    // would fail here.
    EXPECT_EQ(probe->committed, std::vector<std::string>{"\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"});
}

} // namespace
} // namespace quorin::testing
