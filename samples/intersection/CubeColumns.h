#pragma once

#include "samples/intersection/Cube.h"

#include <cstddef>

namespace quorin::intersection {

// Many cubes stored as a structure of arrays, one array per field, for the batch tests. The
// arrays belong to the caller and hold `count` values each.
struct CubeColumns {
    const float* x = nullptr;
    const float* y = nullptr;
    const float* z = nullptr;
    const float* halfSize = nullptr;
    std::size_t count = 0;

    Cube at(std::size_t i) const noexcept { return Cube{Vector{x[i], y[i], z[i]}, halfSize[i]}; }
};

} // namespace quorin::intersection
