/*
 * Wraps an existing OpenGL texture: the constructor sets up its sampling and leaves its pixels
 * alone, and the destructor only takes it off the current context's texture stack, so the OpenGL
 * name outlives it unless a subclass deletes it.
 */
#include "quorin/graphics3d/Texture.h"

#include "quorin/graphics/PixelFormat.h"
#include "quorin/graphics3d/Context.h"

#include "quorin/graphics3d/GL.h"

namespace quorin::graphics3d {

namespace {

// Matches exact formats only: GL_RGBA8 gives Rgba32, while GL_RGBA4 falls to the default and gives
// 0.
std::int32_t formatOfInternal(GLint internalFormat) {
    switch (internalFormat) {
    case 1:
        return graphics::pixelformat::Index8;
    case GL_RGB8:
        return graphics::pixelformat::Rgb24;
    case GL_RGBA8:
        return graphics::pixelformat::Rgba32;
    default:
        return 0;
    }
}

} // namespace

Texture::Texture(GLuint name, GLenum target) : textureName(name), target(target) {
    glBindTexture(target, name);
    // Stays 0 if the query fails, so the format becomes 0 too.
    GLint internalFormat = 0;
    glGetTexLevelParameteriv(target, 0, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
    format = formatOfInternal(internalFormat);
    // Filters and wrap modes belong to the bound texture object, so they outlast the unbinding
    // below.
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(target, GL_TEXTURE_WRAP_R, GL_REPEAT);
    glBindTexture(target, 0);
    // The binding changed behind the texture stack's back.
    if (Context* context = Context::currentOrNull()) {
        context->getTextureStack().reset();
    }
}

Texture::~Texture() {
    // A context without the fixed-function pipeline never bound a texture through its stack.
    if (Context* context = Context::currentOrNull();
        context != nullptr && context->hasFixedFunction()) {
        context->getTextureStack().remove(this);
    }
}

} // namespace quorin::graphics3d
