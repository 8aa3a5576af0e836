/*
 * The default name, text and getClass() all go through the virtual getClassPath(), so they show a
 * derived class's path.
 */
#include "quorin/object/Object.h"

#include "quorin/object/Class.h"

namespace quorin::object {

Object::~Object() = default;

types::String Object::getName() const {
    return getClassPath();
}

types::String Object::toString() const {
    return getClassPath();
}

bool Object::isValid() const {
    return true;
}

types::String Object::getClassPath() const {
    return classPath();
}

types::String Object::classPath() {
    return types::String("Object");
}

void Object::release() noexcept {
    // A count of 1 is the caller's own reference; from 2 it drops to 1.
    if (count == 1) {
        delete this;
    } else {
        --count;
    }
}

Class Object::getClass() const {
    return Class(getClassPath());
}

} // namespace quorin::object
