/*
 * Tests many cubes or aligned boxes against one oriented box, taking the largest of fifteen
 * separating-axis margins in float and passing the close calls to the scalar Box::intersects. The
 * constructor prepares the box's side of each comparison once, in two sets of constants: plain
 * units for cubes and doubled units for aligned boxes. Both batch overloads then follow the same
 * path: estimate a block, turn margin and bound into 0, 1 or undecided, and replace the undecided
 * bytes. A box with a half-axis of zero length bypasses the estimates and is tested pair by pair.
 */
#include "samples/intersection/BoxBatch.h"

#include "samples/intersection/BatchBlocks.h"
#include "samples/intersection/Separation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace quorin::intersection {

using separation::floatErrorFactor;
using separation::floatUnderflowAllowance;

namespace {

using batch::decideAgain;
using batch::forEachBlock;
using batch::verdict;

// Against the exact margin on the exact axes, the float margin errs by the rounding of the
// stored direction, offset and radius and by at most six roundings here; floatErrorFactor
// times (|p|∞ + e + scale) covers all of them twice over.
[[gnu::always_inline]] inline BoxBatch::Estimate
cubeEstimate(const BoxBatch::Constants& k, float px, float py, float pz, float e) noexcept {
    float margin = std::fabs(px - k.centre[0]) - k.extent[0];
    margin = std::max(margin, std::fabs(py - k.centre[1]) - k.extent[1]);
    margin = std::max(margin, std::fabs(pz - k.centre[2]) - k.extent[2]);
#pragma GCC unroll 12
    for (int a = 0; a < 12; ++a) {
        const BoxBatch::Axis& axis = k.axes[a];
        // Where the cube's centre lies along the axis, measured from the box's centre, whose own
        // projection is `offset`. The loop does not stop at the first separating axis: every lane
        // takes the same steps, so the block can be vectorised.
        const float t = axis.x * px + axis.y * py + axis.z * pz - axis.offset;
        margin = std::max(margin, std::fabs(t) - axis.radius);
    }
    const float reach = std::max(std::fabs(px), std::max(std::fabs(py), std::fabs(pz)));
    // The half size comes off once for all axes: a world axis has 1-norm 1 and the stored
    // directions are scaled to it, so the cube's radius is e along each.
    return {margin - e, floatErrorFactor * (reach + e + k.scale) + floatUnderflowAllowance};
}

// In doubled units, from s = m + M and w = M − m; the bound is floatErrorFactor times
// (|s|∞ + |w|∞ + scale), scale being doubled too.
[[gnu::always_inline]] inline BoxBatch::Estimate alignedEstimate(const BoxBatch::Constants& k,
                                                                 float minX, float minY, float minZ,
                                                                 float maxX, float maxY,
                                                                 float maxZ) noexcept {
    // s is twice the centre and w twice the half size, which saves halving. On x, an aligned box
    // from 1 to 4 gives s = 5 and w = 3; against a box with centre 0 and extent 1 (stored as 0 and
    // 2) the margin is 5 − (2 + 3) = 0, a touch. That is too close to call in float, and the
    // scalar test counts it as separated.
    const float sx = minX + maxX, sy = minY + maxY, sz = minZ + maxZ;
    const float wx = maxX - minX, wy = maxY - minY, wz = maxZ - minZ;
    float margin = std::fabs(sx - k.centre[0]) - (k.extent[0] + wx);
    margin = std::max(margin, std::fabs(sy - k.centre[1]) - (k.extent[1] + wy));
    margin = std::max(margin, std::fabs(sz - k.centre[2]) - (k.extent[2] + wz));
#pragma GCC unroll 12
    for (int a = 0; a < 12; ++a) {
        const BoxBatch::Axis& axis = k.axes[a];
        const float t = axis.x * sx + axis.y * sy + axis.z * sz - axis.offset;
        // The widths can differ from axis to axis, so they are weighted by the direction here
        // instead of being taken off once at the end as for a cube.
        const float reach = axis.radius + axis.absX * wx + axis.absY * wy + axis.absZ * wz;
        margin = std::max(margin, std::fabs(t) - reach);
    }
    const float reach = std::max(std::fabs(sx), std::max(std::fabs(sy), std::fabs(sz))) +
                        std::max(std::fabs(wx), std::max(std::fabs(wy), std::fabs(wz)));
    return {margin, floatErrorFactor * (reach + k.scale) + floatUnderflowAllowance};
}

} // namespace

// Every axis is stored divided by its 1-norm, which makes the cube's radius along it the half
// size and lets a single bound serve all fifteen margins.
BoxBatch::BoxBatch(const Box& box) noexcept : box(box), degenerate(false) {
    const separation::BoxAxes boxAxes(box);
    Constants& k = forCubes;
    double largestRadius = 0.0;
    float largestCentre = 0.0f;
    for (int i = 0; i < 3; ++i) {
        k.centre[i] = box.centre[i];
        k.extent[i] = static_cast<float>(boxAxes.extent[i]);
        largestRadius = std::max(largestRadius, boxAxes.extent[i]);
        largestCentre = std::max(largestCentre, std::fabs(box.centre[i]));
    }
    for (int a = 0; a < 12; ++a) {
        Vector direction;
        double norm;
        double radius;
        if (a < 3) {
            direction = box.halfAxes[a];
            norm = boxAxes.norm1[a];
            // The half-axes are perpendicular, so along its own axis u the box reaches |u|² before
            // the division by the norm. For u = (3, 4, 0) the norm is 7 and the radius 25, stored
            // as direction (3/7, 4/7, 0) and radius 25/7.
            radius = box.halfAxisLengthsSquared[a];
        } else {
            // Slots 3 to 11 pair half-axis j with world axis i at 3 + 3j + i: slot 7 is j = 1, i =
            // 1.
            const int j = (a - 3) / 3;
            const int i = (a - 3) % 3;
            direction = separation::edgeAxis(box.halfAxes[j], i);
            norm = boxAxes.edgeNorm1[j][i];
            radius = boxAxes.edgeRadius[j][i];
        }
        Axis& axis = k.axes[a];
        if (!(norm > 0.0)) {
            // Only a zero box axis makes the box degenerate. A zero edge-pair axis is ordinary,
            // since it arises whenever a half-axis is parallel to a world axis, and it separates
            // nothing.
            degenerate |= a < 3;
            // A zero edge-pair axis is skipped: its margin can never be the largest.
            axis = Axis{0.0f, 0.0f, 0.0f, 0.0f, FLT_MAX, 0.0f, 0.0f, 0.0f};
            // Leaving here also keeps FLT_MAX out of largestRadius, where it would inflate the
            // scale and with it the bound of every lane.
            continue;
        }
        axis.x = static_cast<float>(direction.x / norm);
        axis.y = static_cast<float>(direction.y / norm);
        axis.z = static_cast<float>(direction.z / norm);
        // Uses the rounded direction, the same one the estimates multiply by, so that their
        // difference stands for that direction applied to p − centre.
        axis.offset = static_cast<float>(static_cast<double>(axis.x) * box.centre.x +
                                         static_cast<double>(axis.y) * box.centre.y +
                                         static_cast<double>(axis.z) * box.centre.z);
        axis.radius = static_cast<float>(radius / norm);
        axis.absX = std::fabs(axis.x);
        axis.absY = std::fabs(axis.y);
        axis.absZ = std::fabs(axis.z);
        largestRadius = std::max(largestRadius, radius / norm);
    }
    k.scale = largestCentre + static_cast<float>(largestRadius);

    // Doubling is exact in float.
    Constants& doubled = forAlignedBoxes;
    // The copy has to wait until the axes and the scale are complete. Directions and their
    // absolute values carry over unchanged; only positions and lengths double.
    doubled = k;
    for (int i = 0; i < 3; ++i) {
        doubled.centre[i] = 2.0f * k.centre[i];
        doubled.extent[i] = 2.0f * k.extent[i];
    }
    for (Axis& axis : doubled.axes) {
        axis.offset *= 2.0f;
        // Twice FLT_MAX would be infinity, so the radius that marks a skipped axis stays as it is.
        axis.radius = axis.radius == FLT_MAX ? FLT_MAX : 2.0f * axis.radius;
    }
    doubled.scale = 2.0f * k.scale;
}

// Gives the estimate alone, without the scalar test behind it: a margin within the bound leaves
// the answer open.
BoxBatch::Estimate BoxBatch::estimate(const Cube& cube) const noexcept {
    return cubeEstimate(forCubes, cube.centre.x, cube.centre.y, cube.centre.z, cube.halfSize);
}

BoxBatch::Estimate BoxBatch::estimate(const AlignedBox& aligned) const noexcept {
    return alignedEstimate(forAlignedBoxes, aligned.minimum.x, aligned.minimum.y, aligned.minimum.z,
                           aligned.maximum.x, aligned.maximum.y, aligned.maximum.z);
}

void BoxBatch::intersects(const CubeColumns& cubes, std::uint8_t* results) const noexcept {
    const std::size_t count = cubes.count;
    // The stored axes leave out a box axis of zero norm, while the scalar test still weighs it, so
    // here every answer comes from the scalar test.
    if (degenerate) {
        for (std::size_t n = 0; n < count; ++n) {
            results[n] = box.intersects(cubes.at(n)) ? 1 : 0;
        }
        return;
    }
    // A local copy: nothing the loop stores can alias it, so it stays in registers.
    const Constants k = forCubes;
    const float* const columns[4] = {cubes.x, cubes.y, cubes.z, cubes.halfSize};
    // With 70 cubes this runs once on lanes 0 to 63 and once on a padded copy holding the last 6.
    // It writes blockSize bytes each time, so `out` needs room for a whole block.
    forEachBlock(columns, count, results,
                 [&](const float* const* in, std::size_t n, std::uint8_t* __restrict out) {
                     const float* __restrict x = in[0] + n;
                     const float* __restrict y = in[1] + n;
                     const float* __restrict z = in[2] + n;
                     const float* __restrict e = in[3] + n;
                     for (std::size_t l = 0; l < batch::blockSize; ++l) {
                         const Estimate estimate = cubeEstimate(k, x[l], y[l], z[l], e[l]);
                         out[l] = verdict(estimate.margin, estimate.bound);
                     }
                 });
    // Has to follow the block pass, which leaves the undecided marks this looks for. Afterwards
    // results holds only 0 and 1.
    decideAgain(results, count, [&](std::size_t n) { return box.intersects(cubes.at(n)); });
}

void BoxBatch::intersects(const AlignedBoxColumns& boxes, std::uint8_t* results) const noexcept {
    const std::size_t count = boxes.count;
    if (degenerate) {
        for (std::size_t n = 0; n < count; ++n) {
            results[n] = box.intersects(boxes.at(n)) ? 1 : 0;
        }
        return;
    }
    const Constants k = forAlignedBoxes;
    // The order matters: the block below picks its columns by position, the three minima and then
    // the three maxima.
    const float* const columns[6] = {boxes.minimumX, boxes.minimumY, boxes.minimumZ,
                                     boxes.maximumX, boxes.maximumY, boxes.maximumZ};
    forEachBlock(columns, count, results,
                 [&](const float* const* in, std::size_t n, std::uint8_t* __restrict out) {
                     const float* __restrict minX = in[0] + n;
                     const float* __restrict minY = in[1] + n;
                     const float* __restrict minZ = in[2] + n;
                     const float* __restrict maxX = in[3] + n;
                     const float* __restrict maxY = in[4] + n;
                     const float* __restrict maxZ = in[5] + n;
                     for (std::size_t l = 0; l < batch::blockSize; ++l) {
                         const Estimate estimate = alignedEstimate(k, minX[l], minY[l], minZ[l],
                                                                   maxX[l], maxY[l], maxZ[l]);
                         out[l] = verdict(estimate.margin, estimate.bound);
                     }
                 });
    // Touching pairs are settled here too, and come out as 0.
    decideAgain(results, count, [&](std::size_t n) { return box.intersects(boxes.at(n)); });
}

} // namespace quorin::intersection
