#pragma once

// Inputs for the property tests and the benchmarks of the intersection tests: placements from
// the program's own generators, and generated hard sets where a rounded evaluation goes wrong.
// Every set is deterministic.

#include "samples/intersection/AlignedBox.h"
#include "samples/intersection/Box.h"
#include "samples/intersection/Cube.h"
#include "samples/intersection/RandomObjects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

namespace quorin::intersection::testing {

// A small generator of our own for the hard sets (splitmix64), so that they do not depend on
// a library's distributions.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // In [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * 0x1p-53; }
    double range(double low, double high) { return low + (high - low) * unit(); }
    int integer(int low, int high) { // inclusive
        return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1));
    }
    bool coin() { return (next() & 1) != 0; }

private:
    std::uint64_t state;
};

struct Scene {
    Cube cube;
    AlignedBox alignedBox;
    Box box;
};

// Successive scenes of the program: each step places all three solids again.
inline std::vector<Scene> programScenes(int count) {
    RandomObjects objects;
    std::vector<Scene> scenes;
    scenes.reserve(static_cast<std::size_t>(count));
    for (int n = 0; n < count; ++n) {
        objects.randomCube();
        objects.randomAlignedBox();
        objects.randomBox();
        scenes.push_back(Scene{objects.cube, objects.alignedBox, objects.box});
    }
    return scenes;
}

using Matrix = double[3][3];

inline void rotationAbout(double angle, double ax, double ay, double az, Matrix out) {
    const double norm = std::sqrt(ax * ax + ay * ay + az * az);
    ax /= norm;
    ay /= norm;
    az /= norm;
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    out[0][0] = c + t * ax * ax;
    out[0][1] = t * ax * ay - s * az;
    out[0][2] = t * ax * az + s * ay;
    out[1][0] = t * ax * ay + s * az;
    out[1][1] = c + t * ay * ay;
    out[1][2] = t * ay * az - s * ax;
    out[2][0] = t * ax * az - s * ay;
    out[2][1] = t * ay * az + s * ax;
    out[2][2] = c + t * az * az;
}

inline Box boxFromColumns(const Vector& centre, const Matrix m, const double extents[3]) {
    Vector u[3];
    for (int j = 0; j < 3; ++j) {
        u[j] = Vector{static_cast<float>(extents[j] * m[0][j]),
                      static_cast<float>(extents[j] * m[1][j]),
                      static_cast<float>(extents[j] * m[2][j])};
    }
    return Box(centre, u[0], u[1], u[2]);
}

// Kinds of box orientation in the hard sets.
enum class Orientation {
    Any,            // uniformly random
    AxisParallel,   // one half-axis exactly parallel to a world axis
    NearlyParallel, // one half-axis turned 1e-6 degrees away from a world axis
    AllParallel,    // every half-axis along a world axis
};

inline Box randomBox(Rng& rng, Orientation orientation) {
    Matrix m;
    const double angle = rng.range(0.0, 2.0 * std::numbers::pi);
    switch (orientation) {
    case Orientation::Any:
        rotationAbout(angle, rng.range(-1, 1), rng.range(-1, 1), rng.range(-1, 1) + 1e-3, m);
        break;
    case Orientation::AxisParallel:
    case Orientation::NearlyParallel: {
        // A turn about one world axis keeps that axis's column exact.
        const int axis = rng.integer(0, 2);
        rotationAbout(angle, axis == 0, axis == 1, axis == 2, m);
        if (orientation == Orientation::NearlyParallel) {
            Matrix tilt, turned;
            rotationAbout(1e-6 * std::numbers::pi / 180.0, rng.range(-1, 1), rng.range(-1, 1),
                          rng.range(-1, 1) + 1e-3, tilt);
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) {
                    turned[i][j] =
                        tilt[i][0] * m[0][j] + tilt[i][1] * m[1][j] + tilt[i][2] * m[2][j];
                }
            }
            std::copy(&turned[0][0], &turned[0][0] + 9, &m[0][0]);
        }
        break;
    }
    case Orientation::AllParallel:
        rotationAbout(0.0, 1, 0, 0, m);
        break;
    }
    const double extents[3] = {rng.range(50, 200), rng.range(50, 200), rng.range(50, 200)};
    const Vector centre{static_cast<float>(rng.range(-200, 200)),
                        static_cast<float>(rng.range(-200, 200)),
                        static_cast<float>(rng.range(-200, 200))};
    return boxFromColumns(centre, m, extents);
}

// The candidate axes of a box, in double, for placing solids near a touch: direction and the
// box's own radius along it. Zero axes are left out.
struct TestAxis {
    double a[3];
    double radius;
};

inline std::vector<TestAxis> candidateAxes(const Box& box) {
    std::vector<TestAxis> axes;
    double u[3][3];
    for (int j = 0; j < 3; ++j) {
        u[j][0] = box.halfAxes[j].x;
        u[j][1] = box.halfAxes[j].y;
        u[j][2] = box.halfAxes[j].z;
    }
    auto add = [&](double x, double y, double z) {
        if (x == 0 && y == 0 && z == 0) {
            return;
        }
        TestAxis axis{{x, y, z}, 0.0};
        for (auto& v : u) {
            axis.radius += std::fabs(x * v[0] + y * v[1] + z * v[2]);
        }
        axes.push_back(axis);
    };
    add(1, 0, 0);
    add(0, 1, 0);
    add(0, 0, 1);
    for (auto& v : u) {
        add(v[0], v[1], v[2]);
    }
    for (auto& v : u) {
        add(0, v[2], -v[1]);
        add(-v[2], 0, v[0]);
        add(v[1], -v[0], 0);
    }
    return axes;
}

// The distance t at which a solid moving from the box's centre along v first touches the box,
// given its own radius along each axis: the smallest t with t·|a·v| = box radius + own radius.
template <typename OwnRadius>
double touchingDistance(const std::vector<TestAxis>& axes, const double v[3],
                        OwnRadius&& ownRadius) {
    double t = std::numeric_limits<double>::infinity();
    for (const TestAxis& axis : axes) {
        const double along = std::fabs(axis.a[0] * v[0] + axis.a[1] * v[1] + axis.a[2] * v[2]);
        if (along > 0) {
            t = std::min(t, (axis.radius + ownRadius(axis.a)) / along);
        }
    }
    return t;
}

inline void randomDirection(Rng& rng, double v[3]) {
    double norm = 0;
    do {
        for (int c = 0; c < 3; ++c) {
            v[c] = rng.range(-1, 1);
        }
        norm = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    } while (norm < 0.1 || norm > 1);
    for (int c = 0; c < 3; ++c) {
        v[c] /= norm;
    }
}

// A cube placed so that it would touch the box at a relative distance `relative` beyond the
// touch (positive: apart, negative: overlapping), before the rounding of its centre to float.
inline Cube cubeNearBox(Rng& rng, const Box& box, double relative) {
    const double e = rng.range(50, 200);
    double v[3];
    randomDirection(rng, v);
    const double t = touchingDistance(candidateAxes(box), v, [&](const double a[3]) {
        return e * (std::fabs(a[0]) + std::fabs(a[1]) + std::fabs(a[2]));
    });
    const double s = t * (1.0 + relative);
    return Cube{Vector{static_cast<float>(box.centre.x + s * v[0]),
                       static_cast<float>(box.centre.y + s * v[1]),
                       static_cast<float>(box.centre.z + s * v[2])},
                static_cast<float>(e)};
}

inline AlignedBox alignedBoxNearBox(Rng& rng, const Box& box, double relative) {
    const double h[3] = {rng.range(0, 200), rng.range(0, 200), rng.range(0, 200)};
    double v[3];
    randomDirection(rng, v);
    const double t = touchingDistance(candidateAxes(box), v, [&](const double a[3]) {
        return std::fabs(a[0]) * h[0] + std::fabs(a[1]) * h[1] + std::fabs(a[2]) * h[2];
    });
    const double s = t * (1.0 + relative);
    AlignedBox aligned;
    for (int c = 0; c < 3; ++c) {
        const double centre = box.centre[c] + s * v[c];
        const float lower = static_cast<float>(centre - h[c]);
        const float upper = static_cast<float>(centre + h[c]);
        (c == 0 ? aligned.minimum.x : c == 1 ? aligned.minimum.y : aligned.minimum.z) = lower;
        (c == 0 ? aligned.maximum.x : c == 1 ? aligned.maximum.y : aligned.maximum.z) = upper;
    }
    return aligned;
}

inline Cube cubeNearAlignedBox(Rng& rng, const AlignedBox& aligned, double relative) {
    const double e = rng.range(50, 200);
    double v[3];
    randomDirection(rng, v);
    double t = std::numeric_limits<double>::infinity();
    double centre[3] = {0, 0, 0};
    for (int c = 0; c < 3; ++c) {
        centre[c] = (static_cast<double>(aligned.minimum[c]) + aligned.maximum[c]) / 2;
        const double reach = (static_cast<double>(aligned.maximum[c]) - aligned.minimum[c]) / 2 + e;
        if (v[c] != 0) {
            t = std::min(t, reach / std::fabs(v[c]));
        }
    }
    const double s = t * (1.0 + relative);
    return Cube{Vector{static_cast<float>(centre[0] + s * v[0]),
                       static_cast<float>(centre[1] + s * v[1]),
                       static_cast<float>(centre[2] + s * v[2])},
                static_cast<float>(e)};
}

// Boxes whose half-axes are integer vectors: the columns of integer orthogonal matrices
// (3, 7 and 9 times a rotation or reflection), with their rows and columns permuted and
// negated, scaled by small integers. With integer positions every margin is an integer, and
// many are exactly zero.
inline Box integerBox(Rng& rng, int centreRange) {
    static const int bases[][3][3] = {
        {{1, 2, 2}, {2, 1, -2}, {2, -2, 1}},
        {{2, 3, 6}, {3, -6, 2}, {6, 2, -3}},
        {{1, 4, 8}, {4, 7, -4}, {8, -4, 1}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    };
    const auto& base = bases[rng.integer(0, 3)];
    int rows[3] = {0, 1, 2};
    int columns[3] = {0, 1, 2};
    for (int i = 2; i > 0; --i) {
        std::swap(rows[i], rows[rng.integer(0, i)]);
        std::swap(columns[i], columns[rng.integer(0, i)]);
    }
    Vector u[3];
    for (int j = 0; j < 3; ++j) {
        const int scale = rng.integer(1, 3) * (rng.coin() ? 1 : -1);
        float component[3];
        for (int i = 0; i < 3; ++i) {
            component[i] = static_cast<float>(scale * base[rows[i]][columns[j]]);
        }
        u[j] = Vector{component[0], component[1], component[2]};
    }
    const Vector centre{static_cast<float>(rng.integer(-centreRange, centreRange)),
                        static_cast<float>(rng.integer(-centreRange, centreRange)),
                        static_cast<float>(rng.integer(-centreRange, centreRange))};
    return Box(centre, u[0], u[1], u[2]);
}

inline Cube integerCube(Rng& rng, int range) {
    return Cube{Vector{static_cast<float>(rng.integer(-range, range)),
                       static_cast<float>(rng.integer(-range, range)),
                       static_cast<float>(rng.integer(-range, range))},
                static_cast<float>(rng.integer(1, range / 2))};
}

inline AlignedBox integerAlignedBox(Rng& rng, int range) {
    AlignedBox aligned;
    float low[3], high[3];
    for (int c = 0; c < 3; ++c) {
        int a = rng.integer(-range, range), b = rng.integer(-range, range);
        if (a > b) {
            std::swap(a, b);
        }
        low[c] = static_cast<float>(a);
        high[c] = static_cast<float>(b);
    }
    aligned.minimum = Vector{low[0], low[1], low[2]};
    aligned.maximum = Vector{high[0], high[1], high[2]};
    return aligned;
}

// The box-against-cube test as a plain float evaluation of the same axes gives it (zero axes
// skipped too): what the hard sets are meant to defeat, and a baseline for the benchmarks.
inline bool plainFloatIntersects(const Box& box, const Cube& cube) {
    const Vector* u = box.halfAxes;
    const float e = cube.halfSize;
    float d[3];
    for (int i = 0; i < 3; ++i) {
        const float r = std::fabs(u[0][i]) + std::fabs(u[1][i]) + std::fabs(u[2][i]);
        if (cube.centre[i] + e <= box.centre[i] - r || cube.centre[i] - e >= box.centre[i] + r) {
            return false;
        }
        d[i] = cube.centre[i] - box.centre[i];
    }
    for (int j = 0; j < 3; ++j) {
        const float n = std::fabs(u[j].x) + std::fabs(u[j].y) + std::fabs(u[j].z);
        if (std::fabs(d[0] * u[j].x + d[1] * u[j].y + d[2] * u[j].z) >=
            box.halfAxisLengthsSquared[j] + e * n) {
            return false;
        }
    }
    for (int j = 0; j < 3; ++j) {
        const Vector axes[3] = {{0, u[j].z, -u[j].y}, {-u[j].z, 0, u[j].x}, {u[j].y, -u[j].x, 0}};
        for (const Vector& a : axes) {
            if (a.x == 0 && a.y == 0 && a.z == 0) {
                continue;
            }
            float R = e * (std::fabs(a.x) + std::fabs(a.y) + std::fabs(a.z));
            for (const Vector& v : {u[0], u[1], u[2]}) {
                R += std::fabs(a.x * v.x + a.y * v.y + a.z * v.z);
            }
            if (std::fabs(a.x * d[0] + a.y * d[1] + a.z * d[2]) >= R) {
                return false;
            }
        }
    }
    return true;
}

inline bool plainFloatIntersects(const Box& box, const AlignedBox& aligned) {
    const Vector* u = box.halfAxes;
    float D[3] = {}, W[3] = {};
    for (int i = 0; i < 3; ++i) {
        const float r = std::fabs(u[0][i]) + std::fabs(u[1][i]) + std::fabs(u[2][i]);
        if (box.centre[i] - r >= aligned.maximum[i] || box.centre[i] + r <= aligned.minimum[i]) {
            return false;
        }
        D[i] = (aligned.minimum[i] + aligned.maximum[i]) - 2 * box.centre[i];
        W[i] = aligned.maximum[i] - aligned.minimum[i];
    }
    auto width = [&](const Vector& a) {
        return W[0] * std::fabs(a.x) + W[1] * std::fabs(a.y) + W[2] * std::fabs(a.z);
    };
    for (int j = 0; j < 3; ++j) {
        if (std::fabs(D[0] * u[j].x + D[1] * u[j].y + D[2] * u[j].z) >=
            2 * box.halfAxisLengthsSquared[j] + width(u[j])) {
            return false;
        }
    }
    for (int j = 0; j < 3; ++j) {
        const Vector axes[3] = {{0, u[j].z, -u[j].y}, {-u[j].z, 0, u[j].x}, {u[j].y, -u[j].x, 0}};
        for (const Vector& a : axes) {
            if (a.x == 0 && a.y == 0 && a.z == 0) {
                continue;
            }
            float R = 0;
            for (const Vector& v : {u[0], u[1], u[2]}) {
                R += std::fabs(a.x * v.x + a.y * v.y + a.z * v.z);
            }
            if (std::fabs(a.x * D[0] + a.y * D[1] + a.z * D[2]) >= 2 * R + width(a)) {
                return false;
            }
        }
    }
    return true;
}

inline bool plainFloatIntersects(const AlignedBox& aligned, const Cube& cube) {
    for (int i = 0; i < 3; ++i) {
        if (cube.centre[i] - cube.halfSize > aligned.maximum[i] ||
            cube.centre[i] + cube.halfSize < aligned.minimum[i]) {
            return false;
        }
    }
    return true;
}

} // namespace quorin::intersection::testing
