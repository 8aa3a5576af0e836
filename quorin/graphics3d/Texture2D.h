#pragma once

#include "quorin/Export.h"
#include "quorin/graphics/Image.h"
#include "quorin/graphics3d/Texture.h"
#include "quorin/object/Ref.h"

#include <cstdint>

namespace quorin::graphics3d {

// A 2D texture with power-of-two sides, made for images of a pixel format and filled from them.
// An image that is not a power-of-two size fills the top-left corner; the texels beyond it are
// undefined until written. Use and destroy it on the thread whose OpenGL context holds it.
class QUORIN_EXPORT Texture2D : public Texture {
    QUORIN_CLASS_PATH(Texture, "Texture2D")

public:
    // Takes the 2D texture `name`, reads its level-0 size and leaves it bound.
    explicit Texture2D(GLuint name);
    // Deletes the OpenGL texture.
    ~Texture2D() override;

    // A texture for images of `format` and size, each side raised to a power of two, with
    // automatic mipmaps only when `levels` is -2. The caller owns the result. Throws
    // TypeException for a format textures do not take (before touching OpenGL) and
    // TextureException when OpenGL refuses the texture; Graphics3dException when the thread
    // has no usable OpenGL context.
    static Texture2D* create(std::int32_t format, std::int32_t width, std::int32_t height,
                             int levels);
    // The same, in a handle that releases (and so deletes) the texture when it goes.
    static object::Ref<Texture2D> createRef(std::int32_t format, std::int32_t width,
                                            std::int32_t height, int levels) {
        return object::Ref<Texture2D>::adopt(create(format, width, height, levels));
    }

    // Uploads the whole image into the top-left corner of `level`, reading rows tightly packed.
    // False for a null image. Throws TypeException for a format textures do not take and
    // TextureException when the image has no pixel memory or OpenGL refuses the upload.
    bool update(graphics::Image* image, int level);

    // The allocated size, powers of two.
    std::int32_t getWidth() const noexcept { return width; }
    std::int32_t getHeight() const noexcept { return height; }

    // The smallest power of two at least `value`; 1 for 1 and less. Sides above 2^30 have none
    // and give 0.
    static std::int32_t powerOfTwo(std::int32_t value) noexcept;

private:
    std::int32_t width = 0;
    std::int32_t height = 0;
};

} // namespace quorin::graphics3d
