#pragma once

#include "quorin/Export.h"
#include "quorin/graphics3d/Resource.h"

namespace quorin::graphics3d {

// One OpenGL light, sent into a numbered light (GL_LIGHT0 + index) by LightStack::set, which
// has enabled that light already.
class QUORIN_EXPORT Light : public Resource {
    QUORIN_CLASS_PATH(Resource, "Light")

public:
    Light() = default;
    // Empties every light slot of the calling thread's current context that holds this light,
    // disabling the OpenGL light of each.
    ~Light() override;

    // Sends the light to OpenGL as light `index`.
    virtual void apply(int index) = 0;
};

} // namespace quorin::graphics3d
