#pragma once

#include "quorin/object/Object.h"

#include <cstdint>

namespace quorin::graphics {

// A colour table of 256 entries of four components each, all zero when made. The meaning and
// order of the components are the user's: the framework only copies entries.
template <typename Component>
class Palette : public object::Object {
    QUORIN_CLASS_PATH(object::Object, "Palette")

public:
    // The entry count and the components of each entry.
    static constexpr int Size = 256;
    static constexpr int Components = 4;

    Palette() noexcept = default;

    // Entry `index` (0 to 255) as four components.
    Component* getEntry(int index) noexcept { return entries[index]; }
    const Component* getEntry(int index) const noexcept { return entries[index]; }
    void setEntry(int index, Component a, Component b, Component c, Component d) noexcept {
        entries[index][0] = a;
        entries[index][1] = b;
        entries[index][2] = c;
        entries[index][3] = d;
    }

    // Copies every entry of `other`.
    void copyFrom(const Palette& other) noexcept {
        for (int i = 0; i < Size; ++i) {
            for (int c = 0; c < Components; ++c) {
                entries[i][c] = other.entries[i][c];
            }
        }
    }

    // True when every entry is equal.
    bool operator==(const Palette& other) const noexcept {
        for (int i = 0; i < Size; ++i) {
            for (int c = 0; c < Components; ++c) {
                if (entries[i][c] != other.entries[i][c]) {
                    return false;
                }
            }
        }
        return true;
    }

private:
    Component entries[Size][Components] = {};
};

} // namespace quorin::graphics
