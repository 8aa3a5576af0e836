#pragma once

#include "quorin/Export.h"

#include <cstdint>

// Pixel-format codes of images and textures. A code packs three fields: the class in bits 24 to
// 31, the bit count in bits 16 to 23 and the number in bits 0 to 15. For most codes the bit count
// is the size of one pixel; pitch() knows the exceptions.
//
// The codes below have a known pixel layout and can become textures. Every other code that
// pitch() gives a stride for can be stored in an image but not uploaded.
namespace quorin::graphics::pixelformat {

// The format code of a class, bits per pixel and channel number.
constexpr std::int32_t code(std::int32_t formatClass, std::int32_t bits,
                            std::int32_t number) noexcept {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(formatClass) << 24) |
                                     ((static_cast<std::uint32_t>(bits) & 0xFF) << 16) |
                                     (static_cast<std::uint32_t>(number) & 0xFFFF));
}

// The class of a format code.
constexpr std::int32_t classOf(std::int32_t format) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(format) >> 24);
}
// The bits per pixel of a format code.
constexpr std::int32_t bitsOf(std::int32_t format) noexcept {
    return (format >> 16) & 0xFF;
}
// The number within its class of a format code.
constexpr std::int32_t numberOf(std::int32_t format) noexcept {
    return format & 0xFFFF;
}

// One byte per pixel, an index into the image's palette.
inline constexpr std::int32_t Index8 = code(0, 8, 6);
// One byte per pixel, coverage only: the glyph atlases of fonts.
inline constexpr std::int32_t Alpha8 = code(0, 8, 13);
// Two 16-bit colour codes with one layout: a native-endian 16-bit word per pixel, red in bits
// 11 to 15, green in bits 5 to 10, blue in bits 0 to 4.
inline constexpr std::int32_t Rgb16 = code(0, 16, 2);
inline constexpr std::int32_t Rgb16Alt = code(0, 16, 3);
// Two signed bytes per pixel, the du and dv offsets of a bump map.
inline constexpr std::int32_t DuDv16 = code(0, 16, 17);
// Three bytes per pixel, red first or blue first.
inline constexpr std::int32_t Rgb24 = code(0, 24, 4);
inline constexpr std::int32_t Bgr24 = code(0, 24, 7);
// Four bytes per pixel, red first or blue first, alpha last.
inline constexpr std::int32_t Rgba32 = code(0, 32, 1);
inline constexpr std::int32_t Bgra32 = code(0, 32, 8);

// Bytes per row of `width` pixels: 0 for a code the framework does not know (0 among them), for
// a negative width, and for a row too long for a 32-bit stride.
QUORIN_EXPORT std::int32_t pitch(std::int32_t format, std::int32_t width) noexcept;

// Whether pitch() knows the code.
QUORIN_EXPORT bool isKnown(std::int32_t format) noexcept;

} // namespace quorin::graphics::pixelformat
