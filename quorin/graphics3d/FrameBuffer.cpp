/*
 * Tracks the pixel size of a native window, which it resizes and measures through the platform
 * display. The stored size comes from what the window reports, not from what was requested.
 */
#include "quorin/graphics3d/FrameBuffer.h"

#include "quorin/platform/Display.h"
#include "quorin/platform/WindowRect.h"
#include "quorin/platform/WindowStyle.h"

namespace quorin::graphics3d {

FrameBuffer::FrameBuffer(platform::NativeWindow* window) : window(window) {
    refresh();
}

void FrameBuffer::setSize(std::int32_t width, std::int32_t height) {
    platform::display().setWindowPosition(window, 0, 0, width, height,
                                          platform::style::NoSendChanging |
                                              platform::style::NoCopyBits |
                                              platform::style::NoZOrder | platform::style::NoMove);
    refresh();
}

// With a null window or a failed query, the previous width and height stay in place.
void FrameBuffer::refresh() {
    platform::WindowRect rect;
    if (window != nullptr && platform::display().getWindowRect(window, rect)) {
        widthPixels = rect.width();
        heightPixels = rect.height();
    }
}

} // namespace quorin::graphics3d
