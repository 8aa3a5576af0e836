/*
 * Turns each kind of solid into faces through facesOf and sends them all down one immediate-mode
 * path, which needs a current OpenGL context.
 */
#include "samples/intersection/Primitives.h"

#include "samples/intersection/Faces.h"

#include "quorin/graphics3d/GL.h"

namespace quorin::intersection {

namespace {

void drawFaces(const Faces& faces) noexcept {
    glBegin(GL_QUADS);
    for (const Face& face : faces) {
        // The normal stays current, so one call serves all the corners that follow.
        glNormal3f(face.normal.x, face.normal.y, face.normal.z);
        for (const Vector& corner : face.corners) {
            glVertex3f(corner.x, corner.y, corner.z);
        }
    }
    glEnd();
}

} // namespace

void drawCube(const Cube& cube) noexcept {
    drawFaces(facesOf(cube));
}

void drawAlignedBox(const AlignedBox& box) noexcept {
    drawFaces(facesOf(box));
}

void drawBox(const Box& box) noexcept {
    drawFaces(facesOf(box));
}

} // namespace quorin::intersection
