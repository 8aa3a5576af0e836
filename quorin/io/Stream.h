#pragma once

#include "quorin/Export.h"
#include "quorin/object/Object.h"

namespace quorin::io {

// The root of the byte streams. It adds nothing but its place in the class tree.
class QUORIN_EXPORT Stream : public object::Object {
    QUORIN_CLASS_PATH(Object, "Stream")
};

} // namespace quorin::io
