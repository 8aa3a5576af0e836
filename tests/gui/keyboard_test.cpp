// Keys and text of a top-level window on a real X server, typed through XTest on the layouts a
// user has. Every case runs in a server of its own (tools/private-display), so changing its
// keyboard layout disturbs no other test.

#include "tests/support/DisplaySupport.h"

#include "quorin/gui/Window.h"
#include "quorin/platform/VirtualKey.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorin::testing {
namespace {

namespace key = platform::key;
using gui::Window;

// One hook call: a key going down or up, or a character, with the modifier bits it came with
// (for the key hooks, what modifierBits() answers inside them).
struct Stroke {
    char kind; // 'D', 'U', 'C'
    int value;
    std::uint32_t modifiers;
    bool operator==(const Stroke&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Stroke& stroke) {
    return out << stroke.kind << " 0x" << std::hex << stroke.value << " mods 0x" << stroke.modifiers
               << std::dec;
}

class KeyWindow : public Window {
public:
    KeyWindow() { setSize({200, 160}); }
    ~KeyWindow() override { hide(); }
    bool keyDown(int key) override {
        record({'D', key, modifierBits()});
        if (busy) {
            // A busy window thread: the keys that follow are already queued when it is done.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        return true;
    }
    bool keyUp(int key) override { return record({'U', key, modifierBits()}), true; }
    bool keyChar(int character, std::uint32_t modifiers) override {
        return record({'C', character, modifiers}), true;
    }
    std::vector<Stroke> strokes() {
        std::lock_guard<std::mutex> held(lock);
        return seen;
    }
    std::vector<int> characters() {
        std::vector<int> result;
        for (const Stroke& stroke : strokes()) {
            if (stroke.kind == 'C') {
                result.push_back(stroke.value);
            }
        }
        return result;
    }
    void clear() {
        std::lock_guard<std::mutex> held(lock);
        seen.clear();
    }
    // Waits for a key-up of `key`, the last message a stroke makes.
    bool waitForUp(int key) {
        return eventually([&] {
            for (const Stroke& stroke : strokes()) {
                if (stroke.kind == 'U' && stroke.value == key) {
                    return true;
                }
            }
            return false;
        });
    }

    bool busy = false;

private:
    void record(const Stroke& stroke) {
        std::lock_guard<std::mutex> held(lock);
        seen.push_back(stroke);
    }

    std::mutex lock;
    std::vector<Stroke> seen;
};

// Runs an X client tool against the test's server; false when it failed or is not installed.
bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!platform::display().isAvailable() || !server.isOpen()) {
            GTEST_SKIP() << "no X display";
        }
        if (!run("command -v setxkbmap && command -v xmodmap")) {
            GTEST_SKIP() << "setxkbmap or xmodmap missing (tools/packages.txt)";
        }
    }

    // Sets the server's keyboard layout (the test's own server: see the file's comment).
    void layout(const std::string& arguments) {
        ASSERT_TRUE(run("setxkbmap " + arguments)) << arguments;
    }

    // Shows the window and gives it the keyboard focus by clicking it, as there is no window
    // manager.
    void open(KeyWindow& window) {
        ASSERT_TRUE(window.show());
        auto xid = static_cast<::Window>(platform::display().getSystemId(window.getHandle()));
        ASSERT_TRUE(eventually([&] { return server.isViewable(xid); }));
        int x = 0;
        int y = 0;
        ASSERT_TRUE(server.origin(xid, x, y));
        server.movePointer(x + 20, y + 20);
        server.button(Button1, true);
        server.button(Button1, false);
        ASSERT_TRUE(eventually([&] {
            ::Window focus = 0;
            int revert = 0;
            XGetInputFocus(server.get(), &focus, &revert);
            return focus == xid;
        }));
    }

    // Presses and releases the key of a symbol on the layout the server has now. A connection
    // of its own, opened now, so that it knows the current layout.
    void type(std::initializer_list<KeySym> symbols) {
        TestConnection typist;
        ASSERT_TRUE(typist.isOpen());
        for (KeySym symbol : symbols) {
            ASSERT_NE(XKeysymToKeycode(typist.get(), symbol), 0) << "no key for " << symbol;
            typist.key(symbol, true);
            typist.key(symbol, false);
        }
    }

    TestConnection server;
};

// The keys a US table has no row for: each arrives with its code and its character, in typing
// order, on a layout set before the window opened and on one set while it is open.
TEST_F(KeyboardTest, GermanKeysArriveWithTheirCodesAndCharacters) {
    struct Case {
        const char* when;
        KeySym symbol;
        int code;
        int character;
    };
    const Case cases[] = {
        {"before", XK_less, key::Oem102, '<'},
        {"before", XK_adiaeresis, key::Oem7, 0xE4},
        {"before", XK_y, 'Y', 'y'}, // the key of Z on a US keyboard
        // The rest of the punctuation keys: by place, or a spare code where that is taken.
        {"before", XK_udiaeresis, key::Oem4, 0xFC},
        {"before", XK_odiaeresis, key::Oem1, 0xF6},
        {"before", XK_ssharp, key::Oem2, 0xDF},
        {"before", XK_numbersign, key::Oem5, '#'},
        {"before", XK_plus, key::OemPlus, '+'},
        {"before", XK_minus, key::OemMinus, '-'},
        {"while open", XK_less, key::Oem102, '<'},
        {"while open", XK_adiaeresis, key::Oem7, 0xE4},
        {"while open", XK_y, 'Y', 'y'},
    };
    for (bool changeWhileOpen : {false, true}) {
        SCOPED_TRACE(changeWhileOpen ? "layout set while the window is open"
                                     : "layout set before the window opens");
        layout(changeWhileOpen ? "-layout us" : "-layout de");
        KeyWindow window;
        open(window);
        if (changeWhileOpen) {
            // The US table first, so a stale one would show.
            type({XK_z});
            ASSERT_TRUE(window.waitForUp('Z'));
            layout("-layout de");
            window.clear();
        }
        for (const Case& each : cases) {
            if ((std::string(each.when) == "while open") != changeWhileOpen) {
                continue;
            }
            SCOPED_TRACE(each.symbol);
            window.clear();
            type({each.symbol});
            ASSERT_TRUE(window.waitForUp(each.code));
            std::vector<Stroke> expected{
                {'D', each.code, 0}, {'C', each.character, 0}, {'U', each.code, 0}};
            EXPECT_EQ(window.strokes(), expected);
        }
    }
}

// Switching between the layouts of one keymap (XKB groups) changes the keys at once: each key
// event names its group.
TEST_F(KeyboardTest, ASwitchToAnotherGroupTakesEffectAtOnce) {
    layout("-layout us,de");
    KeyWindow window;
    open(window);
    TestConnection typist;
    // The key of Z on a US keyboard, which types y on a German one.
    KeyCode key = XKeysymToKeycode(typist.get(), XK_z);
    ASSERT_NE(key, 0);
    struct Case {
        unsigned int group;
        int code;
        int character;
    };
    for (const Case& each : {Case{0, 'Z', 'z'}, Case{1, 'Y', 'y'}, Case{0, 'Z', 'z'}}) {
        SCOPED_TRACE(each.group);
        window.clear();
        ASSERT_TRUE(XkbLockGroup(typist.get(), XkbUseCoreKbd, each.group));
        XTestFakeKeyEvent(typist.get(), key, True, CurrentTime);
        XTestFakeKeyEvent(typist.get(), key, False, CurrentTime);
        XSync(typist.get(), False);
        ASSERT_TRUE(window.waitForUp(each.code));
        std::vector<Stroke> expected{
            {'D', each.code, 0}, {'C', each.character, 0}, {'U', each.code, 0}};
        EXPECT_EQ(window.strokes(), expected);
    }
}

// Text through the input method with no server: dead keys and Compose from Xlib's local
// method. Each character arrives once, and every key still reaches keyDown.
void expectOneCharacter(KeyWindow& window, const std::vector<KeySym>& keys, int firstKey,
                        int lastKey, int character) {
    window.clear();
    TestConnection typist;
    for (KeySym symbol : keys) {
        typist.key(symbol, true);
        typist.key(symbol, false);
    }
    ASSERT_TRUE(window.waitForUp(lastKey));
    EXPECT_EQ(window.characters(), std::vector<int>{character});
    int downs = 0;
    for (const Stroke& stroke : window.strokes()) {
        downs += stroke.kind == 'D';
    }
    EXPECT_EQ(downs, static_cast<int>(keys.size()));
    EXPECT_EQ(window.strokes().front(), (Stroke{'D', firstKey, 0}));
}

TEST_F(KeyboardTest, DeadKeysAndComposeMakeOneCharacter) {
    unsetenv("XMODIFIERS");
    layout("-layout de");
    KeyWindow window;
    open(window);
    {
        SCOPED_TRACE("dead acute, e");
        expectOneCharacter(window, {XK_dead_acute, XK_e}, key::Oem6, 'E', 0xE9);
    }
    layout("-layout us -option compose:ralt");
    {
        SCOPED_TRACE("Compose, o, c");
        expectOneCharacter(window, {XK_Multi_key, XK_o, XK_c}, key::Unmapped, 'C', 0xA9);
    }
    {
        SCOPED_TRACE("Compose, ', e");
        expectOneCharacter(window, {XK_Multi_key, XK_apostrophe, XK_e}, key::Unmapped, 'E', 0xE9);
    }
}

// A user whose XMODIFIERS names an input method server that is not running still types: the
// local method takes over. (A process of its own: the method is opened with the first window.)
TEST_F(KeyboardTest, AnAbsentInputMethodServerFallsBackToTheLocalMethod) {
    setenv("XMODIFIERS", "@im=nowhere", 1);
    layout("-layout de");
    KeyWindow window;
    open(window);
    expectOneCharacter(window, {XK_dead_acute, XK_e}, key::Oem6, 'E', 0xE9);
}

// A character outside the basic plane is one code point, not two halves or a question mark.
TEST_F(KeyboardTest, ACharacterBeyondTheBasicPlaneArrivesAsOneCodePoint) {
    layout("-layout us");
    KeyWindow window;
    open(window);
    // The keyboard changes under the open window, as xmodmap does it for a user.
    TestConnection typist;
    KeyCode spare = 0;
    int first = 0;
    int last = 0;
    XDisplayKeycodes(typist.get(), &first, &last);
    for (int code = last; code >= first && spare == 0; --code) {
        if (XkbKeycodeToKeysym(typist.get(), static_cast<KeyCode>(code), 0, 0) == NoSymbol) {
            spare = static_cast<KeyCode>(code);
        }
    }
    ASSERT_NE(spare, 0);
    ASSERT_TRUE(run("xmodmap -e 'keycode " + std::to_string(spare) + " = U1F600'"));
    type({0x101F600});
    ASSERT_TRUE(eventually([&] {
        std::vector<Stroke> strokes = window.strokes();
        return !strokes.empty() && strokes.back().kind == 'U';
    }));
    EXPECT_EQ(window.characters(), std::vector<int>{0x1F600});
    std::vector<Stroke> strokes = window.strokes();
    ASSERT_EQ(strokes.size(), 3u);
    EXPECT_EQ(strokes[0].kind, 'D');
    EXPECT_NE(strokes[0].value, 0); // a spare Oem code, or Unmapped when none is left
    EXPECT_EQ(strokes[2], (Stroke{'U', strokes[0].value, 0}));
}

// A key typed again within the same millisecond (as scripts type) is a new stroke, not one the
// input method hands back.
TEST_F(KeyboardTest, AKeyTypedQuicklyAgainCountsEveryTime) {
    layout("-layout us");
    KeyWindow window;
    open(window);
    TestConnection typist;
    KeyCode a = XKeysymToKeycode(typist.get(), XK_a);
    for (int i = 0; i < 5; ++i) {
        XTestFakeKeyEvent(typist.get(), a, True, CurrentTime);
        XTestFakeKeyEvent(typist.get(), a, False, CurrentTime);
    }
    XSync(typist.get(), False);
    ASSERT_TRUE(eventually([&] { return window.strokes().size() >= 15; }));
    std::vector<Stroke> expected;
    for (int i = 0; i < 5; ++i) {
        expected.insert(expected.end(), {{'D', 'A', 0}, {'C', 'a', 0}, {'U', 'A', 0}});
    }
    EXPECT_EQ(window.strokes(), expected);
}

// The modifiers are those of the key event, not of the keyboard by the time a busy window
// thread gets to the message: Shift is up again long before the hook for 'a' returns.
TEST_F(KeyboardTest, ShiftBelongsToTheKeyEvenWhenTheWindowThreadIsBusy) {
    layout("-layout us");
    KeyWindow window;
    window.busy = true;
    open(window);
    TestConnection typist;
    // The Shift key's own messages show the keyboard after it went down and up.
    const std::vector<Stroke> expected{
        {'D', key::Shift, Window::KeyLeftShift},
        {'D', 'A', Window::KeyLeftShift},
        {'C', 'A', Window::KeyLeftShift},
        {'U', 'A', Window::KeyLeftShift},
        {'U', key::Shift, 0},
    };
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        window.clear();
        typist.key(XK_Shift_L, true);
        typist.key(XK_a, true);
        typist.key(XK_a, false);
        typist.key(XK_Shift_L, false);
        ASSERT_TRUE(window.waitForUp(key::Shift));
        ASSERT_EQ(window.strokes(), expected);
    }
}

} // namespace
} // namespace quorin::testing
