/*
 * Fills a cube, an axis-aligned box and a turned box with random samples and reports which pairs
 * of them overlap. A placement builds its solid in locals, stores it with `place` and then tests
 * all three pairs again, so the label follows each change. The free functions at the end forward
 * to one process-wide instance, the same one `randomObjects` hands out.
 */
#include "samples/intersection/RandomObjects.h"

#include "samples/intersection/Place.h"
#include "samples/intersection/ProgramStartup.h"
#include "samples/intersection/Rotation.h"

#include <cmath>
#include <numbers>

namespace quorin::intersection {

namespace {

RandomObjects objects QUORIN_STARTUP(INTERSECTION_STARTUP_RANDOM_RANGES);

double radians(float degrees) {
    return degrees * (std::numbers::pi / 180.0);
}

} // namespace

RandomObjects::RandomObjects() noexcept
    : positions(-200.0f, 200.0f), sizes(50.0f, 200.0f), angles(0.0f, 360.0f) {}

// Each placement writes its solid whole (`place`), in the pieces the tests that follow at once
// read, so that they take every value from the stores that wrote it.
void RandomObjects::randomCube() {
    Cube placed;
    // Separate statements fix the order of the draws; as arguments of one function call their
    // order would be up to the compiler.
    placed.centre.z = positions.sample();
    placed.centre.y = positions.sample();
    placed.centre.x = positions.sample();
    placed.halfSize = sizes.sample();
    place(cube, placed);
    report();
}

void RandomObjects::randomAlignedBox() {
    float p[3];
    float q[3];
    for (float& value : p) {
        value = positions.sample();
    }
    for (float& value : q) {
        value = positions.sample();
    }
    // Sorting each axis by itself gives a valid minimum and maximum: corners (10, -50, 0) and
    // (-20, 30, 0) become (-20, -50, 0) and (10, 30, 0).
    for (int i = 0; i < 3; ++i) {
        if (p[i] > q[i]) {
            std::swap(p[i], q[i]);
        }
    }
    place(alignedBox, AlignedBox{Vector{p[0], p[1], p[2]}, Vector{q[0], q[1], q[2]}});
    report();
}

void RandomObjects::randomBox() {
    const double first = radians(angles.sample());
    const double second = radians(angles.sample());
    // Rounded to float before widening, so the axis has unit length only to float precision.
    const double diagonal = static_cast<float>(1.0 / std::numbers::sqrt2);
    Matrix3 r1;
    Matrix3 r2;
    rotation(first, diagonal, 0.0, diagonal, r1);
    rotation(second, 0.0, 1.0, 0.0, r2);
    Matrix3 m;
    multiply(r1, r2, m);

    Vector centre;
    centre.z = positions.sample();
    centre.y = positions.sample();
    centre.x = positions.sample();
    Vector halfAxes[3];
    for (int j = 0; j < 3; ++j) {
        const double extent = sizes.sample();
        // Column j of `m` is the turned axis j. With both angles 0, extents 60, 80 and 100 give
        // (60, 0, 0), (0, 80, 0) and (0, 0, 100).
        halfAxes[j] =
            Vector{static_cast<float>(extent * m[0][j]), static_cast<float>(extent * m[1][j]),
                   static_cast<float>(extent * m[2][j])};
    }
    place(box, Box(centre, halfAxes[0], halfAxes[1], halfAxes[2]));
    report();
}

types::String RandomObjects::reportText() const {
    types::String text;
    if (alignedBox.intersects(cube)) {
        text.append("Cube+AlignedBox  ");
    }
    if (box.intersects(cube)) {
        text.append("Cube+Box  ");
    }
    if (box.intersects(alignedBox)) {
        text.append("AlignedBox+Box  ");
    }
    return text;
}

void RandomObjects::report() {
    const types::String text = reportText();
    // Without a label the tests still run and their text is dropped.
    if (label != nullptr) {
        label->setText(text.getText());
    }
}

RandomObjects& randomObjects() noexcept {
    return objects;
}

void randomCube() {
    objects.randomCube();
}

void randomAlignedBox() {
    objects.randomAlignedBox();
}

void randomBox() {
    objects.randomBox();
}

void report() {
    objects.report();
}

} // namespace quorin::intersection
