#pragma once

// The machinery shared by the scalar and the batch intersection tests.
//
// Every comparison of a test is a sum of products of the stored floats, compared with zero;
// its exact value is its margin. The tests answer as exact arithmetic would, in up to three
// stages, each taking only what the one before could not decide:
//   1. all margins in float vectors, each with a bound on its rounding error: a margin beyond
//      its bound has the sign of the exact one;
//   2. the undecided ones in double, again with bounds (a product of two floats is exact there);
//   3. what is still within its bound (in practice, only exact touches) in exact arithmetic.
//
// Axis numbering, for a box against a cube or an aligned box:
//   0 to 2    the world axes x, y, z
//   3 to 5    the box's half-axes u0, u1, u2
//   6 to 14   the edge-pair axes uj × (world axis i), numbered 6 + 3·j + i
// The aligned box against a cube has six comparisons instead: 2·i for the upper face of world
// axis i, 2·i + 1 for its lower face.

#include "samples/intersection/AlignedBox.h"
#include "samples/intersection/Box.h"
#include "samples/intersection/Cube.h"
#include "samples/intersection/Simd.h"

#include <algorithm>
#include <cmath>

namespace quorin::intersection::separation {

constexpr int boxAxisCount = 15;
constexpr int alignedComparisonCount = 6;

// Relative bound on the rounding error of every filtered comparison in double: sixteen units
// in the last place of the magnitude of its terms, where no comparison rounds more than six
// times. (A product of two floats is exact in double and does not count.)
constexpr double doubleErrorFactor = 0x1p-49;
// The same in float, where the products round too: the scalar stage rounds at most six times
// per comparison, and the batch's margins, divided by the 1-norms of their axes, err by at most
// eight units of their scale. Sixteen leave room for the rounding of the bounds themselves.
constexpr float floatErrorFactor = 0x1p-20f;
// An absolute allowance for float results that round into the subnormal range.
constexpr float floatUnderflowAllowance = 0x1p-140f;

// uj × (world axis i), built from the float components without rounding.
inline Vector edgeAxis(const Vector& u, int i) noexcept {
    switch (i) {
    case 0:
        return Vector{0.0f, u.z, -u.y};
    case 1:
        return Vector{-u.z, 0.0f, u.x};
    default:
        return Vector{u.y, -u.x, 0.0f};
    }
}

// What a box contributes to every one of its separating axes, in double.
struct BoxAxes {
    explicit BoxAxes(const Box& box) noexcept {
        const Vector* u = box.halfAxes;
        double magnitude[3][3];
        for (int j = 0; j < 3; ++j) {
            for (int c = 0; c < 3; ++c) {
                magnitude[j][c] = std::fabs(u[j][c]);
            }
        }
        largestExtent = 0.0;
        for (int i = 0; i < 3; ++i) {
            extent[i] = magnitude[0][i] + magnitude[1][i] + magnitude[2][i];
            largestExtent = std::max(largestExtent, extent[i]);
        }
        for (int j = 0; j < 3; ++j) {
            norm1[j] = magnitude[j][0] + magnitude[j][1] + magnitude[j][2];
            edgeNorm1[j][0] = magnitude[j][1] + magnitude[j][2];
            edgeNorm1[j][1] = magnitude[j][0] + magnitude[j][2];
            edgeNorm1[j][2] = magnitude[j][0] + magnitude[j][1];
        }
        // The box's radius along uj × (axis i) is |(uk × uj)_i| + |(ul × uj)_i| for the two
        // other half-axes; uj's own term is exactly zero.
        double c01[3], c02[3], c12[3];
        cross(u[0], u[1], c01);
        cross(u[0], u[2], c02);
        cross(u[1], u[2], c12);
        for (int i = 0; i < 3; ++i) {
            edgeRadius[0][i] = std::fabs(c01[i]) + std::fabs(c02[i]);
            edgeRadius[1][i] = std::fabs(c01[i]) + std::fabs(c12[i]);
            edgeRadius[2][i] = std::fabs(c02[i]) + std::fabs(c12[i]);
        }
    }

    static void cross(const Vector& a, const Vector& b, double out[3]) noexcept {
        out[0] = static_cast<double>(a.y) * b.z - static_cast<double>(a.z) * b.y;
        out[1] = static_cast<double>(a.z) * b.x - static_cast<double>(a.x) * b.z;
        out[2] = static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x;
    }

    double extent[3];        // half extent along world axis i: Σj |uj[i]|
    double norm1[3];         // |uj|₁, the factor of a cube's half size along uj
    double edgeNorm1[3][3];  // [j][i]: |uj × axis i|₁; zero when uj is parallel to axis i
    double edgeRadius[3][3]; // [j][i]: the box's own radius along uj × axis i
    double largestExtent;    // the largest extent, which bounds every |uj[i]|
};

// Margins of the comparisons of one test, each with the bound on its rounding error. A
// comparison separates when its exact margin is ≥ 0 (or > 0 for the strict ones).
template <int N>
struct Margins {
    double margin[N];
    double bound[N];

    // Decides the test: a margin beyond its bound is certain; a margin within it is decided
    // again, exactly, by `separatesExactly(comparison)`. Nearly every call ends at the first
    // branch.
    template <typename Exact>
    bool intersect(Exact&& separatesExactly) const {
        bool apart = false;
        bool unsure = false;
        for (int k = 0; k < N; ++k) {
            apart |= margin[k] > bound[k];
            unsure |= !(margin[k] < -bound[k]);
        }
        if (apart) {
            return false;
        }
        if (!unsure) {
            return true;
        }
        for (int k = 0; k < N; ++k) {
            if (!(margin[k] < -bound[k]) && separatesExactly(k)) {
                return false;
            }
        }
        return true;
    }
};

// The first stage of every scalar test: its margins in four-lane float vectors, grouped so
// that the lanes of a group are three comparisons of one kind, each with the bound of its float
// rounding. For a box the groups are the world axes (lane i), the box axes (lane j) and then,
// for i = 0, 1, 2, the edge-pair axes uj × (world axis i) (lane j); for an aligned box against a
// cube, the comparisons with the upper faces and then the lower faces (lane i).
constexpr int undecided = -1;

template <int Groups>
struct FloatMargins {
    bool usable; // false when a product of the inputs could overflow a float
    simd::Float4 margin[Groups];
    simd::Float4 bound[Groups];
    simd::Mask4 live[Groups]; // the lanes of axes that are not skipped

    // 1 (intersecting), 0 (apart), or `undecided` when some margin lies within its bound.
    [[gnu::always_inline]] int decide() const noexcept {
        if (!usable) {
            return undecided;
        }
        simd::Mask4 apart{};
        simd::Mask4 unsure{};
        for (int g = 0; g < Groups; ++g) {
            apart |= (margin[g] > bound[g]) & live[g];
            unsure |= ~(margin[g] < -bound[g]) & live[g];
        }
        if (simd::anyOf3(apart)) {
            return 0;
        }
        return simd::anyOf3(unsure) ? undecided : 1;
    }
};

FloatMargins<5> boxCubeFloatMargins(const Box& box, const Cube& cube) noexcept;
FloatMargins<5> boxAlignedBoxFloatMargins(const Box& box, const AlignedBox& aligned) noexcept;
FloatMargins<2> alignedBoxCubeFloatMargins(const AlignedBox& aligned, const Cube& cube) noexcept;

// The margins of every comparison of a test, evaluated in double, with their error bounds.
// A skipped zero edge-pair axis gets the margin -1 and the bound 0.
Margins<boxAxisCount> boxCubeMargins(const Box& box, const Cube& cube) noexcept;
Margins<boxAxisCount> boxAlignedBoxMargins(const Box& box, const AlignedBox& aligned) noexcept;
Margins<alignedComparisonCount> alignedBoxCubeMargins(const AlignedBox& aligned,
                                                      const Cube& cube) noexcept;

// The exact answer of one comparison: true when it separates the two solids.
bool separatesExactly(const Box& box, const Cube& cube, int axis) noexcept;
bool separatesExactly(const Box& box, const AlignedBox& aligned, int axis) noexcept;
bool separatesExactly(const AlignedBox& aligned, const Cube& cube, int comparison) noexcept;

} // namespace quorin::intersection::separation
