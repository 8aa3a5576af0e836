#pragma once

#include "quorin/object/Object.h"
#include "samples/intersection/AlignedBoxColumns.h"
#include "samples/intersection/Box.h"
#include "samples/intersection/CubeColumns.h"

#include <cstdint>

namespace quorin::intersection {

// One box tested against many cubes or aligned boxes at once. The answers are those of
// Box::intersects, exactly: the batch evaluates every solid in float without a branch, which
// the compiler turns into vector code, and decides again one by one, with the scalar test,
// every solid whose margin lies within the bound of the float rounding.
class BoxBatch : public object::Object {
    QUORIN_CLASS_PATH(Object, "BoxBatch")

public:
    explicit BoxBatch(const Box& box) noexcept;

    // results[i] becomes 1 when the box intersects solid i and 0 otherwise.
    void intersects(const CubeColumns& cubes, std::uint8_t* results) const noexcept;
    void intersects(const AlignedBoxColumns& boxes, std::uint8_t* results) const noexcept;

    // What the batch computes for one solid: the largest margin over the separating axes,
    // each axis divided by its 1-norm (in doubled units for an aligned box), and the bound on
    // the error of that float margin against the exact one. The solid is decided in float when
    // the margin lies beyond the bound.
    struct Estimate {
        float margin;
        float bound;
    };
    Estimate estimate(const Cube& cube) const noexcept;
    Estimate estimate(const AlignedBox& aligned) const noexcept;

    const Box& getBox() const noexcept { return box; }

    // A box or edge-pair axis divided by its 1-norm, which makes a cube's radius along it the
    // cube's half size.
    struct Axis {
        float x, y, z;
        float offset; // direction·(box centre)
        float radius; // the box's own radius along the direction
        float absX, absY, absZ;
    };
    struct Constants {
        Axis axes[12];   // u0, u1, u2, then the edge-pair axes uj × (world axis i)
        float centre[3]; // the box's centre
        float extent[3]; // the box's half extent along each world axis
        float scale;     // |centre|∞ plus the largest radius over all axes not skipped
    };

private:
    Box box;
    Constants forCubes;
    Constants forAlignedBoxes; // the same in doubled units
    // A half-axis is zero, which the box's invariant excludes: every solid then takes the
    // scalar test, which answers such a box by its definition.
    bool degenerate;
};

} // namespace quorin::intersection
