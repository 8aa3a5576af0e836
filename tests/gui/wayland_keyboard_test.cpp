// Keys and text of a top-level window on a private sway (tools/private-wayland), typed through
// a virtual keyboard on the layouts a user has, and text committed by an input method. The
// key codes and characters are those the X11 row gives for the same keys.

#include "tests/support/Eventually.h"
#include "tests/support/WaylandConnection.h"

#include "quorin/gui/Window.h"
#include "quorin/platform/Display.h"
#include "quorin/platform/Platform.h"
#include "quorin/platform/VirtualKey.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quorin::testing {
namespace {

namespace key = platform::key;
using Layout = WaylandConnection::Layout;

struct Stroke {
    char kind; // 'D', 'U', 'C'
    int value;
    bool operator==(const Stroke&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Stroke& stroke) {
    return out << stroke.kind << " 0x" << std::hex << stroke.value << std::dec;
}

constexpr const char* Title = "quorin wayland keys";

class KeyWindow : public gui::Window {
public:
    KeyWindow() {
        setSize({200, 160});
        setTitle(Title);
    }
    ~KeyWindow() override { hide(); }
    bool keyDown(int key) override { return record({'D', key}), true; }
    bool keyUp(int key) override { return record({'U', key}), true; }
    bool keyChar(int character, std::uint32_t) override { return record({'C', character}), true; }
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

private:
    void record(const Stroke& stroke) {
        std::lock_guard<std::mutex> held(lock);
        seen.push_back(stroke);
    }

    std::mutex lock;
    std::vector<Stroke> seen;
};

class WaylandKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::strcmp(platform::backendName(), "wayland") != 0) {
            GTEST_SKIP() << "not on the wayland row (this build has none, or QUORIN_PLATFORM "
                            "is not wayland): the backend is "
                         << platform::backendName();
        }
        if (!platform::display().isAvailable()) {
            GTEST_SKIP() << "no Wayland compositor";
        }
    }

    // The keyboard and the pointer, made before any window (see WaylandConnection.h).
    void devices(const Layout& layout) {
        input = std::make_unique<WaylandConnection>(layout);
        if (!input->isOpen()) {
            GTEST_SKIP() << input->failure();
        }
    }

    // Shows the window and clicks it, so it has the keyboard focus.
    void open(KeyWindow& window) {
        ASSERT_TRUE(window.show());
        WaylandRect area;
        ASSERT_TRUE(eventually([&] { return swayWindowRect(Title, area) && area.width > 0; }))
            << "the window never showed on the compositor";
        input->click(area.x + area.width / 2, area.y + area.height / 2);
        ASSERT_TRUE(eventually([&] { return focused(); })) << "the window never got the focus";
    }

    // Whether sway has the keyboard focus on the window: the tree gives a node's "focused"
    // before its "name".
    static bool focused() {
        const std::string tree = swayTree();
        const std::size_t name = tree.find(std::string("\"name\": \"") + Title + "\"");
        if (name == std::string::npos) {
            return false;
        }
        const std::size_t flag = tree.rfind("\"focused\":", name);
        const std::string focusedTrue = "\"focused\": true";
        return flag != std::string::npos &&
               tree.compare(flag, focusedTrue.size(), focusedTrue) == 0;
    }

    void type(std::initializer_list<std::uint32_t> keysyms) {
        for (std::uint32_t keysym : keysyms) {
            ASSERT_TRUE(input->type({keysym})) << "no key for keysym 0x" << std::hex << keysym;
        }
    }

    // The keys make one character, each key still reaching keyDown.
    void expectOneCharacter(KeyWindow& window, std::initializer_list<std::uint32_t> keysyms,
                            int firstKey, int lastKey, int character) {
        window.clear();
        type(keysyms);
        ASSERT_TRUE(window.waitForUp(lastKey));
        EXPECT_EQ(window.characters(), std::vector<int>{character});
        int downs = 0;
        for (const Stroke& stroke : window.strokes()) {
            downs += stroke.kind == 'D';
        }
        EXPECT_EQ(downs, static_cast<int>(keysyms.size()));
        ASSERT_FALSE(window.strokes().empty());
        EXPECT_EQ(window.strokes().front(), (Stroke{'D', firstKey}));
    }

    std::unique_ptr<WaylandConnection> input;
};

// The keys a US table has no row for arrive with the X11 row's codes and their characters, on
// a layout the keyboard had before the window opened and on one it got while it was open.
TEST_F(WaylandKeyboardTest, GermanKeysArriveWithTheirCodesAndCharacters) {
    struct Case {
        std::uint32_t keysym;
        int code;
        int character;
    };
    const Case cases[] = {
        {XKB_KEY_less, key::Oem102, '<'},
        {XKB_KEY_adiaeresis, key::Oem7, 0xE4},
        {XKB_KEY_y, 'Y', 'y'},
        {XKB_KEY_udiaeresis, key::Oem4, 0xFC},
        {XKB_KEY_odiaeresis, key::Oem1, 0xF6},
        {XKB_KEY_ssharp, key::Oem2, 0xDF},
        {XKB_KEY_numbersign, key::Oem5, '#'},
        {XKB_KEY_plus, key::OemPlus, '+'},
        {XKB_KEY_minus, key::OemMinus, '-'},
    };
    for (bool changeWhileOpen : {false, true}) {
        SCOPED_TRACE(changeWhileOpen ? "layout set while the window is open"
                                     : "layout set before the window opens");
        devices(Layout{changeWhileOpen ? "us" : "de", "", ""});
        KeyWindow window;
        open(window);
        if (changeWhileOpen) {
            // The US table first, so a stale one would show.
            type({XKB_KEY_z});
            ASSERT_TRUE(window.waitForUp('Z'));
            ASSERT_TRUE(input->setLayout(Layout{"de", "", ""}));
        }
        for (const Case& each : cases) {
            SCOPED_TRACE(each.keysym);
            window.clear();
            type({each.keysym});
            ASSERT_TRUE(window.waitForUp(each.code));
            std::vector<Stroke> expected{{'D', each.code}, {'C', each.character}, {'U', each.code}};
            EXPECT_EQ(window.strokes(), expected);
        }
        input.reset();
    }
}

// Dead keys and Compose through xkbcommon's compose tables: one character for the sequence.
TEST_F(WaylandKeyboardTest, DeadKeysAndComposeMakeOneCharacter) {
    {
        SCOPED_TRACE("dead acute, e");
        devices(Layout{"de", "", ""});
        KeyWindow window;
        open(window);
        expectOneCharacter(window, {XKB_KEY_dead_acute, XKB_KEY_e}, key::Oem6, 'E', 0xE9);
        ASSERT_TRUE(input->setLayout(Layout{"us", "", "compose:ralt"}));
        SCOPED_TRACE("Compose, o, c");
        expectOneCharacter(window, {XKB_KEY_Multi_key, XKB_KEY_o, XKB_KEY_c}, key::Unmapped, 'C',
                           0xA9);
        SCOPED_TRACE("Compose, ', e");
        expectOneCharacter(window, {XKB_KEY_Multi_key, XKB_KEY_apostrophe, XKB_KEY_e},
                           key::Unmapped, 'E', 0xE9);
    }
}

// Text an input method commits reaches keyChar, one code point per character (one beyond the
// basic plane too), with no key events.
TEST_F(WaylandKeyboardTest, TextAnInputMethodCommitsArrivesAsCharacters) {
    devices(Layout{"us", "", ""});
    KeyWindow window;
    open(window);
    ASSERT_TRUE(eventually([&] { return input->inputMethodActive(); }))
        << "the window never enabled text input (zwp_text_input_v3) with the focus";
    window.clear();
    ASSERT_TRUE(input->commitText("\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"));
    const std::vector<int> expected{0xE4, 0x20AC, 0x1F600};
    ASSERT_TRUE(eventually([&] { return window.characters().size() >= expected.size(); }));
    EXPECT_EQ(window.characters(), expected);
    for (const Stroke& stroke : window.strokes()) {
        EXPECT_EQ(stroke.kind, 'C') << stroke;
    }
}

} // namespace
} // namespace quorin::testing
