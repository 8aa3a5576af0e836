#pragma once

// The loop structure shared by the batch tests: fixed-size blocks of lanes evaluated without
// a branch, then the undecided lanes decided again one by one.

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quorin::intersection::batch {

// A lane whose float margin is too close to call, left for the scalar test.
constexpr std::uint8_t undecided = 2;

// Blocks of a fixed number of lanes, which the compiler vectorises even under its most
// cautious cost model; 64 lanes fill the widest vector registers with floats.
constexpr std::size_t blockSize = 64;

// 1 (inside), 0 (apart) or `undecided`. A margin that overflowed or came from non-finite
// input is never certain. Separation is strict or not according to the test; the margin
// bound makes the two alike here, since a margin within the bound is undecided either way.
// Bitwise, so that the compiler needs no branch.
[[gnu::always_inline]] inline std::uint8_t verdict(float margin, float bound) noexcept {
    const int inside = (margin < -bound) & (margin > -FLT_MAX);
    const int apart = (margin > bound) & (margin < FLT_MAX);
    return static_cast<std::uint8_t>(undecided - inside - 2 * apart);
}

// Calls block(columns, n, out) for the lanes n to n + blockSize − 1. A short last block goes
// through zero-padded copies, of which only the real lanes are kept.
template <std::size_t Columns, typename Block>
void forEachBlock(const float* const (&columns)[Columns], std::size_t count, std::uint8_t* results,
                  Block&& block) {
    std::size_t n = 0;
    for (; n + blockSize <= count; n += blockSize) {
        block(columns, n, results + n);
    }
    if (n < count) {
        const std::size_t lanes = count - n;
        float padded[Columns][blockSize] = {};
        const float* tail[Columns];
        for (std::size_t c = 0; c < Columns; ++c) {
            std::copy_n(columns[c] + n, lanes, padded[c]);
            tail[c] = padded[c];
        }
        std::uint8_t out[blockSize];
        block(tail, 0, out);
        std::copy_n(out, lanes, results + n);
    }
}

// Decides the undecided lanes one by one: decide(n) answers lane n.
template <typename Decide>
void decideAgain(std::uint8_t* results, std::size_t count, Decide&& decide) {
    std::uint8_t* end = results + count;
    for (std::uint8_t* lane = results; lane < end;) {
        void* found = std::memchr(lane, undecided, static_cast<std::size_t>(end - lane));
        if (found == nullptr) {
            break;
        }
        lane = static_cast<std::uint8_t*>(found);
        *lane = decide(static_cast<std::size_t>(lane - results)) ? 1 : 0;
        ++lane;
    }
}

} // namespace quorin::intersection::batch
