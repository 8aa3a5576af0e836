#pragma once

#include "quorin/Export.h"
#include "quorin/graphics3d/Resource.h"

namespace quorin::graphics3d {

// Surface properties. The base sends nothing; subclasses give the OpenGL material calls.
// Applied only through MaterialStack::set.
class QUORIN_EXPORT Material : public Resource {
    QUORIN_CLASS_PATH(Resource, "Material")

public:
    Material() = default;
    // Takes itself off the material stack of the calling thread's current context.
    ~Material() override;

    // Sends the material to OpenGL.
    virtual void apply();
    // Whether the material has an optional feature; the base has none.
    virtual bool supports(int feature) const;
};

} // namespace quorin::graphics3d
