/*
 * Creates power-of-two 2D textures and fills them from images. create checks the format and size,
 * allocates level 0 without pixels and hands the name to the constructor, which reads the size
 * back; update later copies an image in. Both bind directly, so both reset the texture stack's
 * cached binding. OpenGL errors are cleared before the calls being checked, so a failure is blamed
 * on the right one.
 */
#include "quorin/graphics3d/Texture2D.h"

#include "quorin/graphics/PixelFormat.h"
#include "quorin/graphics3d/Context.h"
#include "quorin/graphics3d/TextureException.h"
#include "quorin/graphics3d/TypeException.h"

#include "quorin/graphics3d/GL.h"

namespace quorin::graphics3d {

namespace pixelformat = graphics::pixelformat;

namespace {

// The internal format a texture of a pixel format is made with; 0 when textures do not take it.
GLint internalFormatOf(std::int32_t format) {
    switch (format) {
    case pixelformat::Index8:
        return 1;
    case pixelformat::Alpha8:
        return GL_ALPHA8;
    case pixelformat::Rgb16:
    case pixelformat::Rgb16Alt:
        return GL_RGB5;
    case pixelformat::DuDv16:
        return GL_DU8DV8_ATI;
    case pixelformat::Rgb24:
    case pixelformat::Bgr24:
        return GL_RGB8;
    case pixelformat::Rgba32:
    case pixelformat::Bgra32:
        return GL_RGBA8;
    default:
        return 0;
    }
}

// How pixels of a format are read from memory; format 0 when textures do not take it.
struct Upload {
    GLenum format;
    GLenum type;
};

// Takes the same formats as internalFormatOf; a new format has to be added to both, or create
// would accept what update refuses.
Upload uploadOf(std::int32_t format) {
    switch (format) {
    case pixelformat::Index8:
        return {GL_COLOR_INDEX, GL_UNSIGNED_BYTE};
    case pixelformat::Alpha8:
        return {GL_ALPHA, GL_UNSIGNED_BYTE};
    // One 16-bit word per pixel, red in the high bits (see graphics/PixelFormat.h).
    case pixelformat::Rgb16:
    case pixelformat::Rgb16Alt:
        return {GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case pixelformat::DuDv16:
        return {GL_DUDV_ATI, GL_UNSIGNED_BYTE};
    case pixelformat::Rgb24:
        return {GL_RGB, GL_UNSIGNED_BYTE};
    case pixelformat::Bgr24:
        return {GL_BGR_EXT, GL_UNSIGNED_BYTE};
    case pixelformat::Rgba32:
        return {GL_RGBA, GL_UNSIGNED_BYTE};
    case pixelformat::Bgra32:
        return {GL_BGRA_EXT, GL_UNSIGNED_BYTE};
    default:
        return {0, 0};
    }
}

// Clears pending errors so the next check sees only the call it follows. A driver never holds
// more than a few; the bound keeps a broken one from holding us here.
void clearErrors() {
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// Deletes the name before throwing, so a failed create leaves no texture object behind.
[[noreturn]] void refuse(GLuint name) {
    glDeleteTextures(1, &name);
    throw TextureException("TextureException");
}

} // namespace

Texture2D::Texture2D(GLuint name) : Texture(name, GL_TEXTURE_2D) {
    // The base constructor left the target unbound, and the size queries read whatever is bound.
    glBindTexture(GL_TEXTURE_2D, name);
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &value);
    width = value;
    // Cleared so that a failed height query gives 0 and not the width.
    value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &value);
    height = value;
}

Texture2D::~Texture2D() {
    const GLuint name = getTextureName();
    glDeleteTextures(1, &name);
}

// Halves the value, rounding odd values up first, and doubles the result each time: 5 becomes 6,
// 3, 4, 2, 1 in three halvings, giving 8. The limit keeps the result within 32 signed bits.
std::int32_t Texture2D::powerOfTwo(std::int32_t value) noexcept {
    if (value > (1 << 30)) {
        return 0;
    }
    std::int32_t result = 1;
    while (value > 1) {
        if (value & 1) {
            ++value;
        }
        value /= 2;
        result *= 2;
    }
    return result;
}

Texture2D* Texture2D::create(std::int32_t format, std::int32_t width, std::int32_t height,
                             int levels) {
    const GLint internalFormat = internalFormatOf(format);
    if (internalFormat == 0) {
        throw TypeException("TypeException");
    }
    // A 100 by 60 image gets a 128 by 64 texture; zero or negative sides become 1.
    const std::int32_t textureWidth = powerOfTwo(width);
    const std::int32_t textureHeight = powerOfTwo(height);
    if (textureWidth == 0 || textureHeight == 0) {
        throw TextureException("TextureException");
    }
    Context* context = Context::currentOrNull();
    if (context == nullptr) {
        // The result is used without a null test, so lookup must return a context or throw.
        context = Context::lookup();
    }
    // Creation binds directly, so unit 0's cached binding will not hold afterwards.
    context->getTextureStack().reset();

    clearErrors();
    GLuint name = 0;
    glGenTextures(1, &name);
    if (glGetError() != GL_NO_ERROR) {
        throw TextureException("TextureException");
    }
    glBindTexture(GL_TEXTURE_2D, name);
    if (glGetError() != GL_NO_ERROR) {
        refuse(name);
    }
    // Set before level 0 is specified and not checked by itself: an error here is caught by the
    // check after glTexImage2D.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, levels == -2 ? 1 : 0);
    // The null pointer allocates storage only, leaving the texels undefined until update writes
    // them.
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, textureWidth, textureHeight, 0, GL_RGB,
                 GL_UNSIGNED_BYTE, nullptr);
    if (glGetError() != GL_NO_ERROR) {
        refuse(name);
    }
    return new Texture2D(name);
}

bool Texture2D::update(graphics::Image* image, int level) {
    if (image == nullptr) {
        return false;
    }
    const std::int32_t format = image->getFormat();
    const Upload upload = uploadOf(format);
    if (upload.format == 0) {
        throw TypeException("TypeException");
    }
    if (format == pixelformat::Index8) {
        // OpenGL's pixel maps turn palette indices into colours, and this method does not load
        // them. Zero shift and offset keep each index unchanged before the lookup.
        glPixelTransferi(GL_MAP_COLOR, 1);
        glPixelTransferi(GL_MAP_STENCIL, 0);
        glPixelTransferi(GL_INDEX_SHIFT, 0);
        glPixelTransferi(GL_INDEX_OFFSET, 0);
    } else {
        // Transfer state persists between uploads, so mapping left on by a palette image would
        // recolour this one.
        glPixelTransferi(GL_MAP_COLOR, 0);
        glPixelTransferi(GL_MAP_STENCIL, 0);
    }
    glPixelStorei(GL_UNPACK_SWAP_BYTES, 0);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    // With OpenGL's default alignment of 4, a 5-pixel Rgb24 row of 15 bytes would be read as 16,
    // skewing each following row.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    glBindTexture(GL_TEXTURE_2D, getTextureName());
    if (Context* context = Context::currentOrNull()) {
        context->getTextureStack().reset();
    }
    void* pixels = image->lockPixels();
    if (pixels == nullptr) {
        throw TextureException("TextureException");
    }
    clearErrors();
    // The image must fit inside the level; a larger one raises an OpenGL error and ends in
    // TextureException.
    glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, image->getWidth(), image->getHeight(),
                    upload.format, upload.type, pixels);
    // The outcome is saved first so the pixels are unlocked on success and failure alike, before
    // the throw.
    const bool uploaded = glGetError() == GL_NO_ERROR;
    image->unlockPixels();
    if (!uploaded) {
        throw TextureException("TextureException");
    }
    return true;
}

} // namespace quorin::graphics3d
