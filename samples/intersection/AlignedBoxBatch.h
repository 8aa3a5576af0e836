#pragma once

#include "quorin/object/Object.h"
#include "samples/intersection/AlignedBox.h"
#include "samples/intersection/CubeColumns.h"

#include <cstdint>

namespace quorin::intersection {

// One aligned box tested against many cubes at once, with the answers of
// AlignedBox::intersects; see BoxBatch for the scheme.
class AlignedBoxBatch : public object::Object {
    QUORIN_CLASS_PATH(Object, "AlignedBoxBatch")

public:
    explicit AlignedBoxBatch(const AlignedBox& box) noexcept;

    // results[i] becomes 1 when the aligned box intersects cube i and 0 otherwise.
    void intersects(const CubeColumns& cubes, std::uint8_t* results) const noexcept;

    // The largest margin over the six face comparisons, in float, and the bound on its error
    // against the exact margin. A cube is apart when the exact margin is above 0.
    struct Estimate {
        float margin;
        float bound;
    };
    Estimate estimate(const Cube& cube) const noexcept;

    const AlignedBox& getAlignedBox() const noexcept { return box; }

    struct Constants {
        float centre[3];
        float halfWidth[3];
        float scale; // |centre|∞ + |halfWidth|∞
    };

private:
    AlignedBox box;
    Constants constants;
};

} // namespace quorin::intersection
