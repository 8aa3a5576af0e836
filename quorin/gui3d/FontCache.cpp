/*
 * Makes font maps on demand and keeps the reference that create() hands over until clear()
 * releases it.
 */
#include "quorin/gui3d/FontCache.h"

#include "quorin/gui3d/FontMap.h"

namespace quorin::gui3d {

FontCache::~FontCache() {
    clear();
}

void FontCache::clear() noexcept {
    for (auto* node : maps) {
        // Fonts whose map could not be made are stored with null.
        if (node->value != nullptr) {
            node->value->release();
        }
    }
    maps.clear();
}

FontMap* FontCache::getFontMap(const freetype::Font* font) {
    if (auto* node = maps.find(font)) {
        return node->value;
    }
    FontMap* made = FontMap::create(font);
    maps.put(font, made);
    return made;
}

} // namespace quorin::gui3d
