#pragma once

#include "samples/intersection/Vector.h"

namespace quorin::intersection {

// A cube with faces parallel to the world axes: it covers centre ± halfSize on every axis.
struct Cube {
    Vector centre;
    float halfSize = 0.0f;
};

} // namespace quorin::intersection
