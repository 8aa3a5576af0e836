#pragma once

#include "quorin/Export.h"
#include "quorin/graphics3d/Mode.h"
#include "quorin/object/Object.h"

#include <cstdint>

namespace quorin::graphics3d {

// The render mode in force, and the stencil comparison of the last mode applied.
class QUORIN_EXPORT ModeStack : public object::Object {
    QUORIN_CLASS_PATH(object::Object, "ModeStack")

public:
    // When `newMode` is not the current mode: unapplies the outgoing mode, if any, then applies
    // the new one. Null is reset().
    void set(Mode* newMode) {
        if (newMode == mode) {
            return;
        }
        Mode* old = mode;
        mode = newMode;
        if (old != nullptr) {
            old->unapply();
        }
        if (newMode != nullptr) {
            newMode->apply();
        }
    }
    // Unapplies the current mode, if any, and forgets it.
    void reset() {
        if (mode != nullptr) {
            mode->unapply();
            mode = nullptr;
        }
    }
    // The mode applied last; null when none is.
    Mode* get() const noexcept { return mode; }
    // Forgets the current mode without a call, for one that is being destroyed.
    void forget(const Mode* gone) noexcept {
        if (mode == gone) {
            mode = nullptr;
        }
    }

    // The stencil comparison the last applied mode stated. Nothing reads them before a mode is
    // applied; they start at 0.
    std::int32_t getStencilFunction() const noexcept { return stencilFunction; }
    std::int32_t getStencilReference() const noexcept { return stencilReference; }
    std::int32_t getStencilMask() const noexcept { return stencilMask; }
    void setStencilFunction(std::int32_t value) noexcept { stencilFunction = value; }
    void setStencilReference(std::int32_t value) noexcept { stencilReference = value; }
    void setStencilMask(std::int32_t value) noexcept { stencilMask = value; }

private:
    Mode* mode = nullptr;
    std::int32_t stencilFunction = 0;
    std::int32_t stencilReference = 0;
    std::int32_t stencilMask = 0;
};

} // namespace quorin::graphics3d
