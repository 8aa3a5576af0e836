#pragma once

#include "quorin/object/Object.h"

#include <cstdint>

namespace quorin::intersection {

// A linear congruential generator. It is never seeded: every generator starts from state 0,
// so every run of the program sees the same sequence.
class Random : public object::Object {
    QUORIN_CLASS_PATH(Object, "Random")

public:
    // Advances the state and answers its low 31 bits, unshifted.
    std::uint32_t next() noexcept {
        state = state * 214013u + 2531011u;
        return state & 0x7FFFFFFFu;
    }

    std::uint32_t getState() const noexcept { return state; }

private:
    std::uint32_t state = 0;
};

} // namespace quorin::intersection
