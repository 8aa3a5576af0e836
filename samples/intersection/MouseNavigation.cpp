#include "samples/intersection/MouseNavigation.h"

#include <cmath>
#include <numbers>

namespace quorin::intersection {

namespace {

using Matrix3 = double[3][3];

// Rotation by `angle` radians about the unit axis (ax, ay, az), counter-clockwise seen from
// the axis's tip: the same rotations as the box placement, so a turned scene and a turned box
// read alike.
void rotation(double angle, double ax, double ay, double az, Matrix3 out) {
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

double radians(float degrees) {
    return degrees * (std::numbers::pi / 180.0);
}

// Wraps once, so a long drag keeps the angle near the range; exactly ±360 stays as it is.
float wrapOnce(float degrees) {
    if (degrees > 360.0f) {
        return degrees - 360.0f;
    }
    if (degrees < -360.0f) {
        return degrees + 360.0f;
    }
    return degrees;
}

} // namespace

Navigation::Navigation() noexcept {
    rebuild();
}

bool Navigation::move(graphics::Point point, std::uint32_t buttons) {
    previousPointer = pointer;
    pointer = point;
    const float dx = previousPointer.x - point.x;
    const float dy = point.y - previousPointer.y;
    if ((buttons & MouseLeftDown) != 0) {
        panX -= PanPerPixel * dx;
        panY -= PanPerPixel * dy;
    }
    if ((buttons & MouseMiddleDown) != 0) {
        tiltAngle = wrapOnce(tiltAngle + dy * DegreesPerPixel);
        turnAngle = wrapOnce(turnAngle - dx * DegreesPerPixel);
    }
    if ((buttons & MouseRightDown) != 0) {
        zoom -= PanPerPixel * (dy + dx);
    }
    rebuild();
    return (buttons & AnyButtonDown) != 0;
}

void Navigation::rebuild() {
    const double diagonal = static_cast<float>(1.0 / std::numbers::sqrt2);
    Matrix3 tilt;
    Matrix3 turn;
    rotation(radians(tiltAngle), diagonal, 0.0, diagonal, tilt);
    rotation(radians(turnAngle), 0.0, 1.0, 0.0, turn);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            sceneMatrix[i][j] = i == j ? 1.0f : 0.0f;
        }
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) {
                sum += tilt[i][k] * turn[k][j];
            }
            sceneMatrix[i][j] = static_cast<float>(sum);
        }
    }
    sceneMatrix[0][3] += panX;
    sceneMatrix[1][3] += panY;
    sceneMatrix[2][3] += zoom - SceneDistance;
}

} // namespace quorin::intersection
