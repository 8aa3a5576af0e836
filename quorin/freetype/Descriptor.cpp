/*
 * Joins family and style with one space; an empty family leaves that space in front.
 */
#include "quorin/freetype/Descriptor.h"

namespace quorin::freetype {

types::String Descriptor::getName() const {
    return types::String::concat(types::String::concat(family, " "), style);
}

} // namespace quorin::freetype
