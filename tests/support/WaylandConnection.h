#pragma once

// The tests' own side of a private sway (tools/private-wayland): real input through one
// virtual pointer and one virtual keyboard, a stand-in input method, the window manager's
// actions through swaymsg and what the screen shows through grim. The Wayland headers stay in
// the .cpp, so a test that includes this needs none of them.
//
// Make the connection before the windows under test: the compositor gives a new keyboard's
// keymap to the seat when it first types, and a keyboard made after a window was focused has
// lost its first press now and then. A window is in sway's tree (swayWindowRect) a little
// before the compositor sends input to it: wait for the pointer's enter, or for the window's
// content on the screen, before a click that must not be lost.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace quorin::testing {

// An area of the compositor's output (or of a window on it), in its logical pixels.
struct WaylandRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class WaylandConnection {
public:
    // A keyboard layout as xkbcommon names it ("de", "nodeadkeys", "compose:ralt").
    struct Layout {
        std::string layout = "us";
        std::string variant;
        std::string options;
    };

    // Linux's codes of the pointer buttons (linux/input-event-codes.h).
    static constexpr unsigned LeftButton = 0x110;
    static constexpr unsigned RightButton = 0x111;
    static constexpr unsigned MiddleButton = 0x112;

    // On the US layout, or on the one given.
    WaylandConnection();
    explicit WaylandConnection(const Layout& layout);
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    // Why this connection cannot serve: no compositor, the protocols were not built in, the
    // compositor does not offer one of them; empty when it can.
    const std::string& failure() const;
    bool isOpen() const { return failure().empty(); }

    // The pointer, in output coordinates; buttons by Linux code; the wheel in notches (a
    // positive count scrolls down, as a finger pulling the wheel towards the user).
    void movePointer(int x, int y);
    void button(unsigned code, bool press);
    void click(int x, int y, unsigned code = LeftButton);
    void wheel(int notches);

    // A new keymap for the keyboard (the compositor hands it to the focused client).
    bool setLayout(const Layout& layout);
    // The evdev code of the key that types `keysym` on the current layout, in its first group,
    // and the shift level it needs (0 plain, 1 Shift, 2 AltGr, 3 both); -1 when none does.
    int keyOf(std::uint32_t keysym, int* level = nullptr) const;
    // One key by evdev code; the compositor keeps the modifier state from the keys it sees.
    void key(int code, bool press);
    // Presses and releases the key of each symbol, with Shift or AltGr held as its level
    // needs; false (and nothing typed from there on) when a symbol has no key.
    bool type(std::initializer_list<std::uint32_t> keysyms);

    // The stand-in input method: active once the focused client has enabled text input.
    bool inputMethodActive();
    // Commits `utf8` as the input method's text (with the serial of the last state it saw);
    // false when it is not active.
    bool commitText(const std::string& utf8);
    // Sets (or with "" clears) the pre-edit text, the cursor at its end.
    bool preeditText(const std::string& utf8);

    // Waits until the compositor has handled every request so far, dispatching its events.
    void roundtrip();

private:
    struct State;
    std::unique_ptr<State> state;
};

// swaymsg against the private sway (SWAYSOCK): one command; the tree as JSON.
bool swayCommand(const std::string& command);
std::string swayTree();
// The window titled `title` (the first), as the tree places it: its content area on the
// output. False when no window has that title.
bool swayWindowRect(const std::string& title, WaylandRect& rect);
// The close box: sway asks the window to close, as its user would.
bool swayClose(const std::string& title);
// The user drags the window's border to the size given.
bool swayResize(const std::string& title, int width, int height);
// What the output shows in `area` (grim), as 0xRRGGBB per pixel, rows top to bottom.
bool screenshot(const WaylandRect& area, std::vector<std::uint32_t>& pixels);
// One pixel of the output as 0xRRGGBB; -1 when it cannot be read.
long screenPixel(int x, int y);

} // namespace quorin::testing
