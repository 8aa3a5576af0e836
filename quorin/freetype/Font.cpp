/*
 * Sets up a font's descriptor and the size of its alpha atlas; buildAtlas later fills the pixels
 * and glyph records.
 */
#include "quorin/freetype/Font.h"

#include "quorin/graphics/PixelFormat.h"

namespace quorin::freetype {

Font::Font(const Descriptor& descriptor, int atlasWidth, int atlasHeight)
    : descriptor(descriptor), atlas(graphics::pixelformat::Alpha8, atlasWidth, atlasHeight) {}

types::String Font::getName() const {
    return descriptor.getName();
}

} // namespace quorin::freetype
