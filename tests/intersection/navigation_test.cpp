// The mouse's navigation of the scene, and the drawing view's answer to the button codes, without
// a display.

#include "quorin/application/Message.h"
#include "samples/intersection/MouseNavigation.h"
#include "samples/intersection/RandomObjects.h"
#include "samples/intersection/TestView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace quorin::intersection {
namespace {

using graphics::Point;

// Masks tested against the button state passed to move(); they combine with |, as the table's last
// drag does.
constexpr std::uint32_t Left = MouseNavigation::MouseLeftDown;
constexpr std::uint32_t Middle = MouseNavigation::MouseMiddleDown;
constexpr std::uint32_t Right = MouseNavigation::MouseRightDown;

// The start matrix is the identity with -400 in row 2 of column 3, the column that holds the
// translation. The comparison is exact, so even a rounding error from an unwanted rotation or pan
// would fail.
void expectStartMatrix(const MouseNavigation& navigation) {
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // The translation entry is picked out first; of the rest, the diagonal is 1 and
            // everything else 0.
            const float expected = row == 2 && column == 3 ? -400.0f : row == column ? 1.0f : 0.0f;
            EXPECT_EQ(navigation.at(row, column), expected) << row << ", " << column;
        }
    }
}

TEST(MouseNavigation, StartsAndStaysFourHundredInFrontWithoutAButton) {
    MouseNavigation navigation;
    expectStartMatrix(navigation);
    EXPECT_FALSE(navigation.move({120, 80}, 0)) << "no button: no repaint wanted";
    expectStartMatrix(navigation);
    // The pointer jumps 110 pixels left and 170 down here, so bits mistaken for a held button
    // would show in the matrix.
    EXPECT_FALSE(navigation.move({10, 250}, 0x3 | 0x10000)) << "shift and a release are no drag";
    expectStartMatrix(navigation);
    // The pointer is recorded even when nothing is dragged, so a later drag is measured from where
    // the mouse last was.
    EXPECT_EQ(navigation.getPointer(), (Point{10, 250}));
    EXPECT_EQ(navigation.getPreviousPointer(), (Point{120, 80}));
}

// One drag from (100, 100) by (dx, dy) pixels with the given buttons held.
struct DragCase {
    const char* what;
    std::uint32_t buttons;
    float dx;
    float dy;
    // Expected pan and zoom are a tenth of the pixels moved. Pixel y grows downwards and panY
    // upwards, so 40 pixels down give -4. Zoom adds the way right and the way up: 30 left and 20
    // down give (-30 - 20) / 10 = -5.
    float panX;
    float panY;
    float zoom;
    // Both angles are in degrees, 0.36 per pixel: 50 pixels down tilt by 18.
    float tilt;
    float turn;
};

const DragCase dragCases[] = {
    {"left right: the scene follows right", Left, 100, 0, 10, 0, 0, 0, 0},
    {"left down: the scene follows down", Left, 0, 40, 0, -4, 0, 0, 0},
    {"middle right: turns 36 degrees", Middle, 100, 0, 0, 0, 0, 0, 36},
    {"middle down: tilts", Middle, 0, 50, 0, 0, 0, 18, 0},
    {"right right: nearer", Right, 100, 0, 0, 0, 10, 0, 0},
    {"right up: nearer", Right, 0, -100, 0, 0, 10, 0, 0},
    {"right left and down: farther", Right, -30, 20, 0, 0, -5, 0, 0},
    {"left and right at once", Left | Right, 50, 0, 5, 0, 5, 0, 0},
};

TEST(MouseNavigation, EachButtonMovesTheSceneItsWay) {
    for (const DragCase& each : dragCases) {
        MouseNavigation navigation;
        // A move without a button sets the starting point, so that the next one differs from it by
        // exactly (dx, dy).
        navigation.move({100, 100}, 0);
        EXPECT_TRUE(navigation.move({100 + each.dx, 100 + each.dy}, each.buttons)) << each.what;
        const Navigation& values = navigation.getNavigation();
        EXPECT_NEAR(values.panX, each.panX, 1e-4) << each.what;
        EXPECT_NEAR(values.panY, each.panY, 1e-4) << each.what;
        EXPECT_NEAR(values.zoom, each.zoom, 1e-4) << each.what;
        EXPECT_NEAR(values.tiltAngle, each.tilt, 1e-4) << each.what;
        EXPECT_NEAR(values.turnAngle, each.turn, 1e-4) << each.what;
        // Column 3 holds pan and zoom unrotated, also in the tilting and turning cases: the scene
        // rotates about its own origin and is shifted afterwards.
        EXPECT_NEAR(navigation.at(0, 3), each.panX, 1e-4) << each.what;
        EXPECT_NEAR(navigation.at(1, 3), each.panY, 1e-4) << each.what;
        // The tolerance is wider because floats near 400 lie about 3e-5 apart, against 1e-6 near
        // 10.
        EXPECT_NEAR(navigation.at(2, 3), each.zoom - 400, 1e-3) << each.what;
    }
}

TEST(MouseNavigation, TurningAboutTheVerticalAxisRotatesTheMatrix) {
    MouseNavigation navigation;
    navigation.move({0, 0}, 0);
    navigation.move({100, 0}, Middle);
    const double angle = 36.0 * std::numbers::pi / 180.0;
    // Counter-clockwise about y seen from above: x goes towards -z.
    EXPECT_NEAR(navigation.at(0, 0), std::cos(angle), 1e-6);
    EXPECT_NEAR(navigation.at(0, 2), std::sin(angle), 1e-6);
    EXPECT_NEAR(navigation.at(2, 0), -std::sin(angle), 1e-6);
    EXPECT_NEAR(navigation.at(1, 1), 1.0, 1e-6);
    // Rotation and translation leave the bottom corner untouched, so it is compared exactly.
    EXPECT_EQ(navigation.at(3, 3), 1.0f);
}

// An angle is brought back by one full turn only when it lies strictly beyond 360 degrees either
// way. One move takes off at most one turn: 3000 pixels from 100 reach 1180 and end at 820, still
// out of range.
TEST(MouseNavigation, AnglesWrapOnceAndExactlyFullTurnsStay) {
    struct Case {
        float tiltBefore;
        float dy; // pixels down
        float tiltAfter;
    };
    const Case cases[] = {
        {-359.9f, -1, -359.9f - 0.36f + 360.0f}, // -360.26 wraps to -0.26
        {359.9f, 1, 359.9f + 0.36f - 360.0f},      {-360.0f, 0, -360.0f}, {360.0f, 0, 360.0f},
        {100.0f, 1000, 100.0f + 360.0f - 360.0f},  // 460 wraps once to 100
        {100.0f, 3000, 100.0f + 1080.0f - 360.0f}, // only once
    };
    for (const Case& each : cases) {
        MouseNavigation navigation;
        Navigation values;
        values.tiltAngle = each.tiltBefore;
        // Sets the angle directly, so each case starts from a chosen value near or on the limit
        // without earlier drags rounding it.
        navigation.setNavigation(values);
        navigation.move({50, 50}, 0);
        navigation.move({50, 50 + each.dy}, Middle);
        EXPECT_NEAR(navigation.getNavigation().tiltAngle, each.tiltAfter, 1e-3)
            << "from " << each.tiltBefore << " by " << each.dy;
    }
}

// How many samples a generator drew between two of its states (the generators' own step);
// -1 when it is more than a few.
int samplesBetween(std::uint32_t before, std::uint32_t after) {
    // The comparison comes before the step, so equal states answer 0 and up to 16 steps are
    // recognised.
    for (int count = 0; count <= 16; ++count) {
        if (before == after) {
            return count;
        }
        // Unsigned arithmetic wraps modulo 2^32, which is the generator's modulus. The constants
        // must match the generators', or the count comes out as -1.
        before = before * 214013u + 2531011u;
    }
    return -1;
}

// The view's answer to the codes of its buttons: only the named solid is placed again.
TEST(TestViewMessages, EachCodePlacesItsSolidAndOthersNothing) {
    auto* view = new TestView({0, 0, 300, 300});
    // These objects outlive a single message and the view changes them in place, so the test
    // compares states before and after instead of expecting fixed values.
    RandomObjects& objects = randomObjects();
    auto snapshot = [&] {
        struct State {
            Cube cube;
            AlignedBox alignedBox;
            Box box;
            std::uint32_t positions, sizes, angles;
        };
        // Copies the solids, since references would change along with the scene; the order follows
        // the members of State.
        return State{objects.cube,
                     objects.alignedBox,
                     objects.box,
                     objects.positions.getState(),
                     objects.sizes.getState(),
                     objects.angles.getState()};
    };
    // Compares bytes, not numbers: a solid counts as unchanged only if nothing wrote a different
    // bit pattern into it.
    auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };

    for (std::int32_t code : {0, 4, -1, application::Message::Quit}) {
        auto before = snapshot();
        application::Message message(code, view);
        // Codes that place nothing are still answered with true, so the result alone does not tell
        // whether a solid was placed.
        EXPECT_TRUE(view->handleMessage(&message)) << code;
        auto after = snapshot();
        EXPECT_TRUE(same(before.cube, after.cube) && same(before.alignedBox, after.alignedBox) &&
                    same(before.box, after.box) && before.positions == after.positions)
            << "code " << code << " changed the scene";
    }

    auto before = snapshot();
    application::Message box(TestView::PlaceBox, view);
    EXPECT_TRUE(view->handleMessage(&box));
    auto after = snapshot();
    EXPECT_TRUE(same(before.cube, after.cube));
    EXPECT_TRUE(same(before.alignedBox, after.alignedBox));
    EXPECT_FALSE(same(before.box, after.box));
    // Two angles, three positions, three sizes.
    EXPECT_EQ(samplesBetween(before.angles, after.angles), 2);
    // Counting the samples pins how many values one placement uses; drawing one more or fewer
    // would shift every solid placed later from the same generator.
    EXPECT_EQ(samplesBetween(before.positions, after.positions), 3);
    EXPECT_EQ(samplesBetween(before.sizes, after.sizes), 3);

    // The last state becomes the new baseline, so each check covers one message only.
    before = after;
    application::Message cube(TestView::PlaceCube, view);
    EXPECT_TRUE(view->handleMessage(&cube));
    after = snapshot();
    EXPECT_FALSE(same(before.cube, after.cube));
    EXPECT_TRUE(same(before.box, after.box));

    before = after;
    application::Message aligned(TestView::PlaceAlignedBox, view);
    EXPECT_TRUE(view->handleMessage(&aligned));
    after = snapshot();
    EXPECT_FALSE(same(before.alignedBox, after.alignedBox));
    EXPECT_TRUE(same(before.cube, after.cube));
    // The view came from new and is given up through release(), not delete.
    view->release();
}

} // namespace
} // namespace quorin::intersection
