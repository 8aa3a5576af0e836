/*
 * Answers a run of cubes against one aligned box with a cheap float estimate first and the exact
 * scalar test second. The constructor reduces the box to a centre, half widths and an error scale,
 * and each block of lanes turns these into a margin and a bound per cube. A margin clear of its
 * bound settles the lane as 0 or 1. The other lanes are marked undecided and later overwritten by
 * box.intersects, so the marking pass has to finish first.
 */
#include "samples/intersection/AlignedBoxBatch.h"

#include "samples/intersection/BatchBlocks.h"
#include "samples/intersection/Separation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace quorin::intersection {

using separation::floatErrorFactor;
using separation::floatUnderflowAllowance;

namespace {

// A cube is apart when |p[i] − centre[i]| − halfWidth[i] − e > 0 on some axis: the pair of
// strict face comparisons p[i] − e > M[i] and p[i] + e < m[i]. The float margin errs by the
// rounding of the stored centre and half width and four roundings here, well within
// floatErrorFactor·(|p|∞ + e + scale).
[[gnu::always_inline]] inline AlignedBoxBatch::Estimate
cubeEstimate(const AlignedBoxBatch::Constants& k, float px, float py, float pz, float e) noexcept {
    float margin = std::fabs(px - k.centre[0]) - k.halfWidth[0];
    margin = std::max(margin, std::fabs(py - k.centre[1]) - k.halfWidth[1]);
    margin = std::max(margin, std::fabs(pz - k.centre[2]) - k.halfWidth[2]);
    const float reach = std::max(std::fabs(px), std::max(std::fabs(py), std::fabs(pz)));
    // The half size is the same on all three axes, so it comes off once, after the maximum. With a
    // box from 1 to 4 on x (centre 2.5, half width 1.5), a cube at 5 with half size 0.5 gives 2.5
    // − 1.5 − 0.5 = 0.5 there: apart.
    return {margin - e, floatErrorFactor * (reach + e + k.scale) + floatUnderflowAllowance};
}

} // namespace

AlignedBoxBatch::AlignedBoxBatch(const AlignedBox& box) noexcept : box(box) {
    float largestCentre = 0.0f;
    float largestHalfWidth = 0.0f;
    for (int i = 0; i < 3; ++i) {
        // In double, the sum and difference of two large floats cannot overflow before they are
        // halved.
        const double lower = box.minimum[i];
        const double upper = box.maximum[i];
        constants.centre[i] = static_cast<float>((lower + upper) / 2.0);
        constants.halfWidth[i] = static_cast<float>((upper - lower) / 2.0);
        largestCentre = std::max(largestCentre, std::fabs(constants.centre[i]));
        largestHalfWidth = std::max(largestHalfWidth, std::fabs(constants.halfWidth[i]));
    }
    constants.scale = largestCentre + largestHalfWidth;
}

AlignedBoxBatch::Estimate AlignedBoxBatch::estimate(const Cube& cube) const noexcept {
    return cubeEstimate(constants, cube.centre.x, cube.centre.y, cube.centre.z, cube.halfSize);
}

void AlignedBoxBatch::intersects(const CubeColumns& cubes, std::uint8_t* results) const noexcept {
    const Constants k = constants;
    const float* const columns[4] = {cubes.x, cubes.y, cubes.z, cubes.halfSize};
    batch::forEachBlock(columns, cubes.count, results,
                        [&](const float* const* in, std::size_t n, std::uint8_t* __restrict out) {
                            const float* __restrict x = in[0] + n;
                            const float* __restrict y = in[1] + n;
                            const float* __restrict z = in[2] + n;
                            const float* __restrict e = in[3] + n;
                            for (std::size_t l = 0; l < batch::blockSize; ++l) {
                                const Estimate estimate = cubeEstimate(k, x[l], y[l], z[l], e[l]);
                                out[l] = batch::verdict(estimate.margin, estimate.bound);
                            }
                        });
    // Cubes that just touch the box have an exact margin of 0 and end up here, where the scalar
    // test counts them as intersecting.
    batch::decideAgain(results, cubes.count,
                       [&](std::size_t n) { return box.intersects(cubes.at(n)); });
}

} // namespace quorin::intersection
