/*
 * Builds the scene's model-view matrix: two rotations multiplied in double fill the upper 3 × 3
 * part, and the shift fills the last column.
 */
#include "samples/intersection/Navigation.h"

#include "samples/intersection/Rotation.h"

#include <numbers>

namespace quorin::intersection {

void Navigation::sceneMatrix(float out[16]) const noexcept {
    constexpr double toRadians = std::numbers::pi / 180.0;
    const double diagonal = static_cast<float>(1.0 / std::numbers::sqrt2);
    Matrix3 tilt;
    Matrix3 turn;
    rotation(tiltAngle * toRadians, diagonal, 0.0, diagonal, tilt);
    rotation(turnAngle * toRadians, 0.0, 1.0, 0.0, turn);
    Matrix3 turned;
    multiply(tilt, turn, turned);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            out[4 * i + j] = static_cast<float>(turned[i][j]);
        }
    }
    out[3] = panX;
    out[7] = panY;
    // The viewer looks along negative z, so a larger zoom brings the scene nearer: 50 gives -350.
    out[11] = zoom - Distance;
    out[12] = 0.0f;
    out[13] = 0.0f;
    out[14] = 0.0f;
    out[15] = 1.0f;
}

} // namespace quorin::intersection
