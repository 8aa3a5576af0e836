#include "quorin/graphics/Image.h"

#include "quorin/graphics/PixelFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace quorin::graphics {

Image::Image(std::int32_t format, std::int32_t width, std::int32_t height)
    : width(width), height(height), pitch(pixelformat::pitch(format, width)), format(format) {}

Image::~Image() {
    std::free(pixels);
    if (palette != nullptr) {
        palette->release();
    }
}

void* Image::lock() {
    if (pixels != nullptr) {
        return pixels;
    }
    // A negative size, or a width whose row does not fit a 32-bit stride (pitch 0 then), has no
    // layout to allocate.
    if (width < 0 || height < 0 || (pitch == 0 && width != 0 && pixelformat::isKnown(format))) {
        return nullptr;
    }
    const std::uint64_t bytes =
        static_cast<std::uint64_t>(height) * static_cast<std::uint32_t>(pitch);
    if (bytes > PTRDIFF_MAX) {
        return nullptr;
    }
    // An empty image still gets an address of its own, so a caller can tell it from a failure.
    // Zeroed by the allocator: memory fresh from the system is zero already, so a large image
    // costs nothing until its pages are written.
    pixels = static_cast<unsigned char*>(
        std::calloc(bytes == 0 ? 1 : static_cast<std::size_t>(bytes), 1));
    return pixels;
}

void Image::unlock() {}

bool Image::getPalette(Palette* out) const {
    if (palette == nullptr || out == nullptr) {
        return false;
    }
    out->copyFrom(*palette);
    return true;
}

bool Image::setPalette(const Palette* in) {
    if (in == nullptr) {
        return false;
    }
    if (palette == nullptr) {
        palette = new (std::nothrow) Palette();
        if (palette == nullptr) {
            return false;
        }
    }
    palette->copyFrom(*in);
    return true;
}

void* Image::lockPixels() {
    void* memory = lock();
    if (memory != nullptr) {
        locked = true;
    }
    return memory;
}

void Image::unlockPixels() {
    unlock();
    locked = false;
}

} // namespace quorin::graphics
