#pragma once

#include "quorin/Export.h"
#include "quorin/graphics3d/Resource.h"

#include "quorin/graphics3d/GL.h"

#include <cstdint>

namespace quorin::graphics3d {

// An OpenGL texture object with its filter and wrap settings. Drawing binds it through
// TextureStack::bind of the current context.
class QUORIN_EXPORT Texture : public Resource {
    QUORIN_CLASS_PATH(Resource, "Texture")

public:
    // Takes the texture `name` of `target`: reads its level-0 format, sets nearest filtering and
    // repeat wrapping, and leaves the target unbound.
    Texture(GLuint name, GLenum target);
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    // Takes itself off the texture stack of the calling thread's current context. The OpenGL
    // object is the subclass's to delete.
    ~Texture() override;

    // The pixel-format code of the level-0 internal format: palette index, 24-bit RGB or 32-bit
    // RGBA, 0 for any other.
    std::int32_t getFormat() const noexcept { return format; }
    // The filters and wrap modes (nearest and repeat), the texture name and its target.
    GLenum getMinFilter() const noexcept { return minFilter; }
    GLenum getMagFilter() const noexcept { return magFilter; }
    GLenum getWrapS() const noexcept { return wrapS; }
    GLenum getWrapT() const noexcept { return wrapT; }
    GLenum getWrapR() const noexcept { return wrapR; }
    GLuint getTextureName() const noexcept { return textureName; }
    GLenum getTarget() const noexcept { return target; }

private:
    std::int32_t format = 0;
    GLenum minFilter = GL_NEAREST;
    GLenum magFilter = GL_NEAREST;
    GLenum wrapS = GL_REPEAT;
    GLenum wrapT = GL_REPEAT;
    GLenum wrapR = GL_REPEAT;
    GLuint textureName;
    GLenum target;
};

} // namespace quorin::graphics3d
