#pragma once

#include "quorin/Export.h"
#include "quorin/freetype/Descriptor.h"
#include "quorin/freetype/FontGlyph.h"
#include "quorin/graphics/Image.h"

#include <cstdint>

namespace quorin::freetype {

// A loaded bitmap font: what it is, one 8-bit alpha atlas holding every distinct glyph of the
// character codes 0 to 255, and the record of each code. Once loaded it needs neither its file
// nor FreeType.
class QUORIN_EXPORT Font : public object::Object {
    QUORIN_CLASS_PATH(Object, "Font")

public:
    // Glyphs per font: the character codes 0 to 255.
    static constexpr int GlyphCount = 256;

    // An atlas of the given size (format 8-bit alpha, pixels not yet allocated) and zero
    // records.
    Font(const Descriptor& descriptor, int atlasWidth, int atlasHeight);
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The descriptor's name: family and style.
    types::String getName() const override;

    // What the font was loaded for, and its glyph atlas.
    const Descriptor& getDescriptor() const noexcept { return descriptor; }
    graphics::Image& getAtlas() noexcept { return atlas; }
    const graphics::Image& getAtlas() const noexcept { return atlas; }

    // The record of one character code; a char converts to its unsigned code.
    FontGlyph& getGlyph(std::uint8_t code) noexcept { return glyphs[code]; }
    const FontGlyph& getGlyph(std::uint8_t code) const noexcept { return glyphs[code]; }
    // All 256 records, indexed by character code.
    FontGlyph* getGlyphs() noexcept { return glyphs; }
    const FontGlyph* getGlyphs() const noexcept { return glyphs; }

private:
    Descriptor descriptor;
    graphics::Image atlas;
    FontGlyph glyphs[GlyphCount];
};

} // namespace quorin::freetype
