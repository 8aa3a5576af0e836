/*
 * Builds font requests, loads a font straight from a file without any catalogue, and copies its
 * atlas out for comparison. A descriptor goes into loadFile, and the Font it returns goes to
 * atlasBytes or atlasPixel. Both readers touch the pixels only between lockPixels and unlockPixels
 * and hand back copies, so nothing they return depends on the lock.
 */
#pragma once

// Small helpers shared by the font tests.

#include "quorin/freetype/Descriptor.h"
#include "quorin/freetype/Font.h"
#include "quorin/freetype/FontFactory.h"
#include "quorin/io/SystemFile.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace quorin::freetype::testing {

inline Descriptor descriptor(const char* family, const char* style = "regular", float width = 16.0f,
                             float height = 16.0f, int encoding = 0) {
    Descriptor wanted;
    wanted.family = family;
    wanted.style = style;
    wanted.size.width = width;
    wanted.size.height = height;
    wanted.encoding = encoding;
    return wanted;
}

struct ReleaseObject {
    // Gives up one reference instead of deleting; unique_ptr skips this call when it holds null.
    void operator()(object::Object* object) const { object->release(); }
};
using FontPointer = std::unique_ptr<Font, ReleaseObject>;

// FontFactory::load on a file opened for reading.
inline FontPointer loadFile(const std::filesystem::path& path, const Descriptor& wanted) {
    // Released on return and also when load throws. The font pointer handed back can be null.
    std::unique_ptr<io::SystemFile, ReleaseObject> file(
        io::SystemFile::open(path.string().c_str(), 1));
    return FontPointer(FontFactory::load(wanted, *file));
}

// The atlas pixels, row by row without padding.
inline std::vector<std::uint8_t> atlasBytes(Font& font) {
    graphics::Image& atlas = font.getAtlas();
    const auto* pixels = static_cast<const std::uint8_t*>(atlas.lockPixels());
    const int width = font.getAtlas().getPitch();
    std::vector<std::uint8_t> bytes(pixels,
                                    pixels + static_cast<std::size_t>(width) *
                                                 static_cast<std::size_t>(atlas.getHeight()));
    atlas.unlockPixels();
    return bytes;
}

inline std::uint8_t atlasPixel(Font& font, int x, int y) {
    graphics::Image& atlas = font.getAtlas();
    const auto* pixels = static_cast<const std::uint8_t*>(atlas.lockPixels());
    // Coordinates are not checked. With a pitch of 112, pixel (3, 2) is byte 2 * 112 + 3 = 227.
    const std::uint8_t value = pixels[y * atlas.getPitch() + x];
    atlas.unlockPixels();
    return value;
}

} // namespace quorin::freetype::testing
