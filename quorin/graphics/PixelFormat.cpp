/*
 * Works out the bytes a row of pixels takes from one switch over format codes, which both public
 * functions read, so a single added case makes a new code known and gives it a stride.
 */
#include "quorin/graphics/PixelFormat.h"

#include <limits>

namespace quorin::graphics::pixelformat {

namespace {

// Bytes per pixel of every known code, 0 for the rest.
constexpr std::int32_t bytesPerPixel(std::int32_t format) noexcept {
    switch (format) {
    case code(0, 8, 6):
    case code(0, 8, 13):
        return 1;
    case code(0, 16, 2):
    case code(0, 16, 3):
    case code(0, 16, 14):
    case code(0, 16, 15):
    case code(0, 16, 17):
    case code(16, 16, 23):
        return 2;
    case code(0, 24, 4):
    case code(0, 24, 7):
        return 3;
    case code(0, 32, 1):
    case code(0, 32, 8):
    case code(0, 32, 16):
    case code(0, 32, 18):
    case code(16, 32, 24):
        return 4;
    case code(0, 36, 5):
        // 36 bits are 4.5 bytes, rounded up to whole bytes.
        return 5;
    // These two carry 16 bits per channel in the bits field, three channels to a pixel.
    case code(0, 16, 9):
    case code(0, 16, 11):
    case code(16, 48, 20):
    case code(16, 48, 22):
        return 6;
    case code(0, 64, 10):
    case code(0, 64, 12):
    case code(16, 64, 19):
    case code(16, 64, 21):
        return 8;
    case code(48, 96, 26):
    case code(48, 96, 28):
        return 12;
    case code(48, 128, 25):
    case code(48, 128, 27):
        return 16;
    default:
        return 0;
    }
}

} // namespace

std::int32_t pitch(std::int32_t format, std::int32_t width) noexcept {
    if (width < 0) {
        return 0;
    }
    // Multiplied in 64 bits so that the limit check sees the true product: 16 bytes times
    // 134217728 pixels is 2147483648, one past the 32-bit maximum, and gives 0.
    const std::int64_t bytes = static_cast<std::int64_t>(bytesPerPixel(format)) * width;
    if (bytes > std::numeric_limits<std::int32_t>::max()) {
        return 0;
    }
    return static_cast<std::int32_t>(bytes);
}

// Zero can stand for unknown because every listed case returns at least 1.
bool isKnown(std::int32_t format) noexcept {
    return bytesPerPixel(format) != 0;
}

} // namespace quorin::graphics::pixelformat
