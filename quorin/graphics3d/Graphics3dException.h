#pragma once

#include "quorin/object/Exception.h"

namespace quorin::graphics3d {

// The root of the rendering errors: a context that cannot serve the framework (no OpenGL
// context current, an entry point the framework calls without a test is missing), and the
// texture errors below it.
// The exception macro names its parent without a namespace.
using object::Exception;

QUORIN_EXCEPTION(Graphics3dException, Exception);

} // namespace quorin::graphics3d
