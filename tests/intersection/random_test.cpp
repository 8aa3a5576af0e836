/*
 * Pins the random generator, its scaling to a range, and the placement and reporting of three
 * solids to known values. Each generator starts from state zero and advances by one step per draw,
 * so the expected coordinates depend on the exact number and order of draws. A change that adds,
 * drops or reorders a draw shifts the later numbers from that generator. The scene tests therefore
 * make the same three placements in the same order before they check anything, and a recording
 * label captures the text that each placement sends.
 */
#include "samples/intersection/Random.h"
#include "samples/intersection/RandomObjects.h"
#include "samples/intersection/Uniform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace quorin::intersection;

// Keeps every text the report gives it.
class RecordingLabel : public Label {
public:
    // Stores a copy of the characters, so earlier reports stay comparable whatever later becomes
    // of the caller's buffer.
    void setText(const char* text) override { texts.emplace_back(text); }
    std::vector<std::string> texts;
};

// Half a unit in the fourth decimal, the precision to which the expected values are written.
constexpr double places4 = 0.00005;

void expectVector(const Vector& v, double x, double y, double z, double tolerance = places4) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

TEST(RandomTest, FirstValuesFromStateZero) {
    Random random;
    EXPECT_EQ(random.getState(), 0u);
    EXPECT_EQ(random.next(), 2531011u);
    EXPECT_EQ(random.next(), 505908858u);
    // The state's top bit is dropped from the answer, which is not shifted down.
    EXPECT_EQ(random.next(), 1391876949u);
    // 3539360597 − 2147483648 = 1391876949, the third answer above. The first two states lie below
    // 2^31, so this is the first draw where state and answer differ.
    EXPECT_EQ(random.getState(), 3539360597u);
    EXPECT_EQ(random.getClassPath(), "Object:Random");
}

TEST(RandomTest, UniformSamplesItsRange) {
    Uniform positions(-200, 200);
    EXPECT_EQ(positions.getClassPath(), "Object:Random:Uniform");
    // The first raw value, 2531011, is about 0.0011786 of 2^31; times the width 400, minus 200,
    // that gives -199.5286.
    EXPECT_NEAR(positions.sample(), -199.5286, places4);

    Uniform angles(0, 360);
    for (int n = 0; n < 10000; ++n) {
        const float angle = angles.sample();
        ASSERT_GE(angle, 0.0f);
        ASSERT_LE(angle, 360.0f);
    }
    // A range of one value answers it every time.
    Uniform point(7, 7);
    EXPECT_EQ(point.sample(), 7.0f);
}

TEST(RandomObjectsTest, StartsEmptyWithItsThreeRanges) {
    RandomObjects objects;
    EXPECT_EQ(objects.positions.getMinimum(), -200);
    EXPECT_EQ(objects.positions.getMaximum(), 200);
    EXPECT_EQ(objects.sizes.getMinimum(), 50);
    EXPECT_EQ(objects.sizes.getMaximum(), 200);
    EXPECT_EQ(objects.angles.getMinimum(), 0);
    EXPECT_EQ(objects.angles.getMaximum(), 360);
    EXPECT_EQ(objects.cube.centre, (Vector{0, 0, 0}));
    EXPECT_EQ(objects.cube.halfSize, 0);
    EXPECT_EQ(objects.alignedBox.maximum, (Vector{0, 0, 0}));
    EXPECT_EQ(objects.box.halfAxes[0], (Vector{0, 0, 0}));
    EXPECT_EQ(objects.getLabel(), nullptr);
    objects.report(); // without a label there is nobody to tell
}

TEST(RandomObjectsTest, PlacementsDrawInTheirOrder) {
    RandomObjects objects;
    Uniform positions(-200, 200), sizes(50, 200);
    objects.randomCube();
    // Declarators are initialised from left to right, so this draws z first and x last, as the
    // cube does. Passing three sample() calls as function arguments would leave their order
    // unspecified.
    const float z = positions.sample(), y = positions.sample(), x = positions.sample();
    EXPECT_EQ(objects.cube.centre, (Vector{x, y, z}));
    EXPECT_EQ(objects.cube.halfSize, sizes.sample());

    // Each generator has its own state: the cube took one size and three positions.
    EXPECT_EQ(objects.sizes.getState(), sizes.getState());
    EXPECT_EQ(objects.angles.getState(), 0u);

    // Unlike the cube, each corner takes x, y, z in that order, all of p before q. The corners
    // come in no particular order, so minimum and maximum are sorted out per axis.
    for (int n = 0; n < 200; ++n) {
        objects.randomAlignedBox();
        float p[3], q[3];
        for (float& v : p) {
            v = positions.sample();
        }
        for (float& v : q) {
            v = positions.sample();
        }
        const AlignedBox& box = objects.alignedBox;
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(box.minimum[i], std::fmin(p[i], q[i]));
            ASSERT_EQ(box.maximum[i], std::fmax(p[i], q[i]));
        }
    }
}

TEST(RandomObjectsTest, SceneSetupPlacesTheThreeSolids) {
    RandomObjects objects;
    RecordingLabel label;
    objects.setLabel(&label);
    objects.randomCube();
    objects.randomAlignedBox();
    objects.randomBox();

    expectVector(objects.cube.centre, 59.2573, -105.7671, -199.5286);
    EXPECT_NEAR(objects.cube.halfSize, 50.1768, places4);
    expectVector(objects.alignedBox.minimum, -170.2499, -91.9031, -72.4303);
    expectVector(objects.alignedBox.maximum, -97.8810, 194.1131, -55.9896);

    Uniform angles(0, 360);
    EXPECT_NEAR(angles.sample(), 0.4243, places4);
    EXPECT_NEAR(angles.sample(), 84.8096, places4);
    // Equal states after two draws here show that the whole setup used exactly two angles, all of
    // them for the box.
    EXPECT_EQ(objects.angles.getState(), angles.getState());

    const Box& box = objects.box;
    expectVector(box.centre, 143.0297, -128.5448, 173.6879);
    // The second to fourth draws of sizes, the cube having taken the first: 50 + 150 × 0.235582 =
    // 85.3373.
    const double extents[3] = {85.3373, 147.2215, 61.1563};
    for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(std::sqrt(box.halfAxisLengthsSquared[j]), extents[j], places4);
    }
    // The looser tolerance matches the three decimals given here.
    expectVector(box.halfAxes[0], 7.719, 0.485, -84.986, 0.0005);

    // Perpendicular and right-handed.
    const Vector* u = box.halfAxes;
    auto dot = [](const Vector& a, const Vector& b) {
        return static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y +
               static_cast<double>(a.z) * b.z;
    };
    // Dividing by both lengths turns the dot product into the cosine of the angle, so one
    // tolerance serves axes of any size.
    EXPECT_NEAR(dot(u[0], u[1]) / (extents[0] * extents[1]), 0, 1e-6);
    EXPECT_NEAR(dot(u[0], u[2]) / (extents[0] * extents[2]), 0, 1e-6);
    EXPECT_NEAR(dot(u[1], u[2]) / (extents[1] * extents[2]), 0, 1e-6);
    const Vector u0xu1{u[0].y * u[1].z - u[0].z * u[1].y, u[0].z * u[1].x - u[0].x * u[1].z,
                       u[0].x * u[1].y - u[0].y * u[1].x};
    // A positive triple product means that u2 points along u0 × u1; a mirrored set of axes would
    // give a negative one.
    EXPECT_GT(dot(u0xu1, u[2]), 0);

    // Every placement reported; nothing intersects.
    EXPECT_EQ(label.texts, (std::vector<std::string>{"", "", ""}));
}

TEST(RandomObjectsTest, CubeButtonPressesAfterTheSetup) {
    RandomObjects objects;
    RecordingLabel label;
    objects.setLabel(&label);
    objects.randomCube();
    objects.randomAlignedBox();
    objects.randomBox();

    objects.randomCube();
    // The setup used twelve positions and four sizes, so this cube takes positions 13 to 15, z
    // first, and the fifth size.
    expectVector(objects.cube.centre, 50.7034, -196.5654, -186.0494);
    EXPECT_NEAR(objects.cube.halfSize, 90.5363, places4);
    EXPECT_EQ(label.texts.back(), "");

    objects.randomCube();
    expectVector(objects.cube.centre, 120.8667, -90.8070, -5.6487);
    EXPECT_NEAR(objects.cube.halfSize, 104.0039, places4);
    EXPECT_EQ(label.texts.back(), "Cube+Box  ");
    // Three texts from the setup and one per press; attaching the label sent none. This count must
    // precede the extra report below.
    EXPECT_EQ(label.texts.size(), 5u);

    // Reporting again, as every frame does, changes nothing.
    objects.report();
    EXPECT_EQ(label.texts.back(), "Cube+Box  ");
}

TEST(RandomObjectsTest, ReportListsThePairsInTheirOrder) {
    RandomObjects objects;
    RecordingLabel label;
    objects.setLabel(&label);
    const Box box(Vector{0, 0, 0}, Vector{10, 0, 0}, Vector{0, 10, 0}, Vector{0, 0, 10});
    const Cube cube{Vector{0, 0, 0}, 5};
    const AlignedBox aligned{Vector{-1, -1, -1}, Vector{1, 1, 1}};
    const AlignedBox farAway{Vector{100, 100, 100}, Vector{101, 101, 101}};

    // The box spans ±10, the cube ±5 and the aligned box ±1 on each axis, so all three overlap at
    // the origin. The other rows move one or two solids away: a cube at 100.5 with half size 1
    // reaches 99.5 to 101.5 and meets only the far aligned box. A default Box meets neither solid,
    // although both contain the origin.
    struct Case {
        Cube cube;
        AlignedBox alignedBox;
        Box box;
        const char* text;
    } cases[] = {
        {cube, aligned, box, "Cube+AlignedBox  Cube+Box  AlignedBox+Box  "},
        {cube, farAway, box, "Cube+Box  "},
        {Cube{Vector{100.5f, 100.5f, 100.5f}, 1}, farAway, box, "Cube+AlignedBox  "},
        {cube, aligned, Box(), "Cube+AlignedBox  "},
        {Cube{Vector{50, 0, 0}, 1}, aligned, box, "AlignedBox+Box  "},
        {Cube{Vector{50, 0, 0}, 1}, farAway, box, ""},
    };
    // One object serves all the rows, so a pair left over from the previous row would show up in
    // the text.
    for (const Case& c : cases) {
        objects.cube = c.cube;
        objects.alignedBox = c.alignedBox;
        objects.box = c.box;
        objects.report();
        EXPECT_EQ(label.texts.back(), c.text);
        EXPECT_EQ(objects.reportText(), c.text);
    }
    // Each pair carries two trailing spaces: 17 + 10 + 16 = 43 characters for the longest report.
    EXPECT_EQ(std::string(cases[0].text).size(), 43u);
}

} // namespace
