#pragma once

// The three intersection tests evaluated in exact rational arithmetic, step by step as the
// tests are defined, as an independent reference for the property tests. Edge-pair axes of
// zero length are skipped, as in the library.

#include "samples/intersection/AlignedBox.h"
#include "samples/intersection/Box.h"
#include "samples/intersection/Cube.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>
#include <array>

namespace quorin::intersection::testing {

// Without expression templates, so that every value is a plain rational.
using Rational = boost::multiprecision::number<boost::multiprecision::cpp_rational_backend,
                                              boost::multiprecision::et_off>;
using RVector = std::array<Rational, 3>;

struct Verdict {
    bool intersects;
    // Some comparison was exactly balanced and none separated with room: the solids touch.
    bool touching;
};

inline RVector exact(const Vector& v) { return {Rational(v.x), Rational(v.y), Rational(v.z)}; }

inline Rational dot(const RVector& a, const RVector& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline Rational norm1(const RVector& a) { return abs(a[0]) + abs(a[1]) + abs(a[2]); }

// The edge-pair axes uj × X, uj × Y, uj × Z.
inline std::array<RVector, 3> edgeAxes(const RVector& u) {
    return {RVector{0, u[2], -u[1]}, RVector{-u[2], 0, u[0]}, RVector{u[1], -u[0], 0}};
}

inline bool isZero(const RVector& a) { return a[0] == 0 && a[1] == 0 && a[2] == 0; }

// Separation margins: a comparison "left ≥ right" separates when left − right ≥ 0 (or > 0
// for strict ones). The verdict follows from the largest margin.
inline Verdict verdictOf(const Rational& largest, bool strict) {
    const bool apart = strict ? largest > 0 : largest >= 0;
    return Verdict{!apart, largest == 0};
}

inline Verdict exactAlignedBoxCube(const AlignedBox& aligned, const Cube& cube) {
    const RVector p = exact(cube.centre), m = exact(aligned.minimum), M = exact(aligned.maximum);
    const Rational e(cube.halfSize);
    Rational largest = (p[0] - e) - M[0];
    for (int i = 0; i < 3; ++i) {
        largest = std::max(largest, (p[i] - e) - M[i]); // p[i] − e > M[i] separates
        largest = std::max(largest, m[i] - (p[i] + e)); // p[i] + e < m[i] separates
    }
    return verdictOf(largest, true);
}

inline Verdict exactBoxCube(const Box& box, const Cube& cube) {
    const RVector p = exact(cube.centre), b = exact(box.centre);
    const Rational e(cube.halfSize);
    const RVector u[3] = {exact(box.halfAxes[0]), exact(box.halfAxes[1]), exact(box.halfAxes[2])};
    Rational largest = -1;
    bool first = true;
    auto consider = [&](const Rational& margin) {
        largest = first ? margin : std::max(largest, margin);
        first = false;
    };
    for (int i = 0; i < 3; ++i) {
        const Rational r = abs(u[0][i]) + abs(u[1][i]) + abs(u[2][i]);
        consider((b[i] - r) - (p[i] + e)); // p[i] + e ≤ b[i] − ri
        consider((p[i] - e) - (b[i] + r)); // p[i] − e ≥ b[i] + ri
    }
    const RVector d = {p[0] - b[0], p[1] - b[1], p[2] - b[2]};
    for (int j = 0; j < 3; ++j) {
        const Rational L(box.halfAxisLengthsSquared[j]);
        consider(abs(dot(d, u[j])) - (L + e * norm1(u[j])));
    }
    for (int j = 0; j < 3; ++j) {
        for (const RVector& a : edgeAxes(u[j])) {
            if (isZero(a)) {
                continue;
            }
            const Rational R = abs(dot(a, u[0])) + abs(dot(a, u[1])) + abs(dot(a, u[2])) +
                               e * norm1(a);
            consider(abs(dot(d, a)) - R);
        }
    }
    return verdictOf(largest, false);
}

inline Verdict exactBoxAlignedBox(const Box& box, const AlignedBox& aligned) {
    const RVector b = exact(box.centre), m = exact(aligned.minimum), M = exact(aligned.maximum);
    const RVector u[3] = {exact(box.halfAxes[0]), exact(box.halfAxes[1]), exact(box.halfAxes[2])};
    Rational largest = -1;
    bool first = true;
    auto consider = [&](const Rational& margin) {
        largest = first ? margin : std::max(largest, margin);
        first = false;
    };
    for (int i = 0; i < 3; ++i) {
        const Rational r = abs(u[0][i]) + abs(u[1][i]) + abs(u[2][i]);
        consider((b[i] - r) - M[i]); // b[i] − ri ≥ M[i]
        consider(m[i] - (b[i] + r)); // b[i] + ri ≤ m[i]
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
        consider(abs(dot(D, u[j])) - (2 * L + widthAlong(u[j])));
    }
    for (int j = 0; j < 3; ++j) {
        for (const RVector& a : edgeAxes(u[j])) {
            if (isZero(a)) {
                continue;
            }
            const Rational R =
                2 * (abs(dot(a, u[0])) + abs(dot(a, u[1])) + abs(dot(a, u[2]))) + widthAlong(a);
            consider(abs(dot(D, a)) - R);
        }
    }
    return verdictOf(largest, false);
}

} // namespace quorin::intersection::testing
