#include "samples/intersection/Scene.h"

#include "samples/intersection/Primitives.h"
#include "samples/intersection/ProgramStartup.h"
#include "samples/intersection/TransposedLoad.h"

#include "quorin/graphics3d/GL.h"

namespace quorin::intersection {

namespace {

ColourMaterial cube QUORIN_STARTUP(INTERSECTION_STARTUP_SCENE_MATERIALS);
ColourMaterial alignedBox QUORIN_STARTUP(INTERSECTION_STARTUP_SCENE_MATERIALS);
ColourMaterial box QUORIN_STARTUP(INTERSECTION_STARTUP_SCENE_MATERIALS);

void setColour(float (&target)[4], float red, float green, float blue) {
    target[0] = red;
    target[1] = green;
    target[2] = blue;
    target[3] = 0.0f;
}

// A dull grey ambient part and a strong diffuse colour; the specular highlight carries a tint
// of the same hue. Shininess 0 spreads the highlight over every lit face.
void colour(ColourMaterial& material, float red, float green, float blue, float specularRed,
            float specularGreen, float specularBlue) {
    setColour(material.ambient, 0.2f, 0.2f, 0.2f);
    setColour(material.diffuse, red, green, blue);
    setColour(material.specular, specularRed, specularGreen, specularBlue);
    setColour(material.emission, 0.0f, 0.0f, 0.0f);
    material.shininess = 0.0f;
}

} // namespace

ColourMaterial& cubeMaterial() noexcept {
    return cube;
}

ColourMaterial& alignedBoxMaterial() noexcept {
    return alignedBox;
}

ColourMaterial& boxMaterial() noexcept {
    return box;
}

Scene::Scene(graphics3d::Context& context) : context(context) {
    mode.depthFunction = GL_LESS;
    mode.depthWrite = true;
    // The frame's clear names the stencil buffer too. With the default write mask of 0 it would
    // keep the stencil bits, and a depth-stencil buffer (24 + 8 bits a word) can then only be
    // cleared by reading every word back and masking it; with all bits writable the driver
    // stores whole words. Nothing tests the stencil, so the picture is the same.
    mode.stencilWriteMask = ~0u;

    camera.near = 10.0f;
    camera.far = 2000.0f;
    camera.apply();

    setColour(light.ambient, 0.0f, 0.0f, 0.0f);
    setColour(light.diffuse, 1.0f, 1.0f, 1.0f);
    setColour(light.specular, 0.3f, 0.3f, 0.3f);
    light.direction = Vector{0.1f, 0.2f, 1.0f};
    // A fresh context has the identity here already; a context that has drawn before may not,
    // and the light's direction must not depend on what was drawn last.
    context.getMatrixStack().setMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    context.getLightStack().set(0, &light);
    glPopMatrix();

    colour(cubeMaterial(), 1.0f, 0.2f, 0.2f, 1.0f, 0.8f, 0.7f);
    colour(alignedBoxMaterial(), 0.2f, 1.0f, 0.2f, 0.8f, 1.0f, 0.7f);
    colour(boxMaterial(), 0.2f, 0.2f, 1.0f, 0.7f, 0.8f, 1.0f);
}

void Scene::draw(const float sceneMatrix[16], RandomObjects& objects) {
    context.getModeStack().set(&mode);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_LIGHTING);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glDisable(GL_CULL_FACE);

    // The projection is loaded on every frame, not through a stack: the interface pass loads
    // its own.
    camera.apply();
    context.getMatrixStack().setMode(GL_MODELVIEW);
    glLoadIdentity();
    // Sends nothing while the light is still in its slot, which it is from the constructor on.
    context.getLightStack().set(0, &light);
    loadRowMajor(sceneMatrix);

    graphics3d::MaterialStack& materials = context.getMaterialStack();
    materials.set(&cubeMaterial());
    drawCube(objects.cube);
    materials.set(&alignedBoxMaterial());
    drawAlignedBox(objects.alignedBox);
    materials.set(&boxMaterial());
    drawBox(objects.box);

    objects.report();
}

} // namespace quorin::intersection
