#include "samples/intersection/Box.h"

#include "samples/intersection/Separation.h"
#include "samples/intersection/Simd.h"

#include <algorithm>
#include <cmath>

namespace quorin::intersection {

using separation::BoxAxes;
using separation::boxAxisCount;
using separation::doubleErrorFactor;

namespace {

double dot(const double d[3], const Vector& u) noexcept {
    return d[0] * u.x + d[1] * u.y + d[2] * u.z;
}

// (d × u)[i], which is (u × axis i)·d: the projection of d on an edge-pair axis.
double crossComponent(const double d[3], const Vector& u, int i) noexcept {
    switch (i) {
    case 0:
        return d[1] * u.z - d[2] * u.y;
    case 1:
        return d[2] * u.x - d[0] * u.z;
    default:
        return d[0] * u.y - d[1] * u.x;
    }
}

// Σc weight[c]·|a[c]| over the two components of uj × axis i that are not zero.
double edgeWeighted(const double weight[3], const Vector& u, int i) noexcept {
    switch (i) {
    case 0:
        return weight[1] * std::fabs(u.z) + weight[2] * std::fabs(u.y);
    case 1:
        return weight[0] * std::fabs(u.z) + weight[2] * std::fabs(u.x);
    default:
        return weight[0] * std::fabs(u.y) + weight[1] * std::fabs(u.x);
    }
}

// The half-axes as rows (u0, u1, u2) and as columns (x, y and z of u0, u1, u2 in the lanes),
// and the terms of the float stage that depend on the box alone. The box is read in the pieces
// `place` writes (Place.h), 16 bytes from its start at a time.
struct FloatBox {
    [[gnu::always_inline]] explicit FloatBox(const Box& box) noexcept {
        using namespace simd;
        centre = loadPadded(&box.centre.x);               // lane 3: u0.x
        const Float4 v1 = loadPadded(&box.halfAxes[0].y); // u0.y u0.z u1.x u1.y
        const Float4 v2 = loadPadded(&box.halfAxes[1].z); // u1.z u2.x u2.y u2.z
        const Float4 u0 = pick<3, 4, 5, 5>(centre, v1);
        const Float4 u1 = pick<2, 3, 4, 4>(v1, v2);
        const Float4 u2 = pick<1, 2, 3, 3>(v2);
        ax = pick<0, 2, 5, 5>(pick<3, 3, 6, 6>(centre, v1), v2); // u0.x u1.x u2.x
        ay = pick<0, 3, 6, 6>(v1, v2);                           // u0.y u1.y u2.y
        az = pick<0, 2, 3, 3>(pick<1, 1, 4, 7>(v1, v2));         // u0.z u1.z u2.z
        absX = abs(ax);
        absY = abs(ay);
        absZ = abs(az);
        extent = abs(u0) + abs(u1) + abs(u2);
        norm1 = absX + absY + absZ;
        lengths = pick<0, 1, 4, 4>(load2(&box.halfAxisLengthsSquared[0]),
                                   Float4{box.halfAxisLengthsSquared[2]});
        // |ci| for the pairs (u0 × u1, u0 × u2, u1 × u2), then the box's radius along
        // uj × (axis i) for j in the lanes.
        const Float4 px = pick<0, 0, 1, 3>(ax), py = pick<0, 0, 1, 3>(ay),
                     pz = pick<0, 0, 1, 3>(az);
        const Float4 qx = pick<1, 2, 2, 3>(ax), qy = pick<1, 2, 2, 3>(ay),
                     qz = pick<1, 2, 2, 3>(az);
        const Float4 cx = abs(py * qz - pz * qy);
        const Float4 cy = abs(pz * qx - px * qz);
        const Float4 cz = abs(px * qy - py * qx);
        radiusX = pick<0, 0, 1, 3>(cx) + pick<1, 2, 2, 3>(cx);
        radiusY = pick<0, 0, 1, 3>(cy) + pick<1, 2, 2, 3>(cy);
        radiusZ = pick<0, 0, 1, 3>(cz) + pick<1, 2, 2, 3>(cz);
        weightX = absY + absZ;
        weightY = absX + absZ;
        weightZ = absX + absY;
        largestExtent = largestOf3(extent);
    }

    // Every lane of the box's groups is live, except zero edge-pair axes.
    void setLive(separation::FloatMargins<5>& margins) const noexcept {
        margins.live[0] = simd::Mask4{} - 1;
        margins.live[1] = simd::Mask4{} - 1;
        margins.live[2] = weightX != 0;
        margins.live[3] = weightY != 0;
        margins.live[4] = weightZ != 0;
    }

    simd::Float4 centre; // lane 3: u0.x
    simd::Float4 ax, ay, az, absX, absY, absZ;
    simd::Float4 extent, norm1, lengths;
    simd::Float4 radiusX, radiusY, radiusZ; // [j]: the box's radius along uj × axis i
    simd::Float4 weightX, weightY, weightZ; // [j]: |uj × axis i|₁
    simd::Float4 largestExtent;             // in every lane
};

// The first of the test's three stages. The float margins take the same form as in double,
// and their error bounds follow the same argument with every product rounded too (at most six
// roundings per comparison, against the sixteen of floatErrorFactor). Inputs so large that a
// product could overflow are left to the double stage.
[[gnu::always_inline]] inline separation::FloatMargins<5> floatMargins(const Box& box,
                                                                       const Cube& cube) noexcept {
    using namespace simd;
    const FloatBox f(box);
    const Float4 p = loadPadded(&cube.centre.x); // lane 3: the half size
    const Float4 b = f.centre;
    const Float4 halfSize = pick<3, 3, 3, 3>(p);
    const Float4 scale = largestOf3(abs(p) + abs(b)) + halfSize + 2.0f * f.largestExtent;
    const Float4 g = separation::floatErrorFactor * scale;
    const Float4 tiny = splat(separation::floatUnderflowAllowance);
    const Float4 d = p - b;
    const Float4 dx = pick<0, 0, 0, 0>(d), dy = pick<1, 1, 1, 1>(d), dz = pick<2, 2, 2, 2>(d);

    separation::FloatMargins<5> m;
    m.usable = scale[0] < 0x1p60f;
    m.margin[0] = abs(d) - (f.extent + halfSize);
    m.margin[1] = abs(dx * f.ax + dy * f.ay + dz * f.az) - (f.lengths + halfSize * f.norm1);
    m.margin[2] = abs(dy * f.az - dz * f.ay) - (f.radiusX + halfSize * f.weightX);
    m.margin[3] = abs(dz * f.ax - dx * f.az) - (f.radiusY + halfSize * f.weightY);
    m.margin[4] = abs(dx * f.ay - dy * f.ax) - (f.radiusZ + halfSize * f.weightZ);
    m.bound[0] = g + tiny;
    m.bound[1] = g * f.norm1 + separation::floatErrorFactor * f.lengths + tiny;
    m.bound[2] = g * f.weightX + tiny;
    m.bound[3] = g * f.weightY + tiny;
    m.bound[4] = g * f.weightZ + tiny;
    f.setLive(m);
    return m;
}

// In doubled units: D = (m + M) − 2b and W = M − m.
[[gnu::always_inline]] inline separation::FloatMargins<5>
floatMargins(const Box& box, const AlignedBox& aligned) noexcept {
    using namespace simd;
    const FloatBox f(box);
    const Float4 lower = loadPadded(&aligned.minimum.x); // lane 3: maximum.x
    const Float4 upper = pick<3, 4, 5, 5>(lower, load2(&aligned.maximum.y));
    const Float4 b = f.centre;
    const Float4 scale =
        2.0f * largestOf3(abs(lower) + abs(upper) + 2.0f * abs(b)) + 4.0f * f.largestExtent;
    const Float4 g = separation::floatErrorFactor * scale;
    const Float4 tiny = splat(separation::floatUnderflowAllowance);
    const Float4 d = (lower + upper) - 2.0f * b;
    const Float4 w = upper - lower;
    const Float4 dx = pick<0, 0, 0, 0>(d), dy = pick<1, 1, 1, 1>(d), dz = pick<2, 2, 2, 2>(d);
    const Float4 wx = pick<0, 0, 0, 0>(w), wy = pick<1, 1, 1, 1>(w), wz = pick<2, 2, 2, 2>(w);

    separation::FloatMargins<5> m;
    m.usable = scale[0] < 0x1p60f;
    m.margin[0] = abs(d) - (2.0f * f.extent + w);
    m.margin[1] = abs(dx * f.ax + dy * f.ay + dz * f.az) -
                  (2.0f * f.lengths + (wx * f.absX + wy * f.absY + wz * f.absZ));
    m.margin[2] = abs(dy * f.az - dz * f.ay) - (2.0f * f.radiusX + (wy * f.absZ + wz * f.absY));
    m.margin[3] = abs(dz * f.ax - dx * f.az) - (2.0f * f.radiusY + (wx * f.absZ + wz * f.absX));
    m.margin[4] = abs(dx * f.ay - dy * f.ax) - (2.0f * f.radiusZ + (wx * f.absY + wy * f.absX));
    m.bound[0] = g + tiny;
    m.bound[1] = g * f.norm1 + (2.0f * separation::floatErrorFactor) * f.lengths + tiny;
    m.bound[2] = g * f.weightX + tiny;
    m.bound[3] = g * f.weightY + tiny;
    m.bound[4] = g * f.weightZ + tiny;
    f.setLive(m);
    return m;
}

} // namespace

// Written in the pieces the tests read (Place.h), one store each, so that a test right after
// the box was made reads every piece from the store that wrote it.
Box::Box(const Vector& c, const Vector& u0, const Vector& u1, const Vector& u2) noexcept {
    using namespace simd;
    const auto lengthSquared = [](const Vector& u) noexcept {
        return static_cast<float>(static_cast<double>(u.x) * u.x + static_cast<double>(u.y) * u.y +
                                  static_cast<double>(u.z) * u.z);
    };
    store4(&centre.x, Float4{c.x, c.y, c.z, u0.x});
    store4(&halfAxes[0].y, Float4{u0.y, u0.z, u1.x, u1.y});
    store4(&halfAxes[1].z, Float4{u1.z, u2.x, u2.y, u2.z});
    store2(&halfAxisLengthsSquared[0], Float4{lengthSquared(u0), lengthSquared(u1)});
    halfAxisLengthsSquared[2] = lengthSquared(u2);
}

namespace separation {

// The second stage, in double. The margin of each comparison has a rounding error of at most
// doubleErrorFactor times the magnitude of its terms, and that magnitude is at most the axis's
// 1-norm times `scale` (plus the squared length on a box axis). Only a margin within its bound
// (a touch, or a miss by a relative 1e-14) goes on to exact arithmetic.
Margins<boxAxisCount> boxCubeMargins(const Box& box, const Cube& cube) noexcept {
    const Vector& centre = box.centre;
    const Vector* halfAxes = box.halfAxes;
    const BoxAxes axes(box);
    const double e = cube.halfSize;
    double d[3];
    double offsets = 0.0;
    for (int i = 0; i < 3; ++i) {
        d[i] = static_cast<double>(cube.centre[i]) - centre[i];
        offsets = std::max(offsets, std::fabs(static_cast<double>(cube.centre[i])) +
                                        std::fabs(static_cast<double>(centre[i])));
    }
    const double scale = doubleErrorFactor * (offsets + e + 2.0 * axes.largestExtent);

    Margins<boxAxisCount> margins;
    for (int i = 0; i < 3; ++i) {
        margins.margin[i] = std::fabs(d[i]) - (axes.extent[i] + e);
        margins.bound[i] = scale;
    }
    for (int j = 0; j < 3; ++j) {
        const double length = box.halfAxisLengthsSquared[j];
        margins.margin[3 + j] = std::fabs(dot(d, halfAxes[j])) - (length + e * axes.norm1[j]);
        margins.bound[3 + j] = scale * axes.norm1[j] + doubleErrorFactor * std::fabs(length);
    }
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            const int k = 6 + 3 * j + i;
            const double weight = axes.edgeNorm1[j][i];
            const double margin =
                std::fabs(crossComponent(d, halfAxes[j], i)) - (axes.edgeRadius[j][i] + e * weight);
            // A zero edge-pair axis is skipped: its comparison, 0 ≥ 0, would report every pair
            // as separated.
            margins.margin[k] = weight > 0.0 ? margin : -1.0;
            margins.bound[k] = scale * weight;
        }
    }
    return margins;
}

// The same scheme in doubled units: D = (m + M) − 2b and the widths W = M − m.
Margins<boxAxisCount> boxAlignedBoxMargins(const Box& box, const AlignedBox& aligned) noexcept {
    const Vector& centre = box.centre;
    const Vector* halfAxes = box.halfAxes;
    const BoxAxes axes(box);
    double offset[3];
    double width[3];
    double magnitude = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double lower = aligned.minimum[i];
        const double upper = aligned.maximum[i];
        offset[i] = (lower + upper) - 2.0 * centre[i];
        width[i] = upper - lower;
        magnitude = std::max(magnitude, std::fabs(lower) + std::fabs(upper) +
                                            2.0 * std::fabs(static_cast<double>(centre[i])));
    }
    const double scale = doubleErrorFactor * (2.0 * magnitude + 4.0 * axes.largestExtent);

    Margins<boxAxisCount> margins;
    for (int i = 0; i < 3; ++i) {
        margins.margin[i] = std::fabs(offset[i]) - (2.0 * axes.extent[i] + width[i]);
        margins.bound[i] = scale;
    }
    for (int j = 0; j < 3; ++j) {
        const Vector& u = halfAxes[j];
        const double length = box.halfAxisLengthsSquared[j];
        const double reach = 2.0 * length + (width[0] * std::fabs(u.x) + width[1] * std::fabs(u.y) +
                                             width[2] * std::fabs(u.z));
        margins.margin[3 + j] = std::fabs(dot(offset, u)) - reach;
        margins.bound[3 + j] = scale * axes.norm1[j] + doubleErrorFactor * 2.0 * std::fabs(length);
    }
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            const int k = 6 + 3 * j + i;
            const double weight = axes.edgeNorm1[j][i];
            const double reach = 2.0 * axes.edgeRadius[j][i] + edgeWeighted(width, halfAxes[j], i);
            const double margin = std::fabs(crossComponent(offset, halfAxes[j], i)) - reach;
            margins.margin[k] = weight > 0.0 ? margin : -1.0;
            margins.bound[k] = scale * weight;
        }
    }
    return margins;
}

FloatMargins<5> boxCubeFloatMargins(const Box& box, const Cube& cube) noexcept {
    return floatMargins(box, cube);
}

FloatMargins<5> boxAlignedBoxFloatMargins(const Box& box, const AlignedBox& aligned) noexcept {
    return floatMargins(box, aligned);
}

} // namespace separation

// Three stages: float vectors, then double, then exact arithmetic, each taking only what the
// one before could not decide.
bool Box::intersects(const Cube& cube) const noexcept {
    const int verdict = floatMargins(*this, cube).decide();
    if (verdict != separation::undecided) {
        return verdict == 1;
    }
    return separation::boxCubeMargins(*this, cube).intersect([&](int axis) {
        return separation::separatesExactly(*this, cube, axis);
    });
}

bool Box::intersects(const AlignedBox& aligned) const noexcept {
    const int verdict = floatMargins(*this, aligned).decide();
    if (verdict != separation::undecided) {
        return verdict == 1;
    }
    return separation::boxAlignedBoxMargins(*this, aligned).intersect([&](int axis) {
        return separation::separatesExactly(*this, aligned, axis);
    });
}

} // namespace quorin::intersection
