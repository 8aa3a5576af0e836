#pragma once

#include "quorin/Export.h"
#include "quorin/freetype/Descriptor.h"
#include "quorin/freetype/FontGlyph.h"
#include "quorin/freetype/PlacedGlyph.h"
#include "quorin/freetype/Shaping.h"
#include "quorin/freetype/TextExtent.h"
#include "quorin/graphics/Image.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace quorin::freetype {

class GlyphSource;

// A loaded bitmap font: what it is, one 8-bit alpha atlas holding every distinct glyph of the
// character codes 0 to 255, and the record of each code. Once loaded it needs neither its file
// nor the catalogue: a copy of the file's bytes stays with it, and text beyond the codes 0 to
// 255 adds its glyphs to further atlas pages as it is first laid out. A character the face lacks
// comes from the fallback face the system names for it (fontconfig), else the face's
// missing-glyph box. Text is UTF-8.
class QUORIN_EXPORT Font : public object::Object {
    QUORIN_CLASS_PATH(Object, "Font")

public:
    // Glyphs per font: the character codes 0 to 255.
    static constexpr int GlyphCount = 256;
    // The side of every atlas page after the first, in pixels (a power of two).
    static constexpr int PageSize = 512;

    // Holds the font lock, under which the pages are added to: a reader of getPage() and
    // getPageRevision() keeps one while it reads.
    class QUORIN_EXPORT PageLock {
    public:
        PageLock();
        ~PageLock();
        PageLock(const PageLock&) = delete;
        PageLock& operator=(const PageLock&) = delete;
    };

    // An atlas of the given size (format 8-bit alpha, pixels not yet allocated) and zero
    // records.
    Font(const Descriptor& descriptor, int atlasWidth, int atlasHeight);
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    ~Font() override;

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

    // Lays out one line of UTF-8 text into `out` (emptied first), in visual order, and answers
    // the line's advance. Glyphs the atlas pages lack yet are rendered into them now, under the
    // font lock. Ill-formed UTF-8 reads as U+FFFD.
    float layout(const char* text, Shaping shaping, std::vector<PlacedGlyph>& out) const;
    // The advance width of a line of UTF-8 text and how far its glyphs reach above and below
    // the baseline; all zero for the empty text.
    TextExtent measure(const char* text, Shaping shaping = Shaping::Automatic) const;

    // The atlas pages: 0 is getAtlas(), the others hold glyphs added as text needs them, each
    // PageSize square. Read under a PageLock; a page's revision grows whenever glyphs are added.
    int getPageCount() const;
    const graphics::Image* getPage(int page) const;
    std::uint32_t getPageRevision(int page) const;

private:
    friend class GlyphSource;

    Descriptor descriptor;
    graphics::Image atlas;
    FontGlyph glyphs[GlyphCount];
    // The open faces and the pages beyond the atlas; null when the font was made without its
    // file (then only the codes 0 to 255 draw, and every other character as code 0).
    std::unique_ptr<GlyphSource> source;
};

} // namespace quorin::freetype
