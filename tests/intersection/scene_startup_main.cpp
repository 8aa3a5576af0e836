// Checks that the scene's materials exist, all black, before the objects of later start-up
// steps, and that they answer their class path.
#include "samples/intersection/ProgramStartup.h"
#include "samples/intersection/Scene.h"

#include <cstdio>
#include <cstring>

namespace {

using namespace quorin::intersection;

bool isBlank(const ColourMaterial& material) {
    for (int i = 0; i < 4; ++i) {
        if (material.ambient[i] != 0 || material.diffuse[i] != 0 || material.specular[i] != 0 ||
            material.emission[i] != 0) {
            return false;
        }
    }
    return material.shininess == 0 && material.getName().getLength() == 0;
}

// Created at the step after the materials: they must be in place already.
struct LaterStep {
    bool materialsReady = isBlank(cubeMaterial()) && isBlank(alignedBoxMaterial()) &&
                          isBlank(boxMaterial()) && &cubeMaterial() != &boxMaterial();
};
LaterStep laterStep QUORIN_STARTUP(INTERSECTION_STARTUP_RANDOM_RANGES);

} // namespace

int main() {
    if (!laterStep.materialsReady) {
        std::fprintf(stderr, "the scene's materials were not ready, and black, at the next step\n");
        return 1;
    }
    const char* expected = "Object:Resource:Material:ColourMaterial";
    if (std::strcmp(cubeMaterial().getClassPath().getText(), expected) != 0) {
        std::fprintf(stderr, "class path %s\n", cubeMaterial().getClassPath().getText());
        return 1;
    }
    return 0;
}
