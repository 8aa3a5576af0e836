#pragma once

#include "quorin/object/Object.h"

namespace quorin::intersection {

// Where the report of the intersecting pairs goes: the program binds it to the text label of
// its interface.
class Label : public object::Object {
    QUORIN_CLASS_PATH(Object, "Label")

public:
    virtual void setText(const char* text) = 0;
};

} // namespace quorin::intersection
