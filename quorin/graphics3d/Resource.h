#pragma once

#include "quorin/Export.h"
#include "quorin/object/Object.h"
#include "quorin/types/String.h"

namespace quorin::graphics3d {

// A piece of rendering state that can be applied to the current OpenGL context: materials,
// lights, render modes and textures. The stacks of the context decide when it is applied; the
// resource decides what reaches OpenGL.
//
// Stacks hold resources without a reference. A resource set on a stack must stay alive while it
// is set, or be destroyed on the thread that draws, which takes it off that thread's stacks.
class QUORIN_EXPORT Resource : public object::Object {
    QUORIN_CLASS_PATH(object::Object, "Resource")

public:
    Resource() = default;

    // The resource's name; empty unless a subclass gives one.
    types::String getName() const override { return name; }

protected:
    // The resource's name.
    types::String name;
};

} // namespace quorin::graphics3d
