#pragma once

#include "quorin/Export.h"

#include <cstdint>

namespace quorin::platform {

// One colour of a logical palette.
struct QUORIN_EXPORT PaletteEntry {
    // Flags.
    static constexpr std::uint8_t NoCollapse = 0x04;

    // The colour and the entry's flags.
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t flags = 0;
};

} // namespace quorin::platform
