// Where real input goes (XTest on X11, SendInput on Windows): keys, text and the wheel to the
// top-level window, the pointer to the window under it or to the one a held button keeps it
// in, with one entry and one leave per visit.

#include "tests/platform/Recorder.h"

#include "quorin/platform/VirtualKey.h"

#include <algorithm>

#if !defined(_WIN32)
#include <X11/keysym.h>
#endif

namespace quorin::testing {
namespace {

using platform::display;

#if defined(_WIN32)
constexpr int keyOfA = 'A';
constexpr int keyOfShift = 0xA0; // VK_LSHIFT
#else
constexpr KeySym keyOfA = XK_a;
constexpr KeySym keyOfShift = XK_Shift_L;
#endif

bool isPointer(Recorded::Kind kind) {
    return kind == Recorded::PointerEntered || kind == Recorded::PointerMoved ||
           kind == Recorded::PointerButton || kind == Recorded::PointerLeft ||
           kind == Recorded::Wheel;
}

// A top-level window with a child view at (20, 20), 80 × 60, both shown, quiet, and where
// they are on the screen.
class InputTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(server.isOpen());
        // Away from where the windows will be, so they appear with the pointer outside.
        server.movePointer(2, 2);
        top = topLevel(200, 150);
        ASSERT_NE(top, nullptr);
        view = child(top, 20, 20, 80, 60);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(shownAndActive(top));
        ASSERT_TRUE(eventually([&] { return server.isViewable(display().getSystemId(view)); }));
        ASSERT_TRUE(server.origin(display().getSystemId(top), topX, topY));
        ASSERT_TRUE(server.origin(display().getSystemId(view), viewX, viewY));
        pumpUntil([] { return false; }, 0.2);
        recorder.clear();
    }

    void TearDown() override {
        // Out of the way again: under Wine every test binary shares one display and pointer,
        // and the next one's first window must not appear under it.
        if (server.isOpen()) {
            server.movePointer(2, 2);
            server.sync();
        }
        DisplayTest::TearDown();
    }

    // Moves the pointer to a point of the top-level window's client area.
    void moveTo(int x, int y) {
        server.movePointer(topX + x, topY + y);
        server.sync();
    }

    // The pointer events of one window, in order.
    std::vector<Recorded> pointerEvents(platform::NativeWindow* window) {
        std::vector<Recorded> found;
        for (const Recorded& each : recorder.of(window)) {
            if (isPointer(each.kind)) {
                found.push_back(each);
            }
        }
        return found;
    }

    // Every entry of the window gives one pointerEntered, before any move, and one pointerLeft
    // after; they alternate, and nothing comes to the window between a leave and the next
    // entry.
    void expectWholeVisits(platform::NativeWindow* window) {
        bool inside = false;
        int index = 0;
        for (const Recorded& each : pointerEvents(window)) {
            SCOPED_TRACE(::testing::Message() << "event " << index++ << ": " << each.kind);
            if (each.kind == Recorded::PointerEntered) {
                EXPECT_FALSE(inside) << "entered twice";
                inside = true;
            } else if (each.kind == Recorded::PointerLeft) {
                EXPECT_TRUE(inside) << "left without an entry";
                inside = false;
            } else if (each.kind != Recorded::Wheel) {
                EXPECT_TRUE(inside) << "pointer event outside a visit";
            }
        }
    }

    TestConnection server;
    platform::NativeWindow* top = nullptr;
    platform::NativeWindow* view = nullptr;
    int topX = 0;
    int topY = 0;
    int viewX = 0;
    int viewY = 0;
};

// In, into the child, back, out and in again: each window sees whole visits only, each entry
// with the pointer's place in that window.
TEST_F(InputTest, EachEntryGivesOneEnteredBeforeItsMovesAndOneLeft) {
    moveTo(150, 120);
    ASSERT_TRUE(pumpUntil([&] { return recorder.count(top, Recorded::PointerEntered) == 1; }));
    moveTo(40, 50);
    ASSERT_TRUE(pumpUntil([&] { return recorder.count(view, Recorded::PointerEntered) == 1; }));
    moveTo(45, 55);
    moveTo(150, 120);
    ASSERT_TRUE(pumpUntil([&] { return recorder.count(view, Recorded::PointerLeft) == 1; }));
    server.movePointer(topX + 300, topY + 300);
    ASSERT_TRUE(pumpUntil([&] { return recorder.count(top, Recorded::PointerLeft) == 2; }));
    moveTo(160, 130);
    ASSERT_TRUE(pumpUntil([&] { return recorder.count(top, Recorded::PointerEntered) == 3; }));
    pumpUntil([] { return false; }, 0.2);

    expectWholeVisits(top);
    expectWholeVisits(view);
    EXPECT_EQ(recorder.count(top, Recorded::PointerEntered), 3);
    EXPECT_EQ(recorder.count(top, Recorded::PointerLeft), 2);
    EXPECT_EQ(recorder.count(view, Recorded::PointerEntered), 1);
    EXPECT_EQ(recorder.count(view, Recorded::PointerLeft), 1);
    std::vector<Recorded> entries = recorder.of(view, Recorded::PointerEntered);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].x, 20) << "in the view's own coordinates";
    EXPECT_EQ(entries[0].y, 30);
    for (const Recorded& move : recorder.of(view, Recorded::PointerMoved)) {
        EXPECT_TRUE(move.x >= 0 && move.x < 80 && move.y >= 0 && move.y < 60)
            << move.x << ", " << move.y;
    }
}

// A drag that starts in the child and goes out of it, and out of the top-level window too:
// the child keeps the pointer and gets every move, with coordinates outside its client area,
// and the release; its one leave comes after the release. The top-level window hears nothing
// while the button is held, and the pointer's visit to it begins after the release.
TEST_F(InputTest, ADragOutOfAChildGivesMovesOutsideAndOneLeaveAfterTheRelease) {
    moveTo(150, 120);
    moveTo(40, 50);
    ASSERT_TRUE(pumpUntil([&] { return recorder.count(view, Recorded::PointerEntered) == 1; }));
    server.button(Button1, true);
    ASSERT_TRUE(pumpUntil([&] { return recorder.count(view, Recorded::PointerButton) == 1; }));
    const std::size_t topBeforeDrag = pointerEvents(top).size();
    const int outside[][2] = {{110, 50}, {130, 60}, {150, 70}, {-40, 60}, {170, 100}};
    // Each move once the one before has arrived: Windows merges the moves still waiting.
    auto movedTo = [&](int x, int y) {
        std::vector<Recorded> moves = recorder.of(view, Recorded::PointerMoved);
        return std::any_of(moves.begin(), moves.end(),
                           [&](const Recorded& m) { return m.x == x && m.y == y; });
    };
    for (const auto& place : outside) {
        moveTo(place[0], place[1]);
        EXPECT_TRUE(pumpUntil([&] { return movedTo(place[0] - 20, place[1] - 20); }))
            << "no move at " << place[0] - 20 << ", " << place[1] - 20;
    }
    // The last place in the view's coordinates.
    const int lastX = 170 - 20;
    EXPECT_EQ(pointerEvents(top).size(), topBeforeDrag) << "the child holds the pointer";
    EXPECT_EQ(recorder.count(view, Recorded::PointerLeft), 0) << "no leave while held";
    server.button(Button1, false);
    ASSERT_TRUE(pumpUntil([&] { return recorder.count(view, Recorded::PointerLeft) == 1; }));
    ASSERT_TRUE(pumpUntil([&] { return recorder.count(top, Recorded::PointerEntered) >= 1; }));
    pumpUntil([] { return false; }, 0.2);

    std::vector<Recorded> seen = pointerEvents(view);
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen.front().kind, Recorded::PointerEntered);
    EXPECT_EQ(seen.back().kind, Recorded::PointerLeft);
    EXPECT_EQ(recorder.count(view, Recorded::PointerEntered), 1);
    EXPECT_EQ(recorder.count(view, Recorded::PointerLeft), 1);
    std::vector<Recorded> buttons = recorder.of(view, Recorded::PointerButton);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_TRUE(buttons[0].flag);
    EXPECT_EQ(buttons[0].button, platform::Button::Left);
    EXPECT_EQ(buttons[0].pointer.buttons, static_cast<std::uint32_t>(platform::Button::Left));
    EXPECT_FALSE(buttons[1].flag);
    EXPECT_EQ(buttons[1].pointer.buttons, 0u);
    EXPECT_EQ(buttons[1].x, lastX) << "the release where it happened, outside";
    EXPECT_EQ(seen[seen.size() - 2].kind, Recorded::PointerButton) << "the leave follows it";
    std::vector<Recorded> moves = recorder.of(view, Recorded::PointerMoved);
    for (const Recorded& move : moves) {
        if (move.x >= 80) {
            EXPECT_EQ(move.pointer.buttons, static_cast<std::uint32_t>(platform::Button::Left));
        }
    }
    expectWholeVisits(view);
    expectWholeVisits(top);
    EXPECT_EQ(pointerEvents(top).back().kind == Recorded::PointerLeft, false)
        << "the drag ended over the top-level window, which has the pointer now";
}

#if !defined(_WIN32)
// A window hidden under the pointer is left at once; shown again under it, it is entered again.
TEST_F(InputTest, HidingAWindowUnderThePointerEndsItsVisit) {
    moveTo(40, 50);
    ASSERT_TRUE(pumpUntil([&] { return recorder.count(view, Recorded::PointerEntered) == 1; }));
    EXPECT_TRUE(display().show(view, false));
    ASSERT_TRUE(pumpUntil([&] { return recorder.count(view, Recorded::PointerLeft) == 1; }));
    ASSERT_TRUE(pumpUntil([&] { return recorder.count(top, Recorded::PointerEntered) == 1; }));
    EXPECT_FALSE(display().show(view, true));
    ASSERT_TRUE(pumpUntil([&] { return recorder.count(view, Recorded::PointerEntered) == 2; }));
    moveTo(41, 51);
    ASSERT_TRUE(pumpUntil([&] { return recorder.count(view, Recorded::PointerMoved) >= 1; }));
    pumpUntil([] { return false; }, 0.2);
    expectWholeVisits(view);
    expectWholeVisits(top);
    EXPECT_EQ(recorder.count(view, Recorded::PointerLeft), 1);
    EXPECT_EQ(recorder.count(top, Recorded::PointerLeft), 1) << "the child took the pointer back";
}

// The wheel over the child goes to the top-level window, at the pointer's place in its client
// area, a notch at a time either way.
TEST_F(InputTest, TheWheelOverAChildReachesTheTopLevelWindow) {
    moveTo(30, 35);
    ASSERT_TRUE(pumpUntil([&] { return recorder.count(view, Recorded::PointerEntered) == 1; }));
    server.button(Button4, true);
    server.button(Button4, false);
    server.button(Button5, true);
    server.button(Button5, false);
    ASSERT_TRUE(pumpUntil([&] { return recorder.count(top, Recorded::Wheel) == 2; }));
    pumpUntil([] { return false; }, 0.2);
    std::vector<Recorded> turns = recorder.of(top, Recorded::Wheel);
    ASSERT_EQ(turns.size(), 2u);
    EXPECT_EQ(turns[0].delta, platform::WheelNotch);
    EXPECT_EQ(turns[1].delta, -platform::WheelNotch);
    for (const Recorded& turn : turns) {
        EXPECT_EQ(turn.x, 30);
        EXPECT_EQ(turn.y, 35);
    }
    EXPECT_EQ(recorder.count(view, Recorded::Wheel), 0);
    EXPECT_EQ(recorder.count(view, Recorded::PointerButton), 0) << "the wheel is no button";
}
#endif

// Keys and their text go to the top-level window even with the pointer over the child, each
// key with the modifiers and key state of its own event, the text right behind its key. (The
// server makes no repeat of a key XTest presses again while it is down.)
TEST_F(InputTest, KeysAndTextGoToTheTopLevelWindowWithTheirOwnModifiers) {
    moveTo(30, 35);
    ASSERT_TRUE(pumpUntil([&] { return recorder.count(view, Recorded::PointerEntered) == 1; }));
    server.key(keyOfA, true);
    server.key(keyOfA, false);
    server.key(keyOfShift, true);
    server.key(keyOfA, true);
    server.key(keyOfA, false);
    server.key(keyOfShift, false);
    ASSERT_TRUE(pumpUntil([&] { return recorder.count(top, Recorded::Key) == 6; }))
        << recorder.count(top, Recorded::Key) << " keys";
    pumpUntil([] { return false; }, 0.2);
    EXPECT_EQ(recorder.count(view, Recorded::Key), 0);
    EXPECT_EQ(recorder.count(view, Recorded::Text), 0);

    std::vector<Recorded> typed;
    for (const Recorded& each : recorder.of(top)) {
        if (each.kind == Recorded::Key || each.kind == Recorded::Text) {
            typed.push_back(each);
        }
    }
    struct Expected {
        Recorded::Kind kind;
        int key; // the key code, or the character
        bool down;
        bool repeat;
        std::uint32_t modifiers;
    };
    const Expected expected[] = {
        {Recorded::Key, 'A', true, false, 0},
        {Recorded::Text, 'a', false, false, 0},
        {Recorded::Key, 'A', false, false, 0},
        {Recorded::Key, platform::key::Shift, true, false, platform::modifier::LeftShift},
        {Recorded::Key, 'A', true, false, platform::modifier::LeftShift},
        {Recorded::Text, 'A', false, false, platform::modifier::LeftShift},
        {Recorded::Key, 'A', false, false, platform::modifier::LeftShift},
        {Recorded::Key, platform::key::Shift, false, false, 0},
    };
    ASSERT_EQ(typed.size(), std::size(expected));
    for (std::size_t i = 0; i < typed.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "event " << i);
        const Recorded& got = typed[i];
        const Expected& want = expected[i];
        ASSERT_EQ(got.kind, want.kind);
        EXPECT_EQ(got.modifiers, want.modifiers);
        if (got.kind == Recorded::Text) {
            EXPECT_EQ(got.code, static_cast<std::uint32_t>(want.key));
            continue;
        }
        EXPECT_EQ(got.key.key, want.key);
        EXPECT_EQ(got.key.down, want.down);
        EXPECT_EQ(got.key.repeat, want.repeat);
        EXPECT_NE(got.key.scanCode, 0);
        // The key state inside the call is the one this event made.
        EXPECT_EQ((got.keyState & platform::key::IsDown) != 0, want.down);
    }
}

} // namespace
} // namespace quorin::testing
