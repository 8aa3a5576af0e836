#pragma once

// Four-lane float vectors in the compiler's generic vector extension (GCC and Clang), which
// maps to SSE on x86-64 and to NEON on ARM. The scalar intersection tests keep three values in
// lanes 0 to 2; lane 3 is padding that no decision reads.

#include "samples/intersection/Vector.h"

#include <cstdint>
#include <cstring>

namespace quorin::intersection::simd {

using Float4 = float __attribute__((vector_size(16)));
using Mask4 = std::int32_t __attribute__((vector_size(16)));

inline Float4 load(const Vector& v) noexcept {
    return Float4{v.x, v.y, v.z, 0.0f};
}

// The vector's three floats and whatever float follows them in memory: one unaligned load.
// The caller must own the four floats and must not let lane 3 decide anything.
inline Float4 loadPadded(const float* first) noexcept {
    Float4 v;
    std::memcpy(&v, first, sizeof v);
    return v;
}

// Lanes 0 and 1 from two floats in memory, 0 in lanes 2 and 3: one 8-byte load.
inline Float4 load2(const float* first) noexcept {
    using Double2 = double __attribute__((vector_size(16)));
    double pair;
    std::memcpy(&pair, first, sizeof pair);
    return reinterpret_cast<Float4>(Double2{pair, 0.0});
}

// Lanes 0 and 1, or all four lanes, into memory: one store each.
inline void store2(float* first, Float4 v) noexcept {
    using Double2 = double __attribute__((vector_size(16)));
    const double pair = reinterpret_cast<Double2>(v)[0];
    std::memcpy(first, &pair, sizeof pair);
}

inline void store4(float* first, Float4 v) noexcept {
    std::memcpy(first, &v, sizeof v);
}

// Keeps a loaded piece in its register: the compiler would otherwise read it from memory again
// for a second use, and right after the piece was written each read waits on the store.
inline void keepInRegister(Float4& v) noexcept {
#if defined(__SSE__)
    asm("" : "+x"(v));
#else
    (void)v;
#endif
}

inline Float4 splat(float x) noexcept {
    return Float4{x, x, x, x};
}

inline Float4 abs(Float4 v) noexcept {
    return reinterpret_cast<Float4>(reinterpret_cast<Mask4>(v) & 0x7FFFFFFF);
}

// The lanes taken in the order given.
template <int A, int B, int C, int D>
inline Float4 pick(Float4 v) noexcept {
    return __builtin_shufflevector(v, v, A, B, C, D);
}

// Lanes of a (0 to 3) and b (4 to 7).
template <int A, int B, int C, int D>
inline Float4 pick(Float4 a, Float4 b) noexcept {
    return __builtin_shufflevector(a, b, A, B, C, D);
}

inline Float4 max(Float4 a, Float4 b) noexcept {
#if defined(__SSE__)
    return __builtin_ia32_maxps(a, b);
#else
    const Mask4 greater = a > b;
    return reinterpret_cast<Float4>((greater & reinterpret_cast<Mask4>(a)) |
                                    (~greater & reinterpret_cast<Mask4>(b)));
#endif
}

inline Float4 min(Float4 a, Float4 b) noexcept {
#if defined(__SSE__)
    return __builtin_ia32_minps(a, b);
#else
    const Mask4 less = a < b;
    return reinterpret_cast<Float4>((less & reinterpret_cast<Mask4>(a)) |
                                    (~less & reinterpret_cast<Mask4>(b)));
#endif
}

// The largest of lanes 0 to 2, in every lane.
inline Float4 largestOf3(Float4 v) noexcept {
    const float ab = v[0] > v[1] ? v[0] : v[1];
    return splat(ab > v[2] ? ab : v[2]);
}

// Bit i set when lane i (0 to 2) is set.
inline int bitsOf3(Mask4 m) noexcept {
#if defined(__SSE__)
    return __builtin_ia32_movmskps(reinterpret_cast<Float4>(m)) & 7;
#else
    return (m[0] != 0) | (m[1] != 0) << 1 | (m[2] != 0) << 2;
#endif
}

// Whether the sign bit of lane 0, 1 or 2 is set (-0 counts).
inline bool anySignOf3(Float4 v) noexcept {
#if defined(__SSE__)
    return (__builtin_ia32_movmskps(v) & 7) != 0;
#else
    const Mask4 bits = reinterpret_cast<Mask4>(v);
    return (bits[0] < 0) | (bits[1] < 0) | (bits[2] < 0);
#endif
}

inline bool anyOf3(Mask4 m) noexcept {
#if defined(__SSE__)
    return (__builtin_ia32_movmskps(reinterpret_cast<Float4>(m)) & 7) != 0;
#else
    return (m[0] | m[1] | m[2]) != 0;
#endif
}

} // namespace quorin::intersection::simd
