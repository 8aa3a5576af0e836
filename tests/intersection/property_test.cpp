// Every answer of the scalar and the batch intersection tests against an independent exact
// evaluation in rational arithmetic: on the program's own placements and on generated sets
// where a rounded evaluation goes wrong (solids a relative 1e-4 to 1e-7 from touching on either
// side, exact touches, touches moved by far less than the inputs can resolve, and boxes with
// an axis exactly or nearly parallel to a world axis).
#include "samples/intersection/AlignedBoxBatch.h"
#include "samples/intersection/BoxBatch.h"
#include "samples/intersection/Separation.h"
#include "tests/intersection/oracle.h"
#include "tests/intersection/test_sets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace quorin::intersection;
using namespace quorin::intersection::testing;

#if QUORIN_EXTENDED_TESTS
constexpr int sizeFactor = 40;
#else
constexpr int sizeFactor = 1;
#endif

constexpr double relativeDistances[] = {1e-4, -1e-4, 1e-6, -1e-6, 1e-7, -1e-7};
constexpr Orientation orientations[] = {Orientation::Any, Orientation::AxisParallel,
                                        Orientation::NearlyParallel, Orientation::AllParallel};

std::string hex(const Vector& v) {
    char text[128];
    std::snprintf(text, sizeof text, "(%a, %a, %a)", v.x, v.y, v.z);
    return text;
}

std::string describe(const Box& box) {
    return "box " + hex(box.centre) + " u0 " + hex(box.halfAxes[0]) + " u1 " +
           hex(box.halfAxes[1]) + " u2 " + hex(box.halfAxes[2]);
}

std::string describe(const Cube& cube) {
    char size[32];
    std::snprintf(size, sizeof size, " %a", cube.halfSize);
    return "cube " + hex(cube.centre) + size;
}

std::string describe(const AlignedBox& aligned) {
    return "aligned box " + hex(aligned.minimum) + " " + hex(aligned.maximum);
}

struct Tally {
    int pairs = 0;
    int touching = 0;
    int floatWrong = 0;
};

struct CubeTable {
    std::vector<float> x, y, z, halfSize;
    explicit CubeTable(const std::vector<Cube>& cubes) {
        for (const Cube& cube : cubes) {
            x.push_back(cube.centre.x);
            y.push_back(cube.centre.y);
            z.push_back(cube.centre.z);
            halfSize.push_back(cube.halfSize);
        }
    }
    CubeColumns columns() const {
        return CubeColumns{x.data(), y.data(), z.data(), halfSize.data(), x.size()};
    }
};

struct AlignedBoxTable {
    std::vector<float> column[6];
    explicit AlignedBoxTable(const std::vector<AlignedBox>& boxes) {
        for (const AlignedBox& box : boxes) {
            for (int c = 0; c < 3; ++c) {
                column[c].push_back(box.minimum[c]);
                column[3 + c].push_back(box.maximum[c]);
            }
        }
    }
    AlignedBoxColumns columns() const {
        return AlignedBoxColumns{column[0].data(), column[1].data(), column[2].data(),
                                 column[3].data(), column[4].data(), column[5].data(),
                                 column[0].size()};
    }
};

// |value − exact| ≤ bound, exactly.
::testing::AssertionResult within(double value, double bound, const Rational& exact) {
    if (abs(Rational(value) - exact) <= Rational(bound)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "rounded margin " << value << " is " << static_cast<double>(Rational(value) - exact)
           << " from the exact one, beyond its bound " << bound;
}

// The filters are sound when every rounded margin lies within its bound of the exact margin:
// the double margins, the float margins of the first stage (group g, lane l is the axis
// axisOf(g, l)), and the batch's largest margin over the axes each divided by its 1-norm (or
// not divided, for the aligned box against a cube).
template <int N, int Groups, typename AxisOf>
void expectSoundBounds(const Margins<N>& exact, const separation::Margins<N>& doubles,
                       const separation::FloatMargins<Groups>& floats, AxisOf&& axisOf,
                       float batchMargin, float batchBound, const std::string& pair) {
    for (int k = 0; k < N; ++k) {
        if (exact.margin[k]) {
            EXPECT_TRUE(within(doubles.margin[k], doubles.bound[k], *exact.margin[k]))
                << "double, axis " << k << ", " << pair;
        }
    }
    if (floats.usable) {
        for (int g = 0; g < Groups; ++g) {
            for (int lane = 0; lane < 3; ++lane) {
                const int k = axisOf(g, lane);
                if (exact.margin[k]) {
                    EXPECT_TRUE(floats.live[g][lane] != 0) << pair;
                    EXPECT_TRUE(
                        within(floats.margin[g][lane], floats.bound[g][lane], *exact.margin[k]))
                        << "float, axis " << k << ", " << pair;
                }
            }
        }
    }
    const Rational largest = exact.strict ? exact.largest() : exact.largestNormalised();
    EXPECT_TRUE(within(batchMargin, batchBound, largest)) << "batch, " << pair;
}

int boxAxisOf(int group, int lane) {
    return group == 0 ? lane : group == 1 ? 3 + lane : 6 + 3 * lane + (group - 2);
}

int alignedComparisonOf(int group, int lane) {
    return 2 * lane + group;
}

// One box against many cubes: the scalar test and the batch against the exact answer, and
// every filter's bounds against the exact margins.
void checkBoxCubes(const Box& box, const std::vector<Cube>& cubes, Tally& tally) {
    const CubeTable table(cubes);
    std::vector<std::uint8_t> batch(cubes.size(), 9);
    const BoxBatch prepared(box);
    prepared.intersects(table.columns(), batch.data());
    for (std::size_t n = 0; n < cubes.size(); ++n) {
        const std::string pair = describe(box) + " " + describe(cubes[n]);
        const auto exact = exactMargins(box, cubes[n]);
        ASSERT_EQ(box.intersects(cubes[n]), exact.intersects()) << pair;
        ASSERT_EQ(batch[n], exact.intersects() ? 1 : 0) << pair;
        const BoxBatch::Estimate estimate = prepared.estimate(cubes[n]);
        expectSoundBounds(exact, separation::boxCubeMargins(box, cubes[n]),
                          separation::boxCubeFloatMargins(box, cubes[n]), boxAxisOf,
                          estimate.margin, estimate.bound, pair);
        ++tally.pairs;
        tally.touching += exact.touching();
        tally.floatWrong += plainFloatIntersects(box, cubes[n]) != exact.intersects();
    }
}

void checkBoxAlignedBoxes(const Box& box, const std::vector<AlignedBox>& boxes, Tally& tally) {
    const AlignedBoxTable table(boxes);
    std::vector<std::uint8_t> batch(boxes.size(), 9);
    const BoxBatch prepared(box);
    prepared.intersects(table.columns(), batch.data());
    for (std::size_t n = 0; n < boxes.size(); ++n) {
        const std::string pair = describe(box) + " " + describe(boxes[n]);
        const auto exact = exactMargins(box, boxes[n]);
        ASSERT_EQ(box.intersects(boxes[n]), exact.intersects()) << pair;
        ASSERT_EQ(batch[n], exact.intersects() ? 1 : 0) << pair;
        const BoxBatch::Estimate estimate = prepared.estimate(boxes[n]);
        expectSoundBounds(exact, separation::boxAlignedBoxMargins(box, boxes[n]),
                          separation::boxAlignedBoxFloatMargins(box, boxes[n]), boxAxisOf,
                          estimate.margin, estimate.bound, pair);
        ++tally.pairs;
        tally.touching += exact.touching();
        tally.floatWrong += plainFloatIntersects(box, boxes[n]) != exact.intersects();
    }
}

void checkAlignedBoxCubes(const AlignedBox& aligned, const std::vector<Cube>& cubes, Tally& tally) {
    const CubeTable table(cubes);
    std::vector<std::uint8_t> batch(cubes.size(), 9);
    const AlignedBoxBatch prepared(aligned);
    prepared.intersects(table.columns(), batch.data());
    for (std::size_t n = 0; n < cubes.size(); ++n) {
        const std::string pair = describe(aligned) + " " + describe(cubes[n]);
        const auto exact = exactMargins(aligned, cubes[n]);
        ASSERT_EQ(aligned.intersects(cubes[n]), exact.intersects()) << pair;
        ASSERT_EQ(batch[n], exact.intersects() ? 1 : 0) << pair;
        const AlignedBoxBatch::Estimate estimate = prepared.estimate(cubes[n]);
        expectSoundBounds(exact, separation::alignedBoxCubeMargins(aligned, cubes[n]),
                          separation::alignedBoxCubeFloatMargins(aligned, cubes[n]),
                          alignedComparisonOf, estimate.margin, estimate.bound, pair);
        ++tally.pairs;
        tally.touching += exact.touching();
        tally.floatWrong += plainFloatIntersects(aligned, cubes[n]) != exact.intersects();
    }
}

TEST(IntersectionPropertyTest, ProgramPlacementsAgreeWithExactArithmetic) {
    const std::vector<Scene> scenes = programScenes(300 * sizeFactor);
    std::vector<Cube> cubes;
    std::vector<AlignedBox> alignedBoxes;
    for (const Scene& scene : scenes) {
        cubes.push_back(scene.cube);
        alignedBoxes.push_back(scene.alignedBox);
    }
    // Each box of the program against every cube and aligned box of a run: pairs that meet
    // and pairs that miss in every way.
    Tally tally;
    for (std::size_t n = 0; n < scenes.size(); n += scenes.size() / 4) {
        checkBoxCubes(scenes[n].box, cubes, tally);
        checkBoxAlignedBoxes(scenes[n].box, alignedBoxes, tally);
        checkAlignedBoxCubes(scenes[n].alignedBox, cubes, tally);
    }
    EXPECT_GT(tally.pairs, 3000);
}

TEST(IntersectionPropertyTest, BatchAgreesWithScalarOnManyPlacements) {
    // No exact reference here, so the run can be long: the scalar tests are checked against
    // one above and below.
    const std::vector<Scene> scenes = programScenes(2000 * sizeFactor);
    std::vector<Cube> cubes;
    std::vector<AlignedBox> alignedBoxes;
    for (const Scene& scene : scenes) {
        cubes.push_back(scene.cube);
        alignedBoxes.push_back(scene.alignedBox);
    }
    const CubeTable cubeTable(cubes);
    const AlignedBoxTable alignedTable(alignedBoxes);
    std::vector<std::uint8_t> results(scenes.size());
    for (std::size_t n = 0; n < scenes.size(); n += 40) {
        BoxBatch(scenes[n].box).intersects(cubeTable.columns(), results.data());
        for (std::size_t m = 0; m < cubes.size(); ++m) {
            ASSERT_EQ(results[m], scenes[n].box.intersects(cubes[m]) ? 1 : 0);
        }
        BoxBatch(scenes[n].box).intersects(alignedTable.columns(), results.data());
        for (std::size_t m = 0; m < alignedBoxes.size(); ++m) {
            ASSERT_EQ(results[m], scenes[n].box.intersects(alignedBoxes[m]) ? 1 : 0);
        }
        AlignedBoxBatch(scenes[n].alignedBox).intersects(cubeTable.columns(), results.data());
        for (std::size_t m = 0; m < cubes.size(); ++m) {
            ASSERT_EQ(results[m], scenes[n].alignedBox.intersects(cubes[m]) ? 1 : 0);
        }
    }
}

TEST(IntersectionPropertyTest, BoxAndCubeNearATouch) {
    Rng rng(1);
    for (const Orientation orientation : orientations) {
        for (const double relative : relativeDistances) {
            Tally tally;
            for (int n = 0; n < 4 * sizeFactor; ++n) {
                const Box box = randomBox(rng, orientation);
                std::vector<Cube> cubes;
                for (int m = 0; m < 16; ++m) {
                    cubes.push_back(cubeNearBox(rng, box, relative));
                }
                checkBoxCubes(box, cubes, tally);
            }
            if (orientation == Orientation::Any && relative == -1e-7) {
                // The set is hard: plain float reports some of these overlapping pairs apart.
                EXPECT_GT(tally.floatWrong, 0);
            }
        }
    }
}

TEST(IntersectionPropertyTest, BoxAndAlignedBoxNearATouch) {
    Rng rng(2);
    for (const Orientation orientation : orientations) {
        for (const double relative : relativeDistances) {
            Tally tally;
            for (int n = 0; n < 4 * sizeFactor; ++n) {
                const Box box = randomBox(rng, orientation);
                std::vector<AlignedBox> boxes;
                for (int m = 0; m < 16; ++m) {
                    boxes.push_back(alignedBoxNearBox(rng, box, relative));
                }
                checkBoxAlignedBoxes(box, boxes, tally);
            }
        }
    }
}

TEST(IntersectionPropertyTest, AlignedBoxAndCubeNearATouch) {
    Rng rng(3);
    for (const double relative : relativeDistances) {
        Tally tally;
        for (int n = 0; n < 8 * sizeFactor; ++n) {
            const AlignedBox aligned = alignedBoxNearBox(rng, randomBox(rng, Orientation::Any), 0);
            std::vector<Cube> cubes;
            for (int m = 0; m < 16; ++m) {
                cubes.push_back(cubeNearAlignedBox(rng, aligned, relative));
            }
            checkAlignedBoxCubes(aligned, cubes, tally);
        }
    }
}

// Integer solids close together: many pairs touch exactly, where only the strictness of each
// comparison decides. Each check below builds one group of 32 such pairs and answers how many
// touch; with `nudge` it first moves the group so that coordinates of one solid become tiny
// powers of two, which leaves the margins non-zero but far below what a rounded sum of the
// other terms can resolve.
template <typename Check>
void exactTouches(std::uint64_t seed, Check&& check) {
    Rng rng(seed);
    const int groups = 60 * sizeFactor;
    int touching = 0;
    for (int n = 0; n < groups; ++n) {
        touching += check(rng, false);
    }
    // Each group holds 32 pairs; at least one pair in 200 touches.
    EXPECT_GE(touching * 200, groups * 32);
}

// Both solids of a pair move by the same integer offset, which keeps every margin.
Vector shifted(const Vector& v, const Vector& by) {
    return Vector{v.x - by.x, v.y - by.y, v.z - by.z};
}

// Components replaced by ±2^-k, k from 20 to 80: at least one, each of the others with even
// odds.
Vector withTinyComponents(Rng& rng, Vector v) {
    const int first = rng.integer(0, 2);
    for (int c = 0; c < 3; ++c) {
        if (c == first || rng.coin()) {
            const float tiny = std::ldexp(1.0f, -rng.integer(20, 80)) * (rng.coin() ? 1.0f : -1.0f);
            (c == 0 ? v.x : c == 1 ? v.y : v.z) = tiny;
        }
    }
    return v;
}

int boxCubeTouches(Rng& rng, bool nudge) {
    Box box = integerBox(rng, 20);
    std::vector<Cube> cubes;
    for (int m = 0; m < 32; ++m) {
        cubes.push_back(integerCube(rng, 40));
    }
    if (nudge) {
        const Vector anchor = box.centre;
        for (Cube& cube : cubes) {
            cube.centre = shifted(cube.centre, anchor);
        }
        box.centre = withTinyComponents(rng, Vector{});
    }
    Tally tally;
    checkBoxCubes(box, cubes, tally);
    return tally.touching;
}

int boxAlignedBoxTouches(Rng& rng, bool nudge) {
    Box box = integerBox(rng, 20);
    std::vector<AlignedBox> boxes;
    for (int m = 0; m < 32; ++m) {
        boxes.push_back(integerAlignedBox(rng, 30));
    }
    if (nudge) {
        const Vector anchor = box.centre;
        for (AlignedBox& aligned : boxes) {
            aligned.minimum = shifted(aligned.minimum, anchor);
            aligned.maximum = shifted(aligned.maximum, anchor);
        }
        box.centre = withTinyComponents(rng, Vector{});
    }
    Tally tally;
    checkBoxAlignedBoxes(box, boxes, tally);
    return tally.touching;
}

int alignedBoxCubeTouches(Rng& rng, bool nudge) {
    AlignedBox aligned = integerAlignedBox(rng, 10);
    std::vector<Cube> cubes;
    for (int m = 0; m < 32; ++m) {
        cubes.push_back(integerCube(rng, 24));
    }
    if (nudge) {
        // One corner to the origin, then one of its coordinates to a tiny value; a flat axis
        // is left alone so that the corners stay ordered.
        const bool lower = rng.coin();
        const Vector anchor = lower ? aligned.minimum : aligned.maximum;
        aligned.minimum = shifted(aligned.minimum, anchor);
        aligned.maximum = shifted(aligned.maximum, anchor);
        for (Cube& cube : cubes) {
            cube.centre = shifted(cube.centre, anchor);
        }
        Vector& corner = lower ? aligned.minimum : aligned.maximum;
        const Vector moved = withTinyComponents(rng, corner);
        if (lower ? (moved.x <= aligned.maximum.x && moved.y <= aligned.maximum.y &&
                     moved.z <= aligned.maximum.z)
                  : (aligned.minimum.x <= moved.x && aligned.minimum.y <= moved.y &&
                     aligned.minimum.z <= moved.z)) {
            corner = moved;
        }
    }
    Tally tally;
    checkAlignedBoxCubes(aligned, cubes, tally);
    return tally.touching;
}

TEST(IntersectionPropertyTest, BoxAndCubeTouchingExactly) {
    exactTouches(10, boxCubeTouches);
}

TEST(IntersectionPropertyTest, BoxAndAlignedBoxTouchingExactly) {
    exactTouches(11, boxAlignedBoxTouches);
}

TEST(IntersectionPropertyTest, AlignedBoxAndCubeTouchingExactly) {
    exactTouches(12, alignedBoxCubeTouches);
}

TEST(IntersectionPropertyTest, BoxAndCubeMovedOffATouchByATinyAmount) {
    Rng rng(20);
    for (int n = 0; n < 60 * sizeFactor; ++n) {
        boxCubeTouches(rng, true);
    }
}

TEST(IntersectionPropertyTest, BoxAndAlignedBoxMovedOffATouchByATinyAmount) {
    Rng rng(21);
    for (int n = 0; n < 60 * sizeFactor; ++n) {
        boxAlignedBoxTouches(rng, true);
    }
}

TEST(IntersectionPropertyTest, AlignedBoxAndCubeMovedOffATouchByATinyAmount) {
    Rng rng(22);
    for (int n = 0; n < 60 * sizeFactor; ++n) {
        alignedBoxCubeTouches(rng, true);
    }
}

} // namespace
