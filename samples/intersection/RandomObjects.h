#pragma once

#include "quorin/object/Object.h"
#include "quorin/types/String.h"
#include "samples/intersection/AlignedBox.h"
#include "samples/intersection/Box.h"
#include "samples/intersection/Cube.h"
#include "samples/intersection/Label.h"
#include "samples/intersection/Uniform.h"

namespace quorin::intersection {

// The test program's three solids and the generators that place them. Each placement draws
// its samples in a fixed order and then reports, so the scenes follow only from the order of
// the placements.
//
// Not thread-safe: the program places, reports and draws on its window's thread only.
class RandomObjects : public object::Object {
    QUORIN_CLASS_PATH(Object, "RandomObjects")

public:
    RandomObjects() noexcept;

    // Centre in [-200, 200] on each axis (drawn z, y, x), half size in [50, 200].
    void randomCube();
    // Two corners from the position range, ordered per axis; equal samples give a flat box.
    void randomAlignedBox();
    // Turned by a second angle about the y axis, then by a first one about (1, 0, 1)/√2;
    // centre drawn z, y, x, then the three half extents in [50, 200].
    void randomBox();

    // Tests the three pairs and hands the text to the label, when there is one.
    void report();
    // "Cube+AlignedBox  ", "Cube+Box  " and "AlignedBox+Box  " for the pairs that intersect, in
    // that order; empty when none does.
    types::String reportText() const;

    // The label is not owned; null until the interface gives one.
    void setLabel(Label* target) noexcept { label = target; }
    Label* getLabel() const noexcept { return label; }

    Uniform positions; // -200 to 200
    Uniform sizes;     // 50 to 200
    Uniform angles;    // 0 to 360 degrees
    Cube cube;
    AlignedBox alignedBox;
    Box box;

private:
    Label* label = nullptr;
};

// The program's own objects, created before main() with the other process-wide objects. The
// functions below work on them.
RandomObjects& randomObjects() noexcept;
void randomCube();
void randomAlignedBox();
void randomBox();
void report();

} // namespace quorin::intersection
