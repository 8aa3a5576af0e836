#include "samples/intersection/AlignedBox.h"

#include "samples/intersection/Separation.h"
#include "samples/intersection/Simd.h"

#include <cmath>

namespace quorin::intersection {

namespace {

// The first stage: the six comparisons in float vectors, with the bound of their rounding (two
// roundings each). An overflow makes the bound infinite, which leaves the cube undecided.
[[gnu::always_inline]] inline separation::FloatMargins<2> floatMargins(const AlignedBox& box,
                                                                       const Cube& cube) noexcept {
    using namespace simd;
    const Float4 p = loadPadded(&cube.centre.x);     // lane 3: the half size
    const Float4 lower = loadPadded(&box.minimum.x); // lane 3: maximum.x
    const Float4 upper = load(box.maximum);
    const Float4 e = splat(cube.halfSize);
    separation::FloatMargins<2> m;
    m.usable = true;
    m.margin[0] = (p - e) - upper;
    m.margin[1] = (lower - p) - e;
    m.bound[0] = separation::floatErrorFactor * (abs(p) + e + abs(lower) + abs(upper)) +
                 separation::floatUnderflowAllowance;
    m.bound[1] = m.bound[0];
    m.live[0] = m.live[1] = Mask4{} - 1;
    return m;
}

} // namespace

namespace separation {

FloatMargins<2> alignedBoxCubeFloatMargins(const AlignedBox& aligned, const Cube& cube) noexcept {
    return floatMargins(aligned, cube);
}

// The second stage, in double: two roundings per comparison.
Margins<alignedComparisonCount> alignedBoxCubeMargins(const AlignedBox& aligned,
                                                      const Cube& cube) noexcept {
    const double e = cube.halfSize;
    Margins<alignedComparisonCount> margins;
    for (int i = 0; i < 3; ++i) {
        const double p = cube.centre[i];
        const double lower = aligned.minimum[i];
        const double upper = aligned.maximum[i];
        margins.margin[2 * i] = (p - e) - upper;
        margins.margin[2 * i + 1] = (lower - p) - e;
        const double bound =
            doubleErrorFactor * (std::fabs(p) + e + std::fabs(lower) + std::fabs(upper));
        margins.bound[2 * i] = bound;
        margins.bound[2 * i + 1] = bound;
    }
    return margins;
}

} // namespace separation

namespace {

// The rounding error of a + b, exactly (Knuth's two-sum: exact under round to nearest, in
// the subnormal range too, as long as a + b does not overflow).
inline simd::Float4 sumError(simd::Float4 a, simd::Float4 b, simd::Float4 sum) noexcept {
    const simd::Float4 bPart = sum - a;
    const simd::Float4 aPart = sum - bPart;
    return (a - aPart) + (b - bPart);
}

} // namespace

// Taken by every cube with a zero difference, which near a touch is a good part of them.
bool AlignedBox::intersectsOnPlane(const Cube& cube) const noexcept {
    using namespace simd;
    const Float4 p = loadPadded(&cube.centre.x);
    const Float4 e = pick<3, 3, 3, 3>(p);
    const Float4 lower = loadPadded(&minimum.x);
    const Float4 upper = pick<3, 4, 5, 5>(lower, load2(&maximum.y));
    const Float4 low = p - e;
    const Float4 high = p + e;
    // Beyond a face after rounding, so beyond it exactly (a zero difference is not); or onto
    // a face after rounding and beyond it by the rounding error of the sum.
    const Mask4 apart = (upper - low < 0.0f) | (high - lower < 0.0f) |
                        ((low == upper) & (sumError(p, -e, low) > 0.0f)) |
                        ((high == lower) & (sumError(p, e, high) < 0.0f));
    return !anyOf3(apart);
}

} // namespace quorin::intersection
