#pragma once

#include "quorin/Export.h"
#include "quorin/graphics/Palette.h"
#include "quorin/object/Object.h"

#include <cstdint>
#include <utility>

namespace quorin::graphics {

// A block of pixels in memory: a pixel-format code (graphics/PixelFormat.h), a size, the bytes per
// row that the format gives for the width, and an optional palette. The pixel memory is allocated
// on the first lock, all zero, and stays at one address until the image is destroyed.
class QUORIN_EXPORT Image : public object::Object {
    QUORIN_CLASS_PATH(object::Object, "Image")

public:
    // The palette of an indexed image.
    using Palette = graphics::Palette<unsigned char>;

    // An image of `format` (a PixelFormat code), `width` by `height` pixels; no memory yet.
    Image(std::int32_t format, std::int32_t width, std::int32_t height);
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image() override;

    // The pixel memory, height × pitch bytes; null when it cannot be had (no memory, or a size
    // that has no valid layout: negative, or too large to address).
    virtual void* lock();
    // Ends what lock() began; this image keeps its memory.
    virtual void unlock();
    // Copies the image's palette into `out`. False, and `out` untouched, when the image has no
    // palette.
    virtual bool getPalette(Palette* out) const;
    // Gives the image a palette on first use and copies all entries of `in` into it.
    virtual bool setPalette(const Palette* in);

    // lock(), marking the image locked when it answers memory.
    void* lockPixels();
    // unlock(), marking the image not locked; and whether it is locked.
    void unlockPixels();
    bool isLocked() const noexcept { return locked; }

    // The size in pixels, the bytes per row and the pixel format.
    std::pair<std::int32_t, std::int32_t> getSize() const noexcept { return {width, height}; }
    std::int32_t getWidth() const noexcept { return width; }
    std::int32_t getHeight() const noexcept { return height; }
    std::int32_t getPitch() const noexcept { return pitch; }
    std::int32_t getFormat() const noexcept { return format; }

private:
    Palette* palette = nullptr;
    std::int32_t width;
    std::int32_t height;
    std::int32_t pitch;
    std::int32_t format;
    unsigned char* pixels = nullptr;
    bool locked = false;
};

} // namespace quorin::graphics
