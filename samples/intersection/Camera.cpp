/*
 * Multiplies the camera's transform by the frustum of its window, row by row, and loads the
 * product as OpenGL's projection while leaving the caller's matrix mode as it was.
 */
#include "samples/intersection/Camera.h"

#include "samples/intersection/TransposedLoad.h"

#include "quorin/graphics3d/GL.h"

namespace quorin::intersection {

void Camera::projection(float out[16]) const noexcept {
    // The divisions need far to differ from near and a window of non-zero width and height. The
    // defaults give 2·10/20 = 1 on the diagonal and (2·(-10) + 20)/20 = 0 beside it, a centred
    // view.
    const float n = near;
    const float f = far;
    const float x = window.x;
    const float y = window.y;
    const float w = window.width;
    const float h = window.height;
    // clang-format off
    const float frustum[16] = {
        2 * n / w, 0,         (2 * x + w) / w,     0,
        0,         2 * n / h, (2 * y + h) / h,     0,
        0,         0,         -(f + n) / (f - n),  -2 * f * n / (f - n),
        0,         0,         -1,                  0,
    };
    // clang-format on
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += transform[4 * i + k] * frustum[4 * k + j];
            }
            out[4 * i + j] = sum;
        }
    }
}

void Camera::apply() {
    float rows[16];
    projection(rows);
    GLint mode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glMatrixMode(GL_PROJECTION);
    loadRowMajor(rows);
    glMatrixMode(static_cast<GLenum>(mode));
}

} // namespace quorin::intersection
