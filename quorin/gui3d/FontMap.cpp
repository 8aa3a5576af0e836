/*
 * Turns a font's bitmaps into OpenGL textures and converts its integer glyph records into texture
 * coordinates and pixel offsets. The atlas is uploaded once by create(), and its 256 glyphs are
 * computed in the constructor. Further pages can appear or grow while text is laid out, so a
 * drawer asks needsUpload(), calls uploadPages() outside any glBegin, and then uses
 * getPageTexture() and glyphOf(). Revision numbers recorded per page tell which textures are
 * behind the font.
 */
#include "quorin/gui3d/FontMap.h"

#include "quorin/freetype/Font.h"
#include "quorin/graphics3d/Graphics3dException.h"
#include "quorin/graphics3d/Texture2D.h"

namespace quorin::gui3d {

// Takes over the caller's reference to the texture but adds its own to the font; the destructor
// gives up both.
FontMap::FontMap(graphics3d::Texture2D* texture, const freetype::Font* font) noexcept
    : texture(texture), font(font) {
    const_cast<freetype::Font*>(font)->retain();
    // Coordinates are divided by the texture's size, which may be larger than the atlas image. A
    // glyph at x 64, 16 wide, in a texture 256 wide gets s0 = 0.25 and s1 = 0.3125.
    const float textureWidth = static_cast<float>(texture->getWidth());
    const float textureHeight = static_cast<float>(texture->getHeight());
    for (int code = 0; code < GlyphCount; ++code) {
        const freetype::FontGlyph& record = font->getGlyph(static_cast<std::uint8_t>(code));
        Glyph& glyph = glyphs[code];
        glyph.s0 = static_cast<float>(record.x) / textureWidth;
        glyph.t0 = static_cast<float>(record.y) / textureHeight;
        glyph.s1 = glyph.s0 + static_cast<float>(record.width) / textureWidth;
        glyph.t1 = glyph.t0 + static_cast<float>(record.height) / textureHeight;
        glyph.advance = record.advanceX;
        glyph.top = record.bearingY;
        glyph.left = record.bearingX;
        glyph.width = static_cast<float>(record.width);
        // The part of the bitmap below the baseline: 12 rows with the top edge 9 above it leave 3.
        // A bitmap that ends above the baseline gives a negative value.
        glyph.bottom = static_cast<float>(record.height) - record.bearingY;
    }
}

FontMap::~FontMap() {
    for (Page& page : pages) {
        // A page whose upload failed, or was never tried, has no texture.
        if (page.texture != nullptr) {
            page.texture->release();
        }
    }
    texture->release();
    const_cast<freetype::Font*>(font)->release();
}

FontMap* FontMap::create(const freetype::Font* font) {
    if (font == nullptr) {
        return nullptr;
    }
    // The atlas is only read; locking its pixels for the upload is what needs it mutable.
    auto& atlas = const_cast<graphics::Image&>(font->getAtlas());
    // Declared outside the try block so that the handler can release a texture that was created
    // but could not be filled.
    graphics3d::Texture2D* texture = nullptr;
    try {
        texture = graphics3d::Texture2D::create(atlas.getFormat(), atlas.getWidth(),
                                                atlas.getHeight(), 0);
        texture->update(&atlas, 0);
    } catch (const graphics3d::Graphics3dException&) {
        // Drawing runs inside a paint: a font that cannot be uploaded leaves its text out
        // instead of unwinding through the window system.
        if (texture != nullptr) {
            texture->release();
        }
        return nullptr;
    }
    return new FontMap(texture, font);
}

// Compares the page count first, then the revisions, under the font's page lock so that another
// thread cannot add glyphs between the reads. The atlas, page 0, is left out because create() has
// uploaded it.
bool FontMap::needsUpload() const {
    freetype::Font::PageLock lock;
    const int count = font->getPageCount();
    // Page 0 has no entry in the vector: a font with 3 pages needs 2 entries, and with only 1
    // present the answer is true.
    if (count - 1 != static_cast<int>(pages.size())) {
        return true;
    }
    for (int page = 1; page < count; ++page) {
        if (font->getPageRevision(page) != pages[static_cast<std::size_t>(page - 1)].revision) {
            return true;
        }
    }
    return false;
}

bool FontMap::uploadPages() {
    // The font adds to its pages under the lock, from whichever thread lays text out.
    freetype::Font::PageLock lock;
    const int count = font->getPageCount();
    if (count - 1 > static_cast<int>(pages.size())) {
        // New entries start without a texture, which makes the loop below create and fill one.
        pages.resize(static_cast<std::size_t>(count - 1));
    }
    bool complete = true;
    for (int index = 1; index < count; ++index) {
        Page& page = pages[static_cast<std::size_t>(index - 1)];
        const std::uint32_t revision = font->getPageRevision(index);
        // Both conditions count: a matching revision alone does not help a page that has no
        // texture.
        if (page.texture != nullptr && page.revision == revision) {
            continue;
        }
        auto* image = const_cast<graphics::Image*>(font->getPage(index));
        try {
            if (page.texture == nullptr) {
                page.texture = graphics3d::Texture2D::create(image->getFormat(), image->getWidth(),
                                                             image->getHeight(), 0);
            }
            page.texture->update(image, 0);
            // Recorded only after the update succeeded, so a failed upload is not mistaken for a
            // current one.
            page.revision = revision;
        } catch (const graphics3d::Graphics3dException&) {
            // The texture is dropped whether it is new or was filled earlier, so the page's glyphs
            // are skipped rather than drawn from a texture whose update failed. The loop still
            // goes on to the other pages.
            if (page.texture != nullptr) {
                page.texture->release();
                page.texture = nullptr;
            }
            complete = false;
        }
    }
    return complete;
}

graphics3d::Texture2D* FontMap::getPageTexture(int page) const noexcept {
    if (page == 0) {
        return texture;
    }
    // Page 1 is entry 0. Negative numbers and pages the font has added since the last upload
    // answer null, as does a page whose upload failed.
    if (page < 1 || page > static_cast<int>(pages.size())) {
        return nullptr;
    }
    return pages[static_cast<std::size_t>(page - 1)].texture;
}

// Does for one laid-out glyph what the constructor does for the character codes, but with the size
// of the texture its own page lies in. Call it after the page is uploaded, since the coordinates
// depend on that size.
Glyph FontMap::glyphOf(const freetype::PlacedGlyph& placed) const noexcept {
    const freetype::FontGlyph& record = placed.glyph;
    const graphics3d::Texture2D* on = getPageTexture(placed.page);
    // Without a texture the divisor is 1, which avoids reading through null; the coordinates are
    // then plain pixel numbers and of no use for drawing.
    const float width = on != nullptr ? static_cast<float>(on->getWidth()) : 1.0f;
    const float height = on != nullptr ? static_cast<float>(on->getHeight()) : 1.0f;
    Glyph glyph;
    glyph.s0 = static_cast<float>(record.x) / width;
    glyph.t0 = static_cast<float>(record.y) / height;
    glyph.s1 = glyph.s0 + static_cast<float>(record.width) / width;
    glyph.t1 = glyph.t0 + static_cast<float>(record.height) / height;
    glyph.advance = record.advanceX;
    glyph.top = record.bearingY;
    glyph.left = record.bearingX;
    glyph.width = static_cast<float>(record.width);
    glyph.bottom = static_cast<float>(record.height) - record.bearingY;
    return glyph;
}

} // namespace quorin::gui3d
