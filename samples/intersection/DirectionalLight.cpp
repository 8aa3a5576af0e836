/*
 * Fills one of OpenGL's fixed-function light slots from the light's fields.
 */
#include "samples/intersection/DirectionalLight.h"

#include "quorin/graphics3d/GL.h"

namespace quorin::intersection {

void DirectionalLight::apply(int index) {
    const GLenum light = static_cast<GLenum>(GL_LIGHT0 + index);
    // w = 0 makes the position a direction.
    const float position[4] = {direction.x, direction.y, direction.z, 0.0f};
    glLightfv(light, GL_AMBIENT, ambient);
    glLightfv(light, GL_DIFFUSE, diffuse);
    glLightfv(light, GL_SPECULAR, specular);
    glLightfv(light, GL_POSITION, position);
    // A cutoff of 180 degrees means no cone, so a spot light that used this slot before leaves no
    // trace.
    glLightf(light, GL_SPOT_CUTOFF, 180.0f);
    glLightf(light, GL_SPOT_EXPONENT, 0.0f);
}

} // namespace quorin::intersection
