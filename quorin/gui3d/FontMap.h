#pragma once

#include "quorin/Export.h"
#include "quorin/freetype/PlacedGlyph.h"
#include "quorin/gui3d/Glyph.h"
#include "quorin/object/Object.h"
#include "quorin/object/Ref.h"

#include <cstdint>
#include <vector>

namespace quorin::freetype {
class Font;
}

namespace quorin::graphics3d {
class Texture2D;
}

namespace quorin::gui3d {

// The texture form of one font: its glyph atlas uploaded into an OpenGL texture, and for each
// of the 256 character codes the glyph's texture rectangle and placement; the font's further
// atlas pages (glyphs beyond those codes, added as text needs them) each in a texture of their
// own, uploaded again whenever the page has grown. Made, used and destroyed on the thread whose
// rendering context holds the textures.
class QUORIN_EXPORT FontMap : public object::Object {
    QUORIN_CLASS_PATH(Object, "FontMap")

public:
    // Glyphs per map: the character codes 0 to 255.
    static constexpr int GlyphCount = 256;

    // Uploads the font's atlas into a new texture and reads the glyph records. Null when no
    // texture can be made or filled (no usable rendering context, or OpenGL refuses it). The
    // map holds a reference to the font; the result belongs to the caller.
    static FontMap* create(const freetype::Font* font);
    // The same, in a handle (empty where create() answers null).
    static object::Ref<FontMap> createRef(const freetype::Font* font) {
        return object::Ref<FontMap>::adopt(create(font));
    }

    FontMap(const FontMap&) = delete;
    FontMap& operator=(const FontMap&) = delete;
    // Deletes the texture and releases the font.
    ~FontMap() override;

    // The atlas texture and the font it was made from.
    graphics3d::Texture2D* getTexture() const noexcept { return texture; }
    const freetype::Font* getFont() const noexcept { return font; }
    // The glyph of a character code; a char converts to its unsigned code.
    const Glyph& getGlyph(std::uint8_t code) const noexcept { return glyphs[code]; }

    // Whether a page of the font has glyphs its texture lacks yet.
    bool needsUpload() const;
    // Uploads every page that has grown since its last upload (outside any glBegin); false
    // when a page's texture cannot be made, whose glyphs then draw nothing.
    bool uploadPages();
    // The texture of an atlas page (0: getTexture()); null for a page never uploaded.
    graphics3d::Texture2D* getPageTexture(int page) const noexcept;
    // The texture rectangle and placement of a laid-out glyph on its page.
    Glyph glyphOf(const freetype::PlacedGlyph& placed) const noexcept;
    // The number of page textures beyond the atlas.
    int getPageTextureCount() const noexcept { return static_cast<int>(pages.size()); }

private:
    FontMap(graphics3d::Texture2D* texture, const freetype::Font* font) noexcept;

    graphics3d::Texture2D* texture;
    const freetype::Font* font;
    Glyph glyphs[GlyphCount];
    struct Page {
        graphics3d::Texture2D* texture = nullptr;
        std::uint32_t revision = 0;
    };
    std::vector<Page> pages; // page i + 1 of the font
};

} // namespace quorin::gui3d
