#include "quorin/graphics3d/FrameBuffer.h"

#include "quorin/platform/Display.h"
#include "quorin/platform/WindowRect.h"

namespace quorin::graphics3d {

FrameBuffer::FrameBuffer(platform::NativeWindow* window) : window(window) {
    refresh();
}

void FrameBuffer::setSize(std::int32_t width, std::int32_t height) {
    platform::display().setGeometry(window, 0, 0, width, height, false, true);
    refresh();
}

void FrameBuffer::refresh() {
    platform::WindowRect rect;
    // What OpenGL draws into is the client area (all of a child window).
    if (window != nullptr && platform::display().getClientRect(window, rect)) {
        widthPixels = rect.width();
        heightPixels = rect.height();
    }
}

} // namespace quorin::graphics3d
