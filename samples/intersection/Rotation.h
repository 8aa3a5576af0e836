#pragma once

#include <cmath>

namespace quorin::intersection {

using Matrix3 = double[3][3];

// Rotation by `angle` radians about the unit axis (ax, ay, az), counter-clockwise seen from
// the axis's tip. The box placement and the scene's navigation turn by the same matrices, so a
// scene turned like a box turns the same way.
inline void rotation(double angle, double ax, double ay, double az, Matrix3 out) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double t = 1.0 - c;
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

// out = a · b.
inline void multiply(const Matrix3 a, const Matrix3 b, Matrix3 out) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
        }
    }
}

} // namespace quorin::intersection
