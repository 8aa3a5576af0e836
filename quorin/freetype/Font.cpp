#include "quorin/freetype/Font.h"

#include "quorin/freetype/Utf8.h"
#include "quorin/freetype/private/GlyphSource.h"
#include "quorin/freetype/private/Library.h"
#include "quorin/graphics/PixelFormat.h"

#include <algorithm>

namespace quorin::freetype {

Font::PageLock::PageLock() {
    fontLock().lock();
}

Font::PageLock::~PageLock() {
    fontLock().unlock();
}

Font::Font(const Descriptor& descriptor, int atlasWidth, int atlasHeight)
    : descriptor(descriptor), atlas(graphics::pixelformat::Alpha8, atlasWidth, atlasHeight) {}

Font::~Font() {
    if (source == nullptr) {
        return;
    }
    if (libraryHandle() == nullptr) {
        // FreeType is gone (a font outliving the process's exit steps, or one that never had
        // it): its faces went with the library, and only memory is left, which exit returns.
        static_cast<void>(source.release());
        return;
    }
    // Its faces close under the font lock, as every FreeType call runs.
    system::Mutex::Guard lock(fontLock());
    source.reset();
}

types::String Font::getName() const {
    return descriptor.getName();
}

float Font::layout(const char* text, Shaping shaping, std::vector<PlacedGlyph>& out) const {
    out.clear();
    if (text == nullptr) {
        return 0.0f;
    }
    if (source != nullptr) {
        system::Mutex::Guard lock(fontLock());
        if (source->ready()) {
            return source->layout(text, shaping, out);
        }
    }
    // Without its face only the atlas draws: every other character as code 0.
    float pen = 0.0f;
    for (const char* at = text;;) {
        const auto offset = static_cast<std::uint32_t>(at - text);
        const char32_t code = utf8::next(at);
        if (code == 0) {
            break;
        }
        PlacedGlyph placed;
        placed.glyph = glyphs[code < static_cast<char32_t>(GlyphCount) ? code : 0];
        placed.x = pen;
        placed.cluster = offset;
        out.push_back(placed);
        pen += placed.glyph.advanceX;
    }
    return pen;
}

TextExtent Font::measure(const char* text, Shaping shaping) const {
    std::vector<PlacedGlyph> placed;
    TextExtent extent;
    extent.width = layout(text, shaping, placed);
    for (const PlacedGlyph& each : placed) {
        const float top = each.glyph.bearingY + each.y;
        extent.ascent = std::max(extent.ascent, top);
        extent.descent = std::max(extent.descent, static_cast<float>(each.glyph.height) - top);
    }
    extent.height = extent.ascent + extent.descent;
    return extent;
}

int Font::getPageCount() const {
    return source != nullptr ? source->pageCount() : 1;
}

const graphics::Image* Font::getPage(int page) const {
    if (source != nullptr) {
        return source->page(page);
    }
    return page == 0 ? &atlas : nullptr;
}

std::uint32_t Font::getPageRevision(int page) const {
    return source != nullptr ? source->revision(page) : 0;
}

} // namespace quorin::freetype
