#pragma once

#include "quorin/Export.h"
#include "quorin/object/Object.h"

#include <cstdint>

namespace quorin::freetype {

// What a caller asks of a font, and what a loaded font turned out to be: family, style, pixel
// size and the encoding identifier of the character map to use.
class QUORIN_EXPORT Descriptor : public object::Object {
    QUORIN_CLASS_PATH(Object, "Descriptor")

public:
    // Pixel width, then pixel height.
    struct Size {
        // Width and height in pixels.
        float width = 16.0f;
        float height = 16.0f;
    };

    // A descriptor copies as a value.
    Descriptor() = default;
    Descriptor(const Descriptor& other) = default;
    Descriptor& operator=(const Descriptor& other) = default;

    // family + " " + style.
    types::String getName() const override;

    // The family and style names (compared without letter case) and the size.
    types::String family;
    types::String style = "regular";
    Size size;
    // The platform-specific encoding id of the wanted character map (a TrueType cmap's
    // encoding id, for example 1 for Unicode BMP on the Windows platform).
    std::int32_t encoding = 0;
};

} // namespace quorin::freetype
