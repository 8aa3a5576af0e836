/*
 * Sends one material to OpenGL's fixed-function lighting state, front and back alike.
 */
#include "samples/intersection/ColourMaterial.h"

#include "quorin/graphics3d/GL.h"

namespace quorin::intersection {

void ColourMaterial::apply() {
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    // With colour tracking on, this call would replace the diffuse colour sent above by the
    // ambient one.
    glColor4fv(ambient);
}

} // namespace quorin::intersection
