#pragma once

// Shared by the interface tests: a DejaVu font loaded from a private copy, and the pixels of
// the bound frame buffer read back top row first.

#include "tests/freetype/FontFixtures.h"
#include "tests/freetype/FontSupport.h"

#include <GL/gl.h>

#include <cstdint>
#include <vector>

namespace quorin::gui3d::testing {

using freetype::testing::FontPointer;

// DejaVu Sans at `pixels` pixels, loaded from a copy of its own (opening shares nothing, and
// tests run in parallel processes). Null when Debian's font is not installed.
inline FontPointer dejaVu(float pixels = 24.0f) {
    if (!std::filesystem::exists(freetype::testing::DejaVuSans)) {
        return nullptr;
    }
    freetype::testing::TemporaryDirectory directory;
    const auto copy = directory.copy(freetype::testing::DejaVuSans, "DejaVuSans.ttf");
    return freetype::testing::loadFile(
        copy, freetype::testing::descriptor("DejaVu Sans", "Book", pixels, pixels));
}

// An RGB read-back of the current read buffer, addressed with y growing downward.
class Pixels {
public:
    Pixels() = default;
    Pixels(int width, int height) { read(width, height); }

    void read(int newWidth, int newHeight) {
        width = newWidth;
        height = newHeight;
        bytes.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bytes.data());
    }

    // 0xRRGGBB of the pixel at (x, y) from the top left; -1 outside.
    long at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return -1;
        }
        const std::size_t i =
            (static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) +
             static_cast<std::size_t>(x)) *
            3;
        return static_cast<long>(bytes[i]) << 16 | static_cast<long>(bytes[i + 1]) << 8 |
               static_cast<long>(bytes[i + 2]);
    }
    // Lit: any channel above a faint threshold, so antialiased glyph edges count.
    bool lit(int x, int y) const {
        const long rgb = at(x, y);
        return rgb > 0 && ((rgb >> 16 & 0xFF) > 16 || (rgb >> 8 & 0xFF) > 16 || (rgb & 0xFF) > 16);
    }
    // Lit pixels in [x0, x1) × [y0, y1), clipped to the image.
    int litIn(int x0, int y0, int x1, int y1) const {
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                count += lit(x, y) ? 1 : 0;
            }
        }
        return count;
    }
    int litTotal() const { return litIn(0, 0, width, height); }
    bool empty() const { return bytes.empty(); }

private:
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;
};

} // namespace quorin::gui3d::testing
