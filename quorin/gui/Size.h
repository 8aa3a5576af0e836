#pragma once

namespace quorin::gui {

// A width and a height, as floats; a plain value with no object header.
struct Size {
    float width = 0.0f;
    float height = 0.0f;

    friend bool operator==(const Size&, const Size&) = default;
};

} // namespace quorin::gui
