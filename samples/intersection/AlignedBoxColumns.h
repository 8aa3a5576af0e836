#pragma once

#include "samples/intersection/AlignedBox.h"

#include <cstddef>

namespace quorin::intersection {

// Many aligned boxes stored as a structure of arrays, like CubeColumns.
struct AlignedBoxColumns {
    const float* minimumX = nullptr;
    const float* minimumY = nullptr;
    const float* minimumZ = nullptr;
    const float* maximumX = nullptr;
    const float* maximumY = nullptr;
    const float* maximumZ = nullptr;
    std::size_t count = 0;

    AlignedBox at(std::size_t i) const noexcept {
        return AlignedBox{Vector{minimumX[i], minimumY[i], minimumZ[i]},
                          Vector{maximumX[i], maximumY[i], maximumZ[i]}};
    }
};

} // namespace quorin::intersection
