// The three intersection tests: nanoseconds per test, scalar and batch, on the program's own
// random placements and on solids a relative 1e-4 to 1e-7 from touching. Beside them, on the
// same inputs: a plain float evaluation of the same axes, the textbook oriented-box test in
// float with its usual epsilon, and FCL's and Eigen's tests where they are installed.
//
// The scalar entries run on 4096 pairs, and on 131,072, too many for the branch predictor to
// learn the answers. Every entry's `wrong` counter compares its answers with exact rational
// arithmetic (the property tests' reference), evaluated once per input before any timing.
#include "bench/ProcessorClock.h"
#include "samples/intersection/AlignedBoxBatch.h"
#include "samples/intersection/BoxBatch.h"
#include "samples/intersection/Place.h"
#include "tests/intersection/oracle.h"
#include "tests/intersection/test_sets.h"

#include <benchmark/benchmark.h>

#if QUORIN_HAVE_FCL
#include <fcl/math/bv/AABB.h>
#include <fcl/math/bv/OBB.h>
#endif
#if QUORIN_HAVE_EIGEN
#include <Eigen/Geometry>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <thread>
#include <vector>

namespace {

using namespace quorin::intersection;
using namespace quorin::intersection::testing;

// The small set fits the branch predictor's memory; the large one does not. The small set is
// the first 4096 pairs of the large one.
constexpr std::size_t smallCount = 4096;
// This is 32 times the small count. The near-touch set is built at this size too, so either Arg
// value stays within every vector of Pairs.
constexpr std::size_t largeCount = 131072;
// The builders below pick an entry with an index modulo 6, so that literal has to follow the
// length of this array. Over 131072 pairs the first two values are used 21846 times and the other
// four 21845 times.
constexpr double relativeDistances[] = {1e-4, -1e-4, 1e-6, -1e-6, 1e-7, -1e-7};

// Answers of exact rational arithmetic for `count` pairs, `answer(n)` for pair n, spread over
// the processors: a rational evaluation takes tens of microseconds.
template <typename Answer>
std::vector<bool> exactAnswers(std::size_t count, Answer&& answer) {
    // One char per answer, not vector<bool>, because the workers write neighbouring entries at the
    // same time. Packed bits share a byte and would race, while separate chars are separate memory
    // locations.
    std::vector<char> out(count);
    std::atomic<std::size_t> next{0};
    // hardware_concurrency() may return 0 when the number is unknown; the clamp then still starts
    // one worker, and it never starts more than 8.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        // The lambda holds references to the locals of this function, which is sound because every
        // worker is joined before the function returns. answer is called from several threads at
        // once, so it may only read shared data.
        workers.emplace_back([&] {
            // Each worker claims the next 256 indices with one atomic step, so no index is handled
            // twice. With 600 pairs the claims start at 0, 256 and 512, the last block stops at
            // 599, and a claim of 768 or more ends a worker.
            for (std::size_t n; (n = next.fetch_add(256)) < count;) {
                for (std::size_t m = n; m < std::min(n + 256, count); ++m) {
                    out[m] = answer(m) ? 1 : 0;
                }
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    // Packing into bits happens only after the joins, when a single thread is left.
    return std::vector<bool>(out.begin(), out.end());
}

// Pairs by index: boxes[i] with cubes[i] and alignedBoxes[i], alignedBoxes[i] with
// alignedCubes[i]; and the exact answers of the three tests for them.
struct Pairs {
    std::vector<Box> boxes;
    std::vector<Cube> cubes;
    // Used by two of the tests: as the partner of boxes[i] and as the first solid against
    // alignedCubes[i].
    std::vector<AlignedBox> alignedBoxes;
    std::vector<Cube> alignedCubes;
    std::vector<bool> boxCube, boxAlignedBox, alignedBoxCube;

    // Call this once all four input vectors are full. The length of boxes sets the number of
    // answers for all three tests, so the four vectors must be equally long.
    void answer() {
        boxCube = exactAnswers(boxes.size(), [&](std::size_t n) {
            return exactMargins(boxes[n], cubes[n]).intersects();
        });
        boxAlignedBox = exactAnswers(boxes.size(), [&](std::size_t n) {
            return exactMargins(boxes[n], alignedBoxes[n]).intersects();
        });
        alignedBoxCube = exactAnswers(boxes.size(), [&](std::size_t n) {
            return exactMargins(alignedBoxes[n], alignedCubes[n]).intersects();
        });
    }
};

enum class Set { Random, NearTouch };

// Both sets are built on the first call, whichever one is asked for, and kept for the rest of the
// run. The benchmarks call this ahead of their timed loops, so neither the building nor the exact
// arithmetic enters a figure.
const Pairs& pairs(Set set) {
    static const Pairs random = [] {
        Pairs p;
        // Each scene gives one box, one aligned box and one cube. The same cube is stored twice,
        // since in this set it is the partner of both the box and the aligned box.
        for (const Scene& scene : programScenes(static_cast<int>(largeCount))) {
            p.boxes.push_back(scene.box);
            p.cubes.push_back(scene.cube);
            p.alignedBoxes.push_back(scene.alignedBox);
            p.alignedCubes.push_back(scene.cube);
        }
        p.answer();
        return p;
    }();
    static const Pairs near = [] {
        Pairs p;
        // One generator supplies all the solids in turn, so adding, removing or reordering a call
        // below changes every solid after it and with them the measured inputs.
        Rng rng(7);
        for (std::size_t n = 0; n < largeCount; ++n) {
            const double relative = relativeDistances[n % 6];
            const Box box = randomBox(rng, Orientation::Any);
            p.boxes.push_back(box);
            p.cubes.push_back(cubeNearBox(rng, box, relative));
            p.alignedBoxes.push_back(alignedBoxNearBox(rng, box, relative));
            // This cube is placed against the aligned box just stored, not against the oriented
            // box, so alignedCubes differs here from cubes and the aligned pair is itself close to
            // touching.
            p.alignedCubes.push_back(cubeNearAlignedBox(rng, p.alignedBoxes.back(), relative));
        }
        p.answer();
        return p;
    }();
    return set == Set::Random ? random : near;
}

// Turns the totals of a finished loop into figures, so it has to be called after the loop, when
// state.iterations() is final. hits is passed in to keep the answers used; otherwise the compiler
// could drop the tests.
void report(benchmark::State& state, std::size_t testsPerIteration, std::size_t hits) {
    benchmark::DoNotOptimize(hits);
    const auto tests = static_cast<double>(state.iterations() * testsPerIteration);
    state.SetItemsProcessed(static_cast<std::int64_t>(tests));
    // A rate is tests divided by seconds, and inverting it gives seconds per test. For example,
    // 1000 iterations of 4096 tests in 0.02 s are 4,096,000 tests, shown as about 4.9 ns.
    state.counters["per_test"] =
        benchmark::Counter(tests, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Times `test` over the first state.range(0) pairs, and counts the answers that differ from
// the exact ones.
template <typename First, typename Second, typename Test>
void runPairs(benchmark::State& state, const std::vector<First>& first,
              const std::vector<Second>& second, const std::vector<bool>& exact, Test&& test) {
    // The count comes from the entry's Arg. The first count elements of both vectors and of exact
    // belong together by index, so converted copies of the solids must keep the original order.
    const auto count = static_cast<std::size_t>(state.range(0));
    std::size_t hits = 0;
    for (auto _ : state) {
        for (std::size_t n = 0; n < count; ++n) {
            hits += test(first[n], second[n]) ? 1 : 0;
        }
        // Makes the compiler treat memory as changed after each pass, so it cannot compute one
        // pass and reuse its sum for the others.
        benchmark::ClobberMemory();
    }
    report(state, count, hits);
    double wrong = 0;
    for (std::size_t n = 0; n < count; ++n) {
        // A second, untimed pass does the comparison, so reading the packed exact answers costs
        // the figure nothing. The counter is the number of wrong pairs in one pass, not multiplied
        // by the iterations.
        wrong += test(first[n], second[n]) != exact[n];
    }
    state.counters["wrong"] = wrong;
}

// Registers a scalar entry on both sets, each at both sizes.
#define PAIRS_BENCHMARK(function)                                                                  \
    BENCHMARK_CAPTURE(function, random, Set::Random)->Arg(smallCount)->Arg(largeCount);            \
    BENCHMARK_CAPTURE(function, near_touch, Set::NearTouch)->Arg(smallCount)->Arg(largeCount)

// The exact scalar tests.

void BM_BoxCube_Exact(benchmark::State& state, Set set) {
    const Pairs& p = pairs(set);
    runPairs(state, p.boxes, p.cubes, p.boxCube,
             [](const Box& b, const Cube& c) { return b.intersects(c); });
}
// Registers four entries: random and near_touch, each with 4096 and with 131072 pairs.
PAIRS_BENCHMARK(BM_BoxCube_Exact);

void BM_BoxAlignedBox_Exact(benchmark::State& state, Set set) {
    const Pairs& p = pairs(set);
    runPairs(state, p.boxes, p.alignedBoxes, p.boxAlignedBox,
             [](const Box& b, const AlignedBox& a) { return b.intersects(a); });
}
PAIRS_BENCHMARK(BM_BoxAlignedBox_Exact);

void BM_AlignedBoxCube_Exact(benchmark::State& state, Set set) {
    const Pairs& p = pairs(set);
    runPairs(state, p.alignedBoxes, p.alignedCubes, p.alignedBoxCube,
             [](const AlignedBox& a, const Cube& c) { return a.intersects(c); });
}
PAIRS_BENCHMARK(BM_AlignedBoxCube_Exact);

// The solids written right before the test, as the program places them and tests at once:
// each float of both solids stored on its own into one slot, then the test on the slot. A test
// that reads wider than the caller wrote waits for the stores to reach the cache.

template <typename Solid>
void writeFloats(Solid& slot, const Solid& from) noexcept {
    // The loop below moves four bytes at a time, so a size that is not a multiple of four would
    // make its last step run past the end of the solid.
    static_assert(sizeof(Solid) % sizeof(float) == 0);
    const auto* source = reinterpret_cast<const unsigned char*>(&from);
    auto* target = reinterpret_cast<unsigned char*>(&slot);
    for (std::size_t i = 0; i < sizeof(Solid); i += sizeof(float)) {
        float value;
        // memcpy reads the float out of raw bytes without breaking the aliasing rules, and
        // compiles to a plain load.
        std::memcpy(&value, source + i, sizeof value);
        // Through a register of its own, so that the compiler cannot merge the stores.
#if defined(__SSE__)
        asm("" : "+x"(value));
#else
        asm("" : "+g"(value));
#endif
        std::memcpy(target + i, &value, sizeof value);
    }
    // The test reads the slot from memory, as a test called on solids just placed does.
    benchmark::ClobberMemory();
}

// Works like runPairs, but each pair is first copied into the same two local slots, so the time
// includes the copy and any wait of the test for those fresh stores. Compare these entries with
// each other rather than with the runPairs ones.
template <typename First, typename Second, typename Test>
void runJustWritten(benchmark::State& state, const std::vector<First>& first,
                    const std::vector<Second>& second, const std::vector<bool>& exact,
                    Test&& test) {
    const auto count = static_cast<std::size_t>(state.range(0));
    First a;
    Second b;
    std::size_t hits = 0;
    for (auto _ : state) {
        for (std::size_t n = 0; n < count; ++n) {
            writeFloats(a, first[n]);
            writeFloats(b, second[n]);
            hits += test(a, b) ? 1 : 0;
        }
    }
    report(state, count, hits);
    double wrong = 0;
    for (std::size_t n = 0; n < count; ++n) {
        // The check repeats the float-by-float copy, so it judges the test on the same freshly
        // written slots that were timed.
        writeFloats(a, first[n]);
        writeFloats(b, second[n]);
        wrong += test(a, b) != exact[n];
    }
    state.counters["wrong"] = wrong;
}

void BM_BoxCube_JustWritten_Exact(benchmark::State& state, Set set) {
    const Pairs& p = pairs(set);
    runJustWritten(state, p.boxes, p.cubes, p.boxCube,
                   [](const Box& b, const Cube& c) { return b.intersects(c); });
}
PAIRS_BENCHMARK(BM_BoxCube_JustWritten_Exact);

// Has the same stores as the exact entry above, so the difference between the two comes from the
// test alone.
void BM_BoxCube_JustWritten_PlainFloat(benchmark::State& state, Set set) {
    const Pairs& p = pairs(set);
    runJustWritten(state, p.boxes, p.cubes, p.boxCube,
                   [](const Box& b, const Cube& c) { return plainFloatIntersects(b, c); });
}
PAIRS_BENCHMARK(BM_BoxCube_JustWritten_PlainFloat);

void BM_AlignedBoxCube_JustWritten_Exact(benchmark::State& state, Set set) {
    const Pairs& p = pairs(set);
    runJustWritten(state, p.alignedBoxes, p.alignedCubes, p.alignedBoxCube,
                   [](const AlignedBox& a, const Cube& c) { return a.intersects(c); });
}
PAIRS_BENCHMARK(BM_AlignedBoxCube_JustWritten_Exact);

void BM_AlignedBoxCube_JustWritten_PlainFloat(benchmark::State& state, Set set) {
    const Pairs& p = pairs(set);
    runJustWritten(state, p.alignedBoxes, p.alignedCubes, p.alignedBoxCube,
                   [](const AlignedBox& a, const Cube& c) { return plainFloatIntersects(a, c); });
}
PAIRS_BENCHMARK(BM_AlignedBoxCube_JustWritten_PlainFloat);

// The solids placed right before the test the way the program places them: each written
// whole by `place` (Place.h), in the pieces the tests read, one store a piece.
template <typename First, typename Second, typename Test>
void runJustPlaced(benchmark::State& state, const std::vector<First>& first,
                   const std::vector<Second>& second, const std::vector<bool>& exact, Test&& test) {
    const auto count = static_cast<std::size_t>(state.range(0));
    // A single pair of slots serves all the pairs, so each test reads memory that was written a
    // moment earlier.
    First a;
    Second b;
    // The test reads the slots from memory, as a test called on solids just placed does.
    benchmark::DoNotOptimize(&a);
    // Handing out the addresses makes the compiler assume that other code can reach the slots.
    // Without that, ClobberMemory need not apply to locals, and the stores could be skipped.
    benchmark::DoNotOptimize(&b);
    std::size_t hits = 0;
    for (auto _ : state) {
        for (std::size_t n = 0; n < count; ++n) {
            place(a, first[n]);
            place(b, second[n]);
            // Stands between the stores and the test: both solids must be in memory before it, and
            // the test has to load them again after it.
            benchmark::ClobberMemory();
            hits += test(a, b) ? 1 : 0;
        }
    }
    report(state, count, hits);
    double wrong = 0;
    for (std::size_t n = 0; n < count; ++n) {
        // The untimed check places the solids in the same way as the timed loop, barrier included.
        place(a, first[n]);
        place(b, second[n]);
        benchmark::ClobberMemory();
        wrong += test(a, b) != exact[n];
    }
    state.counters["wrong"] = wrong;
}

void BM_AlignedBoxCube_JustPlaced_Exact(benchmark::State& state, Set set) {
    const Pairs& p = pairs(set);
    runJustPlaced(state, p.alignedBoxes, p.alignedCubes, p.alignedBoxCube,
                  [](const AlignedBox& a, const Cube& c) { return a.intersects(c); });
}
PAIRS_BENCHMARK(BM_AlignedBoxCube_JustPlaced_Exact);

void BM_AlignedBoxCube_JustPlaced_PlainFloat(benchmark::State& state, Set set) {
    const Pairs& p = pairs(set);
    runJustPlaced(state, p.alignedBoxes, p.alignedCubes, p.alignedBoxCube,
                  [](const AlignedBox& a, const Cube& c) { return plainFloatIntersects(a, c); });
}
PAIRS_BENCHMARK(BM_AlignedBoxCube_JustPlaced_PlainFloat);

void BM_BoxCube_JustPlaced_Exact(benchmark::State& state, Set set) {
    const Pairs& p = pairs(set);
    runJustPlaced(state, p.boxes, p.cubes, p.boxCube,
                  [](const Box& b, const Cube& c) { return b.intersects(c); });
}
PAIRS_BENCHMARK(BM_BoxCube_JustPlaced_Exact);

// The counterpart of the exact entry above, with identical placing, so that only the test differs.
void BM_BoxCube_JustPlaced_PlainFloat(benchmark::State& state, Set set) {
    const Pairs& p = pairs(set);
    runJustPlaced(state, p.boxes, p.cubes, p.boxCube,
                  [](const Box& b, const Cube& c) { return plainFloatIntersects(b, c); });
}
PAIRS_BENCHMARK(BM_BoxCube_JustPlaced_PlainFloat);

void BM_BoxAlignedBox_JustPlaced_Exact(benchmark::State& state, Set set) {
    const Pairs& p = pairs(set);
    runJustPlaced(state, p.boxes, p.alignedBoxes, p.boxAlignedBox,
                  [](const Box& b, const AlignedBox& a) { return b.intersects(a); });
}
PAIRS_BENCHMARK(BM_BoxAlignedBox_JustPlaced_Exact);

void BM_BoxAlignedBox_JustPlaced_PlainFloat(benchmark::State& state, Set set) {
    const Pairs& p = pairs(set);
    runJustPlaced(state, p.boxes, p.alignedBoxes, p.boxAlignedBox,
                  [](const Box& b, const AlignedBox& a) { return plainFloatIntersects(b, a); });
}
PAIRS_BENCHMARK(BM_BoxAlignedBox_JustPlaced_PlainFloat);

// What any test that reads each of the ten floats on its own pays right after they were
// written a float at a time: the ten reads alone, each served by the store that wrote it.
void BM_AlignedBoxCube_JustWritten_ReadEachFloat(benchmark::State& state) {
    // Reports no wrong counter, because it decides no intersection: it only loads the floats and
    // folds them into one number.
    const Pairs& p = pairs(Set::Random);
    const auto count = static_cast<std::size_t>(state.range(0));
    AlignedBox a;
    Cube b;
    std::size_t hits = 0;
    for (auto _ : state) {
        for (std::size_t n = 0; n < count; ++n) {
            writeFloats(a, p.alignedBoxes[n]);
            writeFloats(b, p.alignedCubes[n]);
            // Six floats of the aligned box and four of the cube. The array holds addresses rather
            // than values, so that each load happens separately in the loop below.
            const float* floats[] = {&a.minimum.x, &a.minimum.y, &a.minimum.z, &a.maximum.x,
                                     &a.maximum.y, &a.maximum.z, &b.centre.x,  &b.centre.y,
                                     &b.centre.z,  &b.halfSize};
            // Starts at 0, so after the loop it is the smallest of the ten floats or 0 when none
            // is negative. Every load feeds this value, which keeps all ten alive.
            float least = 0.0f;
            for (const float* f : floats) {
                const float* from = f;
                asm("" : "+r"(from)); // read from memory, each float on its own
                float value = *from;
#if defined(__SSE__)
                // Pins the loaded value in a register of its own, so that the compiler cannot join
                // several loads into one vector operation.
                asm("" : "+x"(value));
#else
                asm("" : "+g"(value));
#endif
                least = value < least ? value : least;
            }
            hits += least < 0.0f ? 1 : 0;
        }
    }
    report(state, count, hits);
}
// Only the small count is registered, since there is no answer here whose branch the predictor
// would have to learn.
BENCHMARK(BM_AlignedBoxCube_JustWritten_ReadEachFloat)->Arg(smallCount);

// The plain float evaluation of the same axes, with early exits: not exact.

void BM_BoxCube_PlainFloat(benchmark::State& state, Set set) {
    const Pairs& p = pairs(set);
    runPairs(state, p.boxes, p.cubes, p.boxCube,
             [](const Box& b, const Cube& c) { return plainFloatIntersects(b, c); });
}
PAIRS_BENCHMARK(BM_BoxCube_PlainFloat);

void BM_BoxAlignedBox_PlainFloat(benchmark::State& state, Set set) {
    const Pairs& p = pairs(set);
    runPairs(state, p.boxes, p.alignedBoxes, p.boxAlignedBox,
             [](const Box& b, const AlignedBox& a) { return plainFloatIntersects(b, a); });
}
PAIRS_BENCHMARK(BM_BoxAlignedBox_PlainFloat);

void BM_AlignedBoxCube_PlainFloat(benchmark::State& state, Set set) {
    const Pairs& p = pairs(set);
    runPairs(state, p.alignedBoxes, p.alignedCubes, p.alignedBoxCube,
             [](const AlignedBox& a, const Cube& c) { return plainFloatIntersects(a, c); });
}
PAIRS_BENCHMARK(BM_AlignedBoxCube_PlainFloat);

// The textbook oriented-box test in float: unit axes and half extents, the rotation of one box
// into the other's frame, and an epsilon on its absolute values against parallel edges.
struct Obb {
    float centre[3];
    float axis[3][3]; // unit axes
    // Half the box's length along each axis, in the same order as the rows of axis.
    float extent[3];
};

Obb obbOf(const Box& box) {
    Obb obb{};
    for (int j = 0; j < 3; ++j) {
        // The box stores half axes with their length included, so they are split into a unit axis
        // and an extent. A half axis (0, 3, 4) has squared length 25, which gives extent 5 and
        // axis (0, 0.6, 0.8). The length must not be zero, as it is divided by.
        const float length = std::sqrt(box.halfAxisLengthsSquared[j]);
        obb.extent[j] = length;
        for (int c = 0; c < 3; ++c) {
            obb.axis[j][c] = box.halfAxes[j][c] / length;
        }
        obb.centre[j] = box.centre[j];
    }
    return obb;
}

Obb obbOf(const Vector& centre, const float halfWidths[3]) {
    // The braces set everything to zero, so writing only the diagonal below makes the axes the
    // identity: the box is aligned with the coordinate axes.
    Obb obb{};
    for (int j = 0; j < 3; ++j) {
        obb.centre[j] = centre[j];
        obb.axis[j][j] = 1;
        obb.extent[j] = halfWidths[j];
    }
    return obb;
}

Obb obbOf(const Cube& cube) {
    const float h[3] = {cube.halfSize, cube.halfSize, cube.halfSize};
    return obbOf(cube.centre, h);
}

Obb obbOf(const AlignedBox& aligned) {
    Vector centre;
    float h[3];
    for (int i = 0; i < 3; ++i) {
        // A box from 1 to 5 on one axis gets the half width 2 here and the centre 3 below. Both
        // are rounded to float before the test sees them.
        h[i] = (aligned.maximum[i] - aligned.minimum[i]) / 2;
    }
    centre = Vector{(aligned.minimum.x + aligned.maximum.x) / 2,
                    (aligned.minimum.y + aligned.maximum.y) / 2,
                    (aligned.minimum.z + aligned.maximum.z) / 2};
    return obbOf(centre, h);
}

// Looks for an axis on which the projections of the two boxes are apart: three axes of A, three of
// B and the nine cross products. The first one found answers false, so separated pairs tend to
// finish early and overlapping pairs go through all 15. The comparisons are strict, so boxes that
// just touch count as overlapping.
bool textbookObbOverlap(const Obb& a, const Obb& b) {
    constexpr float epsilon = 1e-6f;
    float R[3][3], absR[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            R[i][j] = a.axis[i][0] * b.axis[j][0] + a.axis[i][1] * b.axis[j][1] +
                      a.axis[i][2] * b.axis[j][2];
            // With parallel edges a cross product is nearly zero, and rounding alone could then
            // look like a gap. For two aligned boxes with extents of 1, the axis A0 × B0 compares
            // 0 with about 4e-6 instead of 0 with 0. The same term slightly widens the face tests,
            // so a very small gap can be answered as an overlap.
            absR[i][j] = std::fabs(R[i][j]) + epsilon;
        }
    }
    const float d[3] = {b.centre[0] - a.centre[0], b.centre[1] - a.centre[1],
                        b.centre[2] - a.centre[2]};
    float t[3];
    for (int i = 0; i < 3; ++i) {
        // Expresses the distance between the centres in A's frame, in which A's axes are the
        // coordinate axes and the columns of R are B's axes.
        t[i] = d[0] * a.axis[i][0] + d[1] * a.axis[i][1] + d[2] * a.axis[i][2];
    }
    const float* ea = a.extent;
    const float* eb = b.extent;
    for (int i = 0; i < 3; ++i) {
        // The reach of B along axis i of A: each extent of B times how far its axis leans towards
        // that axis. A itself reaches exactly ea[i].
        const float rb = eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2];
        if (std::fabs(t[i]) > ea[i] + rb) {
            return false;
        }
    }
    for (int j = 0; j < 3; ++j) {
        const float ra = ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j];
        // The roles are swapped: the distance is projected on axis j of B through column j of R,
        // and B reaches exactly eb[j].
        if (std::fabs(t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j]) > ra + eb[j]) {
            return false;
        }
    }
    // Ai × Bj, with i1, i2 the other two axes of A and j1, j2 those of B.
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            // Only the two other axes of each box contribute, because Ai and Bj are perpendicular
            // to their own cross product.
            const float ra = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
            const float rb = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
            // The left side is the distance times Ai × Bj written out: for i = 0 it is
            // t[2]·R[1][j] − t[1]·R[2][j]. The axis is not normalised, which is harmless since
            // both sides scale with its length.
            if (std::fabs(t[i2] * R[i1][j] - t[i1] * R[i2][j]) > ra + rb) {
                return false;
            }
        }
    }
    return true;
}

// Converts a whole vector in order, so element n still matches the exact answer n. The type of the
// solid picks the obbOf overload.
template <typename Solid>
std::vector<Obb> obbsOf(const std::vector<Solid>& solids) {
    std::vector<Obb> out;
    for (const Solid& solid : solids) {
        out.push_back(obbOf(solid));
    }
    return out;
}

void BM_BoxCube_TextbookObb(benchmark::State& state, Set set) {
    const Pairs& p = pairs(set);
    // The conversions run once, before runPairs starts its loop, so the figure covers the overlap
    // test alone. The temporary vectors live until the call returns.
    runPairs(state, obbsOf(p.boxes), obbsOf(p.cubes), p.boxCube, textbookObbOverlap);
}
PAIRS_BENCHMARK(BM_BoxCube_TextbookObb);

void BM_BoxAlignedBox_TextbookObb(benchmark::State& state, Set set) {
    const Pairs& p = pairs(set);
    runPairs(state, obbsOf(p.boxes), obbsOf(p.alignedBoxes), p.boxAlignedBox, textbookObbOverlap);
}
PAIRS_BENCHMARK(BM_BoxAlignedBox_TextbookObb);

#if QUORIN_HAVE_FCL
// S selects FCL's precision, but the input is always the float Obb. The double entries therefore
// compute in double on axes, centres and extents already rounded to float, and their wrong counter
// includes that rounding.
template <typename S>
fcl::OBB<S> fclObbOf(const Obb& obb) {
    fcl::Matrix3<S> axes;
    for (int j = 0; j < 3; ++j) {
        for (int c = 0; c < 3; ++c) {
            // FCL takes the axes as matrix columns while Obb stores them as rows, hence the
            // swapped indices.
            axes(c, j) = obb.axis[j][c];
        }
    }
    return fcl::OBB<S>(axes, fcl::Vector3<S>(obb.centre[0], obb.centre[1], obb.centre[2]),
                       fcl::Vector3<S>(obb.extent[0], obb.extent[1], obb.extent[2]));
}

template <typename S, typename Solid>
std::vector<fcl::OBB<S>> fclObbsOf(const std::vector<Solid>& solids) {
    std::vector<fcl::OBB<S>> out;
    for (const Solid& solid : solids) {
        out.push_back(fclObbOf<S>(obbOf(solid)));
    }
    return out;
}

// Shared by the FCL entries for oriented boxes: both sides are converted up front, and only
// overlap is timed.
template <typename S, typename Solid>
void runFclObb(benchmark::State& state, const std::vector<Box>& boxes,
               const std::vector<Solid>& others, const std::vector<bool>& exact) {
    runPairs(state, fclObbsOf<S>(boxes), fclObbsOf<S>(others), exact,
             [](const fcl::OBB<S>& a, const fcl::OBB<S>& b) { return a.overlap(b); });
}

void BM_BoxCube_FclObbFloat(benchmark::State& state, Set set) {
    // The repeated calls are cheap: after the first one, each returns a reference to the same
    // stored set.
    runFclObb<float>(state, pairs(set).boxes, pairs(set).cubes, pairs(set).boxCube);
}
PAIRS_BENCHMARK(BM_BoxCube_FclObbFloat);

void BM_BoxCube_FclObbDouble(benchmark::State& state, Set set) {
    runFclObb<double>(state, pairs(set).boxes, pairs(set).cubes, pairs(set).boxCube);
}
PAIRS_BENCHMARK(BM_BoxCube_FclObbDouble);

void BM_BoxAlignedBox_FclObbFloat(benchmark::State& state, Set set) {
    runFclObb<float>(state, pairs(set).boxes, pairs(set).alignedBoxes, pairs(set).boxAlignedBox);
}
PAIRS_BENCHMARK(BM_BoxAlignedBox_FclObbFloat);

fcl::AABB<float> fclAabbOf(const Vector& low, const Vector& high) {
    return fcl::AABB<float>(fcl::Vector3<float>(low.x, low.y, low.z),
                            fcl::Vector3<float>(high.x, high.y, high.z));
}

void BM_AlignedBoxCube_FclAabbFloat(benchmark::State& state, Set set) {
    const Pairs& p = pairs(set);
    std::vector<fcl::AABB<float>> boxes, cubes;
    for (std::size_t n = 0; n < p.alignedBoxes.size(); ++n) {
        boxes.push_back(fclAabbOf(p.alignedBoxes[n].minimum, p.alignedBoxes[n].maximum));
        const Cube& c = p.alignedCubes[n];
        // FCL needs corners, so the cube becomes centre ± halfSize: a centre of 2 with half size
        // 0.5 gives 1.5 and 2.5. The sums are rounded to float before the loop, and that rounding
        // counts in the wrong figure.
        const Vector low{c.centre.x - c.halfSize, c.centre.y - c.halfSize, c.centre.z - c.halfSize};
        const Vector high{c.centre.x + c.halfSize, c.centre.y + c.halfSize,
                          c.centre.z + c.halfSize};
        cubes.push_back(fclAabbOf(low, high));
    }
    runPairs(state, boxes, cubes, p.alignedBoxCube,
             [](const fcl::AABB<float>& a, const fcl::AABB<float>& b) { return a.overlap(b); });
}
PAIRS_BENCHMARK(BM_AlignedBoxCube_FclAabbFloat);
#endif

#if QUORIN_HAVE_EIGEN
// Eigen's aligned box, the cube turned into one beforehand.
void BM_AlignedBoxCube_EigenFloat(benchmark::State& state, Set set) {
    const Pairs& p = pairs(set);
    std::vector<Eigen::AlignedBox3f> boxes, cubes;
    for (std::size_t n = 0; n < p.alignedBoxes.size(); ++n) {
        const AlignedBox& a = p.alignedBoxes[n];
        boxes.emplace_back(Eigen::Vector3f(a.minimum.x, a.minimum.y, a.minimum.z),
                           Eigen::Vector3f(a.maximum.x, a.maximum.y, a.maximum.z));
        const Cube& c = p.alignedCubes[n];
        const Eigen::Vector3f centre(c.centre.x, c.centre.y, c.centre.z);
        // The array form adds the scalar to each of the three components, giving the low and the
        // high corner of the cube.
        cubes.emplace_back(centre.array() - c.halfSize, centre.array() + c.halfSize);
    }
    runPairs(
        state, boxes, cubes, p.alignedBoxCube,
        [](const Eigen::AlignedBox3f& a, const Eigen::AlignedBox3f& b) { return a.intersects(b); });
}
PAIRS_BENCHMARK(BM_AlignedBoxCube_EigenFloat);
#endif

// The batch tests: one solid against many stored as a structure of arrays. For the random set
// each of 16 boxes meets the first 4096 cubes; for the near-touch set each of 16 boxes meets 1024
// solids placed near it.

struct Batch {
    std::vector<Box> boxes;
    // One for each entry of boxes. runBatch counts its probes by boxes.size() even when these are
    // the probes, so the two vectors must be equally long.
    std::vector<AlignedBox> alignedProbes;
    // Per probe: its partners, as columns.
    std::vector<std::vector<float>> cubeColumns[4];
    // Indexed by component, probe and partner: components 0 to 2 are the minimum and 3 to 5 the
    // maximum.
    std::vector<std::vector<float>> alignedColumns[6];
    // Kept apart from cubeColumns because in the near-touch set these cubes are placed near the
    // aligned probe and not near the box.
    std::vector<std::vector<float>> probeCubeColumns[4]; // cubes for the aligned probes

    // Adds the partners of one more probe: a new empty column for each component, then one value
    // per cube in each. Call it once per probe and in probe order, since the position of the
    // column is the probe's number.
    static void addCubes(std::vector<std::vector<float>> (&columns)[4],
                         const std::vector<Cube>& cubes) {
        for (auto& column : columns) {
            column.emplace_back();
        }
        for (const Cube& c : cubes) {
            columns[0].back().push_back(c.centre.x);
            columns[1].back().push_back(c.centre.y);
            columns[2].back().push_back(c.centre.z);
            columns[3].back().push_back(c.halfSize);
        }
    }
    void addAligned(const std::vector<AlignedBox>& boxes) {
        for (auto& column : alignedColumns) {
            column.emplace_back();
        }
        for (const AlignedBox& a : boxes) {
            for (int c = 0; c < 3; ++c) {
                alignedColumns[c].back().push_back(a.minimum[c]);
                alignedColumns[3 + c].back().push_back(a.maximum[c]);
            }
        }
    }
    CubeColumns cubes(std::size_t probe) const { return columnsOf(cubeColumns, probe); }
    CubeColumns probeCubes(std::size_t probe) const { return columnsOf(probeCubeColumns, probe); }
    // The result only points into the columns, so it is usable while the Batch lives and its
    // columns are not changed. The count is read from the first column; addCubes keeps all four
    // equally long.
    static CubeColumns columnsOf(const std::vector<std::vector<float>> (&columns)[4],
                                 std::size_t probe) {
        return CubeColumns{columns[0][probe].data(), columns[1][probe].data(),
                           columns[2][probe].data(), columns[3][probe].data(),
                           columns[0][probe].size()};
    }
    AlignedBoxColumns aligned(std::size_t probe) const {
        const auto& c = alignedColumns;
        return AlignedBoxColumns{c[0][probe].data(), c[1][probe].data(), c[2][probe].data(),
                                 c[3][probe].data(), c[4][probe].data(), c[5][probe].data(),
                                 c[0][probe].size()};
    }

    // Exact answers, probe by probe (probe · partners + partner), for the three entries.
    std::vector<bool> boxCube, boxAlignedBox, alignedBoxCube;

    void answer() {
        // Taken from the first probe and used for all, so every probe needs the same number of
        // partners in all three kinds of column.
        const std::size_t partners = cubeColumns[0][0].size();
        const std::size_t count = boxes.size() * partners;
        // Splits a flat index into probe and partner: with 4096 partners, k = 5000 is probe 1 and
        // partner 904. runBatch reads the answers back by the same formula.
        boxCube = exactAnswers(count, [&](std::size_t k) {
            return exactMargins(boxes[k / partners], cubes(k / partners).at(k % partners))
                .intersects();
        });
        boxAlignedBox = exactAnswers(count, [&](std::size_t k) {
            return exactMargins(boxes[k / partners], aligned(k / partners).at(k % partners))
                .intersects();
        });
        alignedBoxCube = exactAnswers(count, [&](std::size_t k) {
            return exactMargins(alignedProbes[k / partners],
                                probeCubes(k / partners).at(k % partners))
                .intersects();
        });
    }
};

// The first call builds both sets and, through pairs(), the scalar sets as well if they do not
// exist yet. Later calls only choose between the two.
const Batch& batch(Set set) {
    constexpr int probes = 16;
    static const Batch random = [] {
        Batch b;
        const Pairs& p = pairs(Set::Random);
        const std::vector<Cube> cubes(p.cubes.begin(), p.cubes.begin() + smallCount);
        const std::vector<AlignedBox> aligned(p.alignedBoxes.begin(),
                                              p.alignedBoxes.begin() + smallCount);
        // Every probe receives its own copy of the same 4096 partners, so 16 probes give 65536
        // tests for each kind.
        for (int n = 0; n < probes; ++n) {
            b.boxes.push_back(p.boxes[static_cast<std::size_t>(n)]);
            b.alignedProbes.push_back(p.alignedBoxes[static_cast<std::size_t>(n)]);
            Batch::addCubes(b.cubeColumns, cubes);
            b.addAligned(aligned);
            Batch::addCubes(b.probeCubeColumns, cubes);
        }
        b.answer();
        return b;
    }();
    static const Batch near = [] {
        Batch b;
        // Starts from another number than the near-touch pairs above.
        Rng rng(8);
        for (int n = 0; n < probes; ++n) {
            const Box box = randomBox(rng, Orientation::Any);
            // The aligned probe is placed near this box with a relative distance of 0. Its own
            // cubes are then placed around the probe itself.
            const AlignedBox probe = alignedBoxNearBox(rng, box, 0);
            std::vector<Cube> cubes, probeCubes;
            std::vector<AlignedBox> aligned;
            for (int m = 0; m < 1024; ++m) {
                // With 1024 partners the first four distances occur 171 times for each probe and
                // the last two 170 times.
                const double relative = relativeDistances[m % 6];
                cubes.push_back(cubeNearBox(rng, box, relative));
                aligned.push_back(alignedBoxNearBox(rng, box, relative));
                probeCubes.push_back(cubeNearAlignedBox(rng, probe, relative));
            }
            b.boxes.push_back(box);
            b.alignedProbes.push_back(probe);
            Batch::addCubes(b.cubeColumns, cubes);
            b.addAligned(aligned);
            Batch::addCubes(b.probeCubeColumns, probeCubes);
        }
        b.answer();
        return b;
    }();
    return set == Set::Random ? random : near;
}

// Times `run` over the probes, and counts the answers that differ from the exact ones.
template <typename Run>
void runBatch(benchmark::State& state, const Batch& b, std::size_t partners, Run&& run,
              const std::vector<bool>& exact) {
    // One buffer serves all the probes, and each run overwrites the results of the one before.
    std::vector<std::uint8_t> results(partners);
    std::size_t hits = 0;
    for (auto _ : state) {
        for (std::size_t probe = 0; probe < b.boxes.size(); ++probe) {
            run(probe, results.data());
            // Reads a single result per probe, just enough to use the output without adding a pass
            // over it to the time. The probe number serves as the index, which needs at least as
            // many partners as probes: here 1024 or 4096 against 16.
            hits += results[probe];
        }
        benchmark::ClobberMemory();
    }
    // One iteration covers every probe with all its partners, for example 16 · 4096 = 65536 tests,
    // so per_test can be compared with the scalar entries.
    report(state, b.boxes.size() * partners, hits);
    double wrong = 0;
    for (std::size_t probe = 0; probe < b.boxes.size(); ++probe) {
        // Runs each probe once more outside the timing, this time looking at every result. Only
        // the value 1 counts as an intersection.
        run(probe, results.data());
        for (std::size_t n = 0; n < partners; ++n) {
            wrong += (results[n] == 1) != exact[probe * partners + n];
        }
    }
    state.counters["wrong"] = wrong;
}

void BM_BoxCube_ExactBatch(benchmark::State& state, Set set) {
    const Batch& b = batch(set);
    // The probes are prepared before the timed loop, one for each box and in the same order, so
    // that prepared[probe] belongs to the columns of that probe.
    std::vector<BoxBatch> prepared(b.boxes.begin(), b.boxes.end());
    runBatch(
        state, b, b.cubes(0).count,
        [&](std::size_t probe, std::uint8_t* results) {
            prepared[probe].intersects(b.cubes(probe), results);
        },
        b.boxCube);
}
// No Arg is given, because the number of partners is fixed by the set itself.
BENCHMARK_CAPTURE(BM_BoxCube_ExactBatch, random, Set::Random);
BENCHMARK_CAPTURE(BM_BoxCube_ExactBatch, near_touch, Set::NearTouch);

void BM_BoxAlignedBox_ExactBatch(benchmark::State& state, Set set) {
    const Batch& b = batch(set);
    std::vector<BoxBatch> prepared(b.boxes.begin(), b.boxes.end());
    runBatch(
        state, b, b.aligned(0).count,
        [&](std::size_t probe, std::uint8_t* results) {
            prepared[probe].intersects(b.aligned(probe), results);
        },
        b.boxAlignedBox);
}
BENCHMARK_CAPTURE(BM_BoxAlignedBox_ExactBatch, random, Set::Random);
BENCHMARK_CAPTURE(BM_BoxAlignedBox_ExactBatch, near_touch, Set::NearTouch);

void BM_AlignedBoxCube_ExactBatch(benchmark::State& state, Set set) {
    const Batch& b = batch(set);
    // Prepared from the aligned probes, so the lambda below has to use probeCubes, the columns
    // that alignedBoxCube was computed from.
    std::vector<AlignedBoxBatch> prepared(b.alignedProbes.begin(), b.alignedProbes.end());
    runBatch(
        state, b, b.probeCubes(0).count,
        [&](std::size_t probe, std::uint8_t* results) {
            prepared[probe].intersects(b.probeCubes(probe), results);
        },
        b.alignedBoxCube);
}
BENCHMARK_CAPTURE(BM_AlignedBoxCube_ExactBatch, random, Set::Random);
BENCHMARK_CAPTURE(BM_AlignedBoxCube_ExactBatch, near_touch, Set::NearTouch);

// Preparing a box for the batch, which the batch's figures above leave out.
void BM_BoxBatch_Prepare(benchmark::State& state) {
    const Pairs& p = pairs(Set::Random);
    std::size_t n = 0;
    for (auto _ : state) {
        // Walks through the random boxes and starts over after the last, so successive iterations
        // prepare different boxes. The index arithmetic is part of the time.
        BoxBatch prepared(p.boxes[n++ % p.boxes.size()]);
        benchmark::DoNotOptimize(prepared);
    }
}
BENCHMARK(BM_BoxBatch_Prepare);

} // namespace
// Runs every registered entry, including the processor clock that ProcessorClock.h registers by
// being included.
BENCHMARK_MAIN();
