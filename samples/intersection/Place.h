#pragma once

// Writing a solid in the pieces its intersection tests read.
//
// A load takes its value from a store still in the store buffer only when that one store
// wrote all of it; a load that spans several stores waits until they have reached the cache,
// which costs several times a whole aligned-box test. The tests read each solid in pieces of
// 16 bytes from its start, the rest in one piece of 8 bytes and one of 4:
//
//   Cube        [0, 16)                                  centre, halfSize
//   AlignedBox  [0, 16) [16, 24)                          minimum, maximum.x | maximum.y, z
//   Box         [0, 16) [16, 32) [32, 48) [48, 56) [56, 60)
//
// and `place` writes a solid in exactly those pieces, one store each, so a test right after
// a placement runs as fast as on solids long in the cache. A solid written a float at a time
// is tested correctly too, only more slowly right after the writes. (Copying a Cube or an
// AlignedBox by assignment writes the same pieces with GCC and Clang on x86-64; copying a Box
// does not.)

#include "samples/intersection/AlignedBox.h"
#include "samples/intersection/Box.h"
#include "samples/intersection/Cube.h"
#include "samples/intersection/Simd.h"

namespace quorin::intersection {

// The pieces cover each solid exactly, with no padding between its floats.
static_assert(sizeof(Cube) == 16 && sizeof(AlignedBox) == 24 && sizeof(Box) == 60);

namespace placement {

// One piece of `from` into the same place in `to`, through a vector register. Left to itself
// the compiler moves an 8-byte piece through a general register, and a vector load takes its
// value from the store of a general register several cycles later than from a vector's.
template <int Floats>
inline void copy(float* to, const float* from) noexcept {
    simd::Float4 piece = Floats == 4 ? simd::loadPadded(from) : simd::load2(from);
#if defined(__SSE__)
    asm("" : "+x"(piece));
#endif
    if constexpr (Floats == 4) {
        simd::store4(to, piece);
    } else {
        simd::store2(to, piece);
    }
}

} // namespace placement

inline void place(Cube& to, const Cube& from) noexcept {
    placement::copy<4>(&to.centre.x, &from.centre.x);
}

inline void place(AlignedBox& to, const AlignedBox& from) noexcept {
    placement::copy<4>(&to.minimum.x, &from.minimum.x);
    placement::copy<2>(&to.maximum.y, &from.maximum.y);
}

inline void place(Box& to, const Box& from) noexcept {
    placement::copy<4>(&to.centre.x, &from.centre.x);
    placement::copy<4>(&to.halfAxes[0].y, &from.halfAxes[0].y);
    placement::copy<4>(&to.halfAxes[1].z, &from.halfAxes[1].z);
    placement::copy<2>(&to.halfAxisLengthsSquared[0], &from.halfAxisLengthsSquared[0]);
    to.halfAxisLengthsSquared[2] = from.halfAxisLengthsSquared[2];
}

} // namespace quorin::intersection
