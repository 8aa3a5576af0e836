// Checks that the program's random ranges exist before the objects of later start-up steps,
// and that the program-wide placements run on them.
#include "samples/intersection/ProgramStartup.h"
#include "samples/intersection/RandomObjects.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using namespace quorin::intersection;

// Created at the step after the random ranges: they must be in place already.
struct LaterStep {
    bool rangesReady = randomObjects().positions.getMaximum() == 200.0f &&
                       randomObjects().sizes.getMinimum() == 50.0f &&
                       randomObjects().angles.getMaximum() == 360.0f;
};
LaterStep laterStep QUORIN_STARTUP(QUORIN_STARTUP_CONTEXT_REGISTRY);

class LastText : public Label {
public:
    void setText(const char* value) override {
        std::snprintf(text, sizeof text, "%s", value);
        ++calls;
    }
    char text[64] = "Models: 0";
    int calls = 0;
};

int fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    return 1;
}

} // namespace

int main() {
    if (!laterStep.rangesReady) {
        return fail("the random ranges did not exist at the next start-up step");
    }
    RandomObjects& objects = randomObjects();
    if (objects.positions.getState() != 0 || objects.cube.halfSize != 0.0f) {
        return fail("the program's objects were touched before main()");
    }
    LastText label;
    objects.setLabel(&label);
    randomCube();
    if (std::strcmp(label.text, "") != 0) {
        return fail("the first report did not replace the label's text");
    }
    randomAlignedBox();
    randomBox();
    randomCube();
    randomCube();
    report();
    if (std::fabs(objects.cube.halfSize - 104.0039f) > 0.0001f || label.calls != 6 ||
        std::strcmp(label.text, "Cube+Box  ") != 0) {
        return fail("the placements did not follow the program's sequence");
    }
    objects.setLabel(nullptr);
    return 0;
}
