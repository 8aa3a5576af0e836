#pragma once

#include "quorin/Export.h"
#include "quorin/container/Map.h"
#include "quorin/object/Object.h"

namespace quorin::freetype {
class Font;
}

namespace quorin::gui3d {

class FontMap;

// One font map per font, made on first request and kept until the cache goes, so each font is
// uploaded once per drawing context.
class QUORIN_EXPORT FontCache : public object::Object {
    QUORIN_CLASS_PATH(Object, "FontCache")

public:
    FontCache() noexcept = default;
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;
    // Releases every map, in key order.
    ~FontCache() override;

    // The map of `font`, made on first request. A font whose map could not be made answers
    // null, now and on later requests (the failure is remembered, not retried every frame).
    // The result is not retained for the caller; a caller that keeps it retains it.
    FontMap* getFontMap(const freetype::Font* font);

    // Releases every map, in key order, and forgets them.
    void clear() noexcept;

    // The number of font maps held.
    std::int32_t getCount() const noexcept { return maps.getCount(); }

private:
    container::Map<const freetype::Font*, FontMap*> maps;
};

} // namespace quorin::gui3d
