#pragma once

// The three intersection tests evaluated in exact rational arithmetic, step by step as the
// tests are defined, as an independent reference for the property tests. Edge-pair axes of
// zero length are skipped, as in the library.
//
// Besides the answer, the reference keeps the exact margin of every axis: how far its
// comparison is from balancing (≥ 0 separates, or > 0 for the strict ones). The property tests
// check each rounded margin of the library against it.

#include "samples/intersection/AlignedBox.h"
#include "samples/intersection/Box.h"
#include "samples/intersection/Cube.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>
#include <array>
#include <optional>

namespace quorin::intersection::testing {

// Without expression templates, so that every value is a plain rational.
using Rational = boost::multiprecision::number<boost::multiprecision::cpp_rational_backend,
                                               boost::multiprecision::et_off>;
using RVector = std::array<Rational, 3>;

inline RVector exact(const Vector& v) {
    return {Rational(v.x), Rational(v.y), Rational(v.z)};
}

inline Rational dot(const RVector& a, const RVector& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline Rational norm1(const RVector& a) {
    return abs(a[0]) + abs(a[1]) + abs(a[2]);
}

// The edge-pair axes uj × X, uj × Y, uj × Z.
inline std::array<RVector, 3> edgeAxes(const RVector& u) {
    return {RVector{0, u[2], -u[1]}, RVector{-u[2], 0, u[0]}, RVector{u[1], -u[0], 0}};
}

inline bool isZero(const RVector& a) {
    return a[0] == 0 && a[1] == 0 && a[2] == 0;
}

// The margins of a test, numbered as the library numbers its axes (world axes, box axes,
// edge-pair axes 6 + 3·j + i; for the aligned box against a cube, upper face 2·i and lower face
// 2·i + 1). A skipped axis has no margin. `weight` is the 1-norm of the axis.
template <int N>
struct Margins {
    std::array<std::optional<Rational>, N> margin;
    std::array<Rational, N> weight;
    bool strict = false;

    Rational largest() const {
        std::optional<Rational> top;
        for (const auto& m : margin) {
            if (m && (!top || *m > *top)) {
                top = m;
            }
        }
        return *top;
    }
    // The largest margin with every axis divided by its 1-norm.
    Rational largestNormalised() const {
        std::optional<Rational> top;
        for (int k = 0; k < N; ++k) {
            if (margin[k]) {
                const Rational m = *margin[k] / weight[k];
                if (!top || m > *top) {
                    top = m;
                }
            }
        }
        return *top;
    }
    bool intersects() const { return strict ? largest() <= 0 : largest() < 0; }
    // The solids touch: the decisive comparison balances exactly.
    bool touching() const { return largest() == 0; }
};

inline Margins<6> exactMargins(const AlignedBox& aligned, const Cube& cube) {
    const RVector p = exact(cube.centre), m = exact(aligned.minimum), M = exact(aligned.maximum);
    const Rational e(cube.halfSize);
    Margins<6> out;
    out.strict = true;
    for (int i = 0; i < 3; ++i) {
        out.margin[2 * i] = (p[i] - e) - M[i];     // p[i] − e > M[i] separates
        out.margin[2 * i + 1] = m[i] - (p[i] + e); // p[i] + e < m[i] separates
        out.weight[2 * i] = out.weight[2 * i + 1] = 1;
    }
    return out;
}

inline Margins<15> exactMargins(const Box& box, const Cube& cube) {
    const RVector p = exact(cube.centre), b = exact(box.centre);
    const Rational e(cube.halfSize);
    const RVector u[3] = {exact(box.halfAxes[0]), exact(box.halfAxes[1]), exact(box.halfAxes[2])};
    Margins<15> out;
    for (int i = 0; i < 3; ++i) {
        const Rational r = abs(u[0][i]) + abs(u[1][i]) + abs(u[2][i]);
        // p[i] + e ≤ b[i] − ri, or p[i] − e ≥ b[i] + ri.
        out.margin[i] = std::max((b[i] - r) - (p[i] + e), (p[i] - e) - (b[i] + r));
        out.weight[i] = 1;
    }
    const RVector d = {p[0] - b[0], p[1] - b[1], p[2] - b[2]};
    for (int j = 0; j < 3; ++j) {
        const Rational L(box.halfAxisLengthsSquared[j]);
        out.margin[3 + j] = abs(dot(d, u[j])) - (L + e * norm1(u[j]));
        out.weight[3 + j] = norm1(u[j]);
    }
    for (int j = 0; j < 3; ++j) {
        const auto axes = edgeAxes(u[j]);
        for (int i = 0; i < 3; ++i) {
            const RVector& a = axes[i];
            out.weight[6 + 3 * j + i] = norm1(a);
            if (isZero(a)) {
                continue;
            }
            const Rational R =
                abs(dot(a, u[0])) + abs(dot(a, u[1])) + abs(dot(a, u[2])) + e * norm1(a);
            out.margin[6 + 3 * j + i] = abs(dot(d, a)) - R;
        }
    }
    return out;
}

// In doubled units, like the test itself.
inline Margins<15> exactMargins(const Box& box, const AlignedBox& aligned) {
    const RVector b = exact(box.centre), m = exact(aligned.minimum), M = exact(aligned.maximum);
    const RVector u[3] = {exact(box.halfAxes[0]), exact(box.halfAxes[1]), exact(box.halfAxes[2])};
    Margins<15> out;
    for (int i = 0; i < 3; ++i) {
        const Rational r = abs(u[0][i]) + abs(u[1][i]) + abs(u[2][i]);
        // b[i] − ri ≥ M[i], or b[i] + ri ≤ m[i], doubled.
        out.margin[i] = std::max(2 * ((b[i] - r) - M[i]), 2 * (m[i] - (b[i] + r)));
        out.weight[i] = 1;
    }
    RVector D, W;
    for (int i = 0; i < 3; ++i) {
        D[i] = (m[i] + M[i]) - 2 * b[i];
        W[i] = M[i] - m[i];
    }
    auto widthAlong = [&](const RVector& a) {
        return W[0] * abs(a[0]) + W[1] * abs(a[1]) + W[2] * abs(a[2]);
    };
    for (int j = 0; j < 3; ++j) {
        const Rational L(box.halfAxisLengthsSquared[j]);
        out.margin[3 + j] = abs(dot(D, u[j])) - (2 * L + widthAlong(u[j]));
        out.weight[3 + j] = norm1(u[j]);
    }
    for (int j = 0; j < 3; ++j) {
        const auto axes = edgeAxes(u[j]);
        for (int i = 0; i < 3; ++i) {
            const RVector& a = axes[i];
            out.weight[6 + 3 * j + i] = norm1(a);
            if (isZero(a)) {
                continue;
            }
            const Rational R =
                2 * (abs(dot(a, u[0])) + abs(dot(a, u[1])) + abs(dot(a, u[2]))) + widthAlong(a);
            out.margin[6 + 3 * j + i] = abs(dot(D, a)) - R;
        }
    }
    return out;
}

} // namespace quorin::intersection::testing
