/*
 * Maps the integers of the inherited next() linearly onto a range fixed at construction.
 */
#pragma once

#include "samples/intersection/Random.h"

namespace quorin::intersection {

// Floats spread evenly over [minimum, maximum], both ends included.
class Uniform : public Random {
    QUORIN_CLASS_PATH(Random, "Uniform")

public:
    Uniform(float minimum, float maximum) noexcept : minimum(minimum), maximum(maximum) {}

    float sample() noexcept {
        const double unit = next() * (1.0 / 2147483647.0);
        // The width is taken in double, so a wide range cannot overflow float; from 2 to 6, a unit
        // of 0.5 gives 2 + 0.5 * 4 = 4.
        return static_cast<float>(minimum + unit * (static_cast<double>(maximum) - minimum));
    }

    float getMinimum() const noexcept { return minimum; }
    float getMaximum() const noexcept { return maximum; }

private:
    float minimum;
    float maximum;
};

} // namespace quorin::intersection
