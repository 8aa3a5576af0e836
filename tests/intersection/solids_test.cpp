/*
 * Checks the yes-or-no intersection answers between a cube, an axis-aligned box and a freely
 * turned box against cases worked out by hand. Fixed cases are asked twice, through the solids'
 * own `intersects` and through a batch holding a single solid, so the two routes are held to the
 * same answer. A touch counts as intersecting between an aligned box and a cube, but as separated
 * once a turned box takes part. Further tests look at single separating axes, at zero-length axes,
 * at how solids are stored and overwritten, and at batch runs of no solids and of a hundred.
 */
#include "samples/intersection/AlignedBox.h"
#include "samples/intersection/AlignedBoxBatch.h"
#include "samples/intersection/Box.h"
#include "samples/intersection/BoxBatch.h"
#include "samples/intersection/Cube.h"
#include "samples/intersection/Place.h"
#include "samples/intersection/Separation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

using namespace quorin::intersection;

// Centre 0; |uj| = 3, so Lj = 9, and the half extent along every world axis is 5. No
// half-axis has a zero component.
const Box pythagorean(Vector{0, 0, 0}, Vector{1, 2, 2}, Vector{2, 1, -2}, Vector{2, -2, 1});

// Each case also goes through the batch, which must give the same answer.
bool batchAnswer(const Box& box, const Cube& cube) {
    // Starts at 9, which is neither answer, so a result the batch leaves unwritten cannot pass for
    // a 1.
    std::uint8_t result = 9;
    // A batch reads one array per coordinate. Pointing each column at the cube's own float, with a
    // count of 1, makes the cube a run of one without copying it.
    BoxBatch(box).intersects(
        CubeColumns{&cube.centre.x, &cube.centre.y, &cube.centre.z, &cube.halfSize, 1}, &result);
    return result == 1;
}

bool batchAnswer(const Box& box, const AlignedBox& aligned) {
    std::uint8_t result = 9;
    // Six columns, the three minimum coordinates before the three maximum ones. They are all plain
    // floats, so a swapped pair would compile and only show as a wrong answer.
    BoxBatch(box).intersects(AlignedBoxColumns{&aligned.minimum.x, &aligned.minimum.y,
                                               &aligned.minimum.z, &aligned.maximum.x,
                                               &aligned.maximum.y, &aligned.maximum.z, 1},
                             &result);
    return result == 1;
}

bool batchAnswer(const AlignedBox& aligned, const Cube& cube) {
    std::uint8_t result = 9;
    AlignedBoxBatch(aligned).intersects(
        CubeColumns{&cube.centre.x, &cube.centre.y, &cube.centre.z, &cube.halfSize, 1}, &result);
    return result == 1;
}

// The comparison is closed and has to be exact. A cube at x = 15 with half size 5 begins at 10,
// the box's face, and intersects; at 15.5 it begins at 10.5 and does not. The cases near 2^24 and
// among the subnormals fail if the cube's face is rounded to float, or flushed to zero, before it
// is compared.
TEST(IntersectionTest, AlignedBoxAndCubeCountATouchAsIntersecting) {
    const AlignedBox aligned{Vector{0, 0, 0}, Vector{10, 10, 10}};
    const AlignedBox flat{Vector{0, 0, 0}, Vector{0, 10, 10}};
    struct Case {
        const char* what;
        AlignedBox box;
        Cube cube;
        bool expected;
    } cases[] = {
        {"faces x = 10 coincide", aligned, Cube{Vector{15, 5, 5}, 5}, true},
        {"half a unit apart", aligned, Cube{Vector{15.5f, 5, 5}, 5}, false},
        {"wholly inside", aligned, Cube{Vector{5, 5, 5}, 1}, true},
        {"corners meet", aligned, Cube{Vector{-1, -1, -1}, 1}, true},
        {"apart on z only", aligned, Cube{Vector{5, 5, -1.5f}, 1}, false},
        {"encloses the box", aligned, Cube{Vector{5, 5, 5}, 100}, true},
        {"flat box crossed", flat, Cube{Vector{0, 5, 5}, 1}, true},
        {"flat box touched", flat, Cube{Vector{-1, 5, 5}, 1}, true},
        {"flat box missed", flat, Cube{Vector{-1.25f, 5, 5}, 1}, false},
        // p − e rounds to M in float: 2^24 + 1 lies halfway between two floats.
        {"apart by less than a float step", AlignedBox{Vector{0, 0, 0}, Vector{0x1p24f, 1, 1}},
         Cube{Vector{0x1p24f + 2, 0, 0}, 1}, false},
        // The faces meet at zero, written -0 on the box's side and +0 (1 − 1) on the cube's.
        {"faces meet at -0 and +0", AlignedBox{Vector{-10, 0, 0}, Vector{-0.0f, 10, 10}},
         Cube{Vector{1, 5, 5}, 1}, true},
        {"faces meet at +0 and -0", AlignedBox{Vector{0.0f, 0, 0}, Vector{10, 10, 10}},
         Cube{Vector{-0.0f, 5, 5}, -0.0f}, true},
        // Differences down among the subnormal floats still have the sign of the exact ones.
        {"apart by the smallest float", AlignedBox{Vector{0, 0, 0}, Vector{0x1p-149f, 1, 1}},
         Cube{Vector{0x1p-148f, 0, 0}, 0}, false},
        {"touching at the smallest float", AlignedBox{Vector{0, 0, 0}, Vector{0x1p-149f, 1, 1}},
         Cube{Vector{0x1p-148f, 0, 0}, 0x1p-149f}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.box.intersects(c.cube), c.expected) << c.what;
        EXPECT_EQ(batchAnswer(c.box, c.cube), c.expected) << c.what;
    }
}

// The shared box reaches 5 along x. A cube at x = 8 with half size 3 begins at exactly 5 and
// counts as apart, while at 7.9 it begins at 4.9 and holds the box's corner u0 + u1 + u2 = (5, 1,
// 1).
TEST(IntersectionTest, BoxAndCubeCountATouchAsSeparated) {
    struct Case {
        const char* what;
        Cube cube;
        bool expected;
    } cases[] = {
        {"faces x = 5 touch", Cube{Vector{8, 0, 0}, 3}, false},
        {"corner (5, 1, 1) inside the cube", Cube{Vector{7.9f, 0, 0}, 3}, true},
        {"the cube encloses the box", Cube{Vector{0, 0, 0}, 100}, true},
        {"the cube lies inside the box", Cube{Vector{0, 0, 0}, 1}, true},
        {"only the edge-pair axis u2 × Z separates", Cube{Vector{-6.5f, -5.5f, -0.5f}, 2}, false},
        {"far away", Cube{Vector{100, 100, 100}, 3}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pythagorean.intersects(c.cube), c.expected) << c.what;
        EXPECT_EQ(batchAnswer(pythagorean, c.cube), c.expected) << c.what;
    }
}

TEST(IntersectionTest, EdgePairAxisIsTheOnlySeparatingAxis) {
    // Without the edge-pair axes this pair would be reported as intersecting.
    const Cube cube{Vector{-6.5f, -5.5f, -0.5f}, 2};
    // Axes 0 to 5 come before the edge pairs, and on each of them the solids overlap. It is close:
    // along world x the centres are 6.5 apart against reaches of 5 + 2 = 7, and along u0 it is
    // 18.5 against 9 + 10 = 19.
    for (int axis = 0; axis < 6; ++axis) {
        EXPECT_FALSE(separation::separatesExactly(pythagorean, cube, axis)) << axis;
    }
    // Edge-pair axes are numbered 6 + 3·j + i for half-axis j and world axis i, so u2 with z is
    // 14. On that axis the centres lie 13 + 11 = 24 apart, while the box reaches 12 and the cube
    // 8. As 24 ≥ 20, it separates.
    const int u2CrossZ = 6 + 3 * 2 + 2;
    for (int axis = 6; axis < separation::boxAxisCount; ++axis) {
        EXPECT_EQ(separation::separatesExactly(pythagorean, cube, axis), axis == u2CrossZ) << axis;
    }
    // (2, -2, 1) × (0, 0, 1) = (-2, -2, 0). The axis is left unnormalised, which is harmless
    // because distance and reaches scale alike.
    EXPECT_EQ(separation::edgeAxis(pythagorean.halfAxes[2], 2), (Vector{-2, -2, 0}));
}

TEST(IntersectionTest, BoxAndAlignedBoxCountATouchAsSeparated) {
    struct Case {
        const char* what;
        AlignedBox aligned;
        bool expected;
    } cases[] = {
        {"touching at x = 5", AlignedBox{Vector{5, -1, -1}, Vector{7, 1, 1}}, false},
        {"overlapping past x = 5", AlignedBox{Vector{4.9f, -1, -1}, Vector{7, 1, 1}}, true},
        {"enclosing the box", AlignedBox{Vector{-9, -9, -9}, Vector{9, 9, 9}}, true},
        {"inside the box", AlignedBox{Vector{-1, -1, -1}, Vector{1, 1, 1}}, true},
        {"flat, through the centre", AlignedBox{Vector{0, -1, -1}, Vector{0, 1, 1}}, true},
        {"flat, on the extreme plane", AlignedBox{Vector{5, -1, -1}, Vector{5, 1, 1}}, false},
        {"near the corner, apart on an edge-pair axis",
         AlignedBox{Vector{-8.5f, -7.5f, -2.5f}, Vector{-4.5f, -3.5f, 1.5f}}, false},
    };
    // The last case is the cube of the edge-pair test written as corners: the middle of -8.5 and
    // -4.5 is -6.5, with half extent 2. It must therefore get the same answer.
    for (const Case& c : cases) {
        EXPECT_EQ(pythagorean.intersects(c.aligned), c.expected) << c.what;
        EXPECT_EQ(batchAnswer(pythagorean, c.aligned), c.expected) << c.what;
    }
}

// A half-axis parallel to a world axis makes the edge-pair axis of the two the zero vector.
// Its comparison, 0 ≥ 0, would report every pair apart; the tests skip it.
TEST(IntersectionTest, ZeroEdgePairAxesAreSkipped) {
    // u0 = (c, 0, -s) and u2 = (s, 0, c) are perpendicular, since c·s - s·c = 0, and both have
    // length 40. Only u1 lies along a world axis, so this box has a single zero edge-pair axis.
    const float c = std::cos(0.5f) * 40, s = std::sin(0.5f) * 40;
    const Box turnedAboutY(Vector{1, 2, 3}, Vector{c, 0, -s}, Vector{0, 30, 0}, Vector{s, 0, c});
    // Here each half-axis is parallel to one world axis, so three of the nine edge pairs give the
    // zero vector.
    const Box aligned(Vector{0, 0, 0}, Vector{10, 0, 0}, Vector{0, 20, 0}, Vector{0, 0, 30});
    EXPECT_EQ(separation::edgeAxis(turnedAboutY.halfAxes[1], 1), (Vector{0, 0, 0}));

    struct Case {
        const char* what;
        const Box& box;
        Cube cube;
        AlignedBox alignedBox;
        bool expected;
    } cases[] = {
        {"u1 along y, deep overlap", turnedAboutY, Cube{Vector{1, 2, 3}, 5},
         AlignedBox{Vector{0, 0, 0}, Vector{2, 4, 6}}, true},
        {"u1 along y, apart", turnedAboutY, Cube{Vector{1, 200, 3}, 5},
         AlignedBox{Vector{0, 100, 0}, Vector{2, 104, 6}}, false},
        {"all axes along the world axes, overlap", aligned, Cube{Vector{9, 19, 29}, 2},
         AlignedBox{Vector{9, 19, 29}, Vector{12, 22, 32}}, true},
        {"all axes along the world axes, touching", aligned, Cube{Vector{12, 0, 0}, 2},
         AlignedBox{Vector{10, -1, -1}, Vector{12, 1, 1}}, false},
    };
    // The cube and the aligned box of a case are chosen to share one expected answer, which lets a
    // single flag serve all four checks.
    for (const Case& test : cases) {
        EXPECT_EQ(test.box.intersects(test.cube), test.expected) << test.what;
        EXPECT_EQ(batchAnswer(test.box, test.cube), test.expected) << test.what;
        EXPECT_EQ(test.box.intersects(test.alignedBox), test.expected) << test.what;
        EXPECT_EQ(batchAnswer(test.box, test.alignedBox), test.expected) << test.what;
    }
}

TEST(IntersectionTest, BoxKeepsSquaredHalfAxisLengths) {
    EXPECT_EQ(pythagorean.halfAxisLengthsSquared[0], 9);
    EXPECT_EQ(pythagorean.halfAxisLengthsSquared[1], 9);
    EXPECT_EQ(pythagorean.halfAxisLengthsSquared[2], 9);
    // A default box has all its floats at zero, including the stored squares.
    const Box zero;
    EXPECT_EQ(zero.centre, (Vector{0, 0, 0}));
    EXPECT_EQ(zero.halfAxisLengthsSquared[2], 0);
}

// The constructor and `place` write whole pieces of a solid at once, lanes gathered from
// several members: every float must still land in its own member.
TEST(IntersectionTest, SolidsAreWrittenWholeIntoTheirOwnMembers) {
    // Twelve different inputs, so a float that lands in the wrong member changes a comparison. The
    // squares are sums over one half-axis: 16 + 25 + 36 = 77.
    const Box made(Vector{1, 2, 3}, Vector{4, 5, 6}, Vector{7, 8, 9}, Vector{10, 11, 12});
    EXPECT_EQ(made.centre, (Vector{1, 2, 3}));
    EXPECT_EQ(made.halfAxes[0], (Vector{4, 5, 6}));
    EXPECT_EQ(made.halfAxes[1], (Vector{7, 8, 9}));
    EXPECT_EQ(made.halfAxes[2], (Vector{10, 11, 12}));
    EXPECT_EQ(made.halfAxisLengthsSquared[0], 77);
    EXPECT_EQ(made.halfAxisLengthsSquared[1], 194);
    EXPECT_EQ(made.halfAxisLengthsSquared[2], 365);

    // Into solids that hold other values in every float.
    Box box(Vector{-1, -1, -1}, Vector{-1, -1, -1}, Vector{-1, -1, -1}, Vector{-1, -1, -1});
    // The squared lengths must travel with the half-axes. The old value is 1 + 1 + 1 = 3 for each,
    // so a stale one cannot match 77, 194 or 365.
    place(box, made);
    EXPECT_EQ(box.centre, made.centre);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(box.halfAxes[j], made.halfAxes[j]) << j;
        EXPECT_EQ(box.halfAxisLengthsSquared[j], made.halfAxisLengthsSquared[j]) << j;
    }
    AlignedBox aligned{Vector{-1, -1, -1}, Vector{-1, -1, -1}};
    place(aligned, AlignedBox{Vector{1, 2, 3}, Vector{4, 5, 6}});
    EXPECT_EQ(aligned.minimum, (Vector{1, 2, 3}));
    EXPECT_EQ(aligned.maximum, (Vector{4, 5, 6}));
    Cube cube{Vector{-1, -1, -1}, -1};
    place(cube, Cube{Vector{1, 2, 3}, 4});
    EXPECT_EQ(cube.centre, (Vector{1, 2, 3}));
    EXPECT_EQ(cube.halfSize, 4);
}

// Outside the box's invariant: a half-axis of zero length. Its own axis then separates
// everything (0 ≥ 0), as the definition has it; only zero edge-pair axes are skipped.
TEST(IntersectionTest, BoxWithAZeroHalfAxisMeetsNothing) {
    const Box empty;
    // Geometrically this square in the plane z = 0 does cross the cube, which spans -4 to 6 on
    // every axis. The expected answer is still false, because the projections on the zero
    // half-axis are all 0.
    const Box flat(Vector{0, 0, 0}, Vector{10, 0, 0}, Vector{0, 10, 0}, Vector{0, 0, 0});
    const Cube cube{Vector{1, 1, 1}, 5};
    const AlignedBox aligned{Vector{-1, -1, -1}, Vector{1, 1, 1}};
    for (const Box* box : {&empty, &flat}) {
        EXPECT_FALSE(box->intersects(cube));
        EXPECT_FALSE(batchAnswer(*box, cube));
        EXPECT_FALSE(box->intersects(aligned));
        EXPECT_FALSE(batchAnswer(*box, aligned));
    }
}

TEST(IntersectionTest, BatchHandlesEmptyAndLongRuns) {
    // With no cubes in the run there is nothing to read or write, so a null result pointer has to
    // be accepted.
    BoxBatch(pythagorean).intersects(CubeColumns{}, nullptr);
    AlignedBoxBatch(AlignedBox{}).intersects(CubeColumns{}, nullptr);

    // A run longer than any vector width, with every kind of answer mixed in and one exact
    // touch at every seventh place.
    std::vector<float> x, y, z, e;
    // At n = 7 the cube is at (8, 0, 1) with half size 3, so it begins at x = 5, exactly where the
    // turned box ends. At n = 1 it is at (-5, -1, 1) with half size 1.5. The different moduli keep
    // the values from repeating in step with a vector's width.
    for (int n = 0; n < 100; ++n) {
        x.push_back(n % 7 == 0 ? 8.0f : static_cast<float>(n % 13) - 6.0f);
        y.push_back(static_cast<float>(n % 5) - 2.0f);
        z.push_back(static_cast<float>(n % 3));
        e.push_back(n % 7 == 0 ? 3.0f : 0.5f + static_cast<float>(n % 4));
    }
    const CubeColumns cubes{x.data(), y.data(), z.data(), e.data(), x.size()};
    // Filled with 9 so that a place the batch skips, such as one in the remainder after the last
    // full vector, fails against both 0 and 1.
    std::vector<std::uint8_t> results(x.size(), 9);
    BoxBatch(pythagorean).intersects(cubes, results.data());
    // This box also ends at x = 5, so the same touching cubes must give 1 here and 0 from the
    // turned box.
    const AlignedBox aligned{Vector{0, 0, 0}, Vector{5, 5, 5}};
    std::vector<std::uint8_t> alignedResults(x.size(), 9);
    AlignedBoxBatch(aligned).intersects(cubes, alignedResults.data());
    // The expected values come from the single-solid calls, whose rules the cases above pin down.
    // This loop checks that the batch agrees with them at every position.
    for (std::size_t n = 0; n < x.size(); ++n) {
        EXPECT_EQ(results[n], pythagorean.intersects(cubes.at(n)) ? 1 : 0) << n;
        EXPECT_EQ(alignedResults[n], aligned.intersects(cubes.at(n)) ? 1 : 0) << n;
    }
}

} // namespace
