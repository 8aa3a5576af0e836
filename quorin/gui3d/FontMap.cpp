#include "quorin/gui3d/FontMap.h"

#include "quorin/freetype/Font.h"
#include "quorin/graphics3d/Graphics3dException.h"
#include "quorin/graphics3d/Texture2D.h"

namespace quorin::gui3d {

FontMap::FontMap(graphics3d::Texture2D* texture, const freetype::Font* font) noexcept
    : texture(texture), font(font) {
    const_cast<freetype::Font*>(font)->retain();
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
        glyph.bottom = static_cast<float>(record.height) - record.bearingY;
    }
}

FontMap::~FontMap() {
    texture->release();
    const_cast<freetype::Font*>(font)->release();
}

FontMap* FontMap::create(const freetype::Font* font) {
    if (font == nullptr) {
        return nullptr;
    }
    // The atlas is only read; locking its pixels for the upload is what needs it mutable.
    auto& atlas = const_cast<graphics::Image&>(font->getAtlas());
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

} // namespace quorin::gui3d
