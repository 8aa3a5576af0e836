#include "samples/intersection/Separation.h"

#include "samples/intersection/Expansion.h"

namespace quorin::intersection::separation {

namespace {

// a·(p − q), exactly.
Expansion dotOfDifference(const Vector& a, const Vector& p, const Vector& q) {
    Expansion sum;
    for (int c = 0; c < 3; ++c) {
        sum.addProduct(a[c], p[c]);
        sum.addProduct(-a[c], q[c]);
    }
    return sum;
}

// a·(m + M − 2b), exactly: twice the offset from the box's centre to the aligned box's centre,
// taken along a.
Expansion dotOfDoubledOffset(const Vector& a, const AlignedBox& aligned, const Vector& b) {
    Expansion sum;
    for (int c = 0; c < 3; ++c) {
        sum.addProduct(a[c], aligned.minimum[c]);
        sum.addProduct(a[c], aligned.maximum[c]);
        sum.add(-2.0 * (static_cast<double>(a[c]) * b[c]));
    }
    return sum;
}

// Σk |a·uk|, exactly: the box's radius along a, scaled by the length of a.
Expansion boxRadius(const Vector& a, const Box& box) {
    Expansion radius;
    for (const Vector& u : box.halfAxes) {
        Expansion projection;
        for (int c = 0; c < 3; ++c) {
            projection.addProduct(a[c], u[c]);
        }
        radius.add(projection.absolute());
    }
    return radius;
}

// Σc W[c]·|a[c]| with W = M − m: the aligned box's doubled radius along a.
Expansion alignedDoubledRadius(const Vector& a, const AlignedBox& aligned) {
    Expansion radius;
    for (int c = 0; c < 3; ++c) {
        const float weight = std::fabs(a[c]);
        radius.addProduct(weight, aligned.maximum[c]);
        radius.addProduct(-weight, aligned.minimum[c]);
    }
    return radius;
}

bool isZero(const Vector& a) {
    return a.x == 0.0f && a.y == 0.0f && a.z == 0.0f;
}

// The direction of a box's box or edge-pair axis.
Vector axisDirection(const Box& box, int axis) {
    if (axis < 6) {
        return box.halfAxes[axis - 3];
    }
    return edgeAxis(box.halfAxes[(axis - 6) / 3], (axis - 6) % 3);
}

// The comparisons below read as the tests state them: |left| ≥ right separates.
bool atLeast(const Expansion& left, const Expansion& right) {
    Expansion margin = left.absolute();
    margin.subtract(right);
    return margin.sign() >= 0;
}

} // namespace

bool separatesExactly(const Box& box, const Cube& cube, int axis) noexcept {
    const Vector& p = cube.centre;
    const float e = cube.halfSize;
    if (axis < 3) {
        // p[i] + e ≤ b[i] − ri or p[i] − e ≥ b[i] + ri, that is |p[i] − b[i]| ≥ ri + e.
        const int i = axis;
        Expansion offset;
        offset.add(p[i]);
        offset.add(-static_cast<double>(box.centre[i]));
        Expansion reach;
        for (const Vector& u : box.halfAxes) {
            reach.add(std::fabs(u[i]));
        }
        reach.add(e);
        return atLeast(offset, reach);
    }
    const Vector a = axisDirection(box, axis);
    if (axis >= 6 && isZero(a)) {
        return false; // a zero edge-pair axis cannot separate anything
    }
    Expansion reach;
    if (axis < 6) {
        reach.add(box.halfAxisLengthsSquared[axis - 3]);
    } else {
        reach.add(boxRadius(a, box));
    }
    for (int c = 0; c < 3; ++c) {
        reach.addProduct(e, std::fabs(a[c]));
    }
    return atLeast(dotOfDifference(a, p, box.centre), reach);
}

bool separatesExactly(const Box& box, const AlignedBox& aligned, int axis) noexcept {
    if (axis < 3) {
        // b[i] − ri ≥ M[i] or b[i] + ri ≤ m[i].
        const int i = axis;
        Expansion above;
        above.add(box.centre[i]);
        above.add(-static_cast<double>(aligned.maximum[i]));
        Expansion below;
        below.add(aligned.minimum[i]);
        below.add(-static_cast<double>(box.centre[i]));
        for (const Vector& u : box.halfAxes) {
            above.add(-std::fabs(u[i]));
            below.add(-std::fabs(u[i]));
        }
        return above.sign() >= 0 || below.sign() >= 0;
    }
    const Vector a = axisDirection(box, axis);
    if (axis >= 6 && isZero(a)) {
        return false;
    }
    Expansion reach;
    if (axis < 6) {
        reach.add(2.0 * box.halfAxisLengthsSquared[axis - 3]);
    } else {
        const Expansion radius = boxRadius(a, box);
        reach.add(radius);
        reach.add(radius);
    }
    reach.add(alignedDoubledRadius(a, aligned));
    return atLeast(dotOfDoubledOffset(a, aligned, box.centre), reach);
}

bool separatesExactly(const AlignedBox& aligned, const Cube& cube, int comparison) noexcept {
    const int i = comparison / 2;
    const float p = cube.centre[i];
    const float e = cube.halfSize;
    // Strict: p[i] − e > M[i], or p[i] + e < m[i].
    Expansion margin;
    if (comparison % 2 == 0) {
        margin.add(p);
        margin.add(-static_cast<double>(e));
        margin.add(-static_cast<double>(aligned.maximum[i]));
    } else {
        margin.add(aligned.minimum[i]);
        margin.add(-static_cast<double>(p));
        margin.add(-static_cast<double>(e));
    }
    return margin.sign() > 0;
}

} // namespace quorin::intersection::separation
