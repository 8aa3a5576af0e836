#include "quorin/graphics/Transform.h"

namespace quorin::graphics {

// The framework uses transforms of floats only; instantiate them once here.
template class Transform<float>;

} // namespace quorin::graphics
