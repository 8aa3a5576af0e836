/*
 * Answers the stored class path as both the name and the text.
 */
#include "quorin/object/Class.h"

namespace quorin::object {

Class::Class(const types::String& path) : path(path) {}

types::String Class::getName() const {
    return path;
}

types::String Class::toString() const {
    return path;
}

} // namespace quorin::object
