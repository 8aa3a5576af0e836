/*
 * Hands a row-major matrix to OpenGL, whose plain load reads columns first, transposing on the CPU
 * only when the extension entry is null.
 */
#include "samples/intersection/TransposedLoad.h"

#include "quorin/graphics3d/Extensions.h"

#include "quorin/graphics3d/GL.h"

namespace quorin::intersection {

void loadRowMajor(const float rows[16]) noexcept {
    using graphics3d::Extensions;
    const auto load = Extensions::shared<PFNGLLOADTRANSPOSEMATRIXFARBPROC>(
        Extensions::Entry::glLoadTransposeMatrixfARB);
    if (load != nullptr) {
        load(rows);
        return;
    }
    float columns[16];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Row i, column j goes to 4 * j + i, so rows[3] lands in columns[12].
            columns[4 * j + i] = rows[4 * i + j];
        }
    }
    glLoadMatrixf(columns);
}

} // namespace quorin::intersection
