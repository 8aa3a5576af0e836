#pragma once

#include "quorin/Export.h"
#include "quorin/object/Object.h"
#include "quorin/platform/NativeMessage.h"

#include <cstdint>

namespace quorin::graphics3d {

// The pixel size of the window a rendering context draws into, as the window system reports it.
class QUORIN_EXPORT FrameBuffer : public object::Object {
    QUORIN_CLASS_PATH(object::Object, "FrameBuffer")

public:
    // Takes the window (the drawable; it stands for the device context as well) and its size.
    explicit FrameBuffer(platform::NativeWindow* window);

    // The size in pixels and the window drawn to.
    std::int32_t width() const noexcept { return widthPixels; }
    std::int32_t height() const noexcept { return heightPixels; }
    platform::NativeWindow* getWindow() const noexcept { return window; }

    // Resizes the window without moving it, then keeps the size the window really took, which
    // the window system may have clamped.
    void setSize(std::int32_t width, std::int32_t height);
    // Reads the window's size again.
    void refresh();

private:
    std::int32_t widthPixels = 0;
    std::int32_t heightPixels = 0;
    platform::NativeWindow* window;
};

} // namespace quorin::graphics3d
