/*
 * Checks Texture2D against a live OpenGL context: the size, internal format and default parameters
 * a new texture gets, how images of different pixel formats are uploaded, and which failures
 * become which exceptions. A typical case creates a texture, writes pixels through Image::lock(),
 * passes the image to update() and then asks OpenGL itself what arrived. The query helpers take no
 * texture argument; they read whatever is bound to GL_TEXTURE_2D, so most cases lean on create()
 * leaving its texture bound. Pixel store and pixel map settings belong to the context rather than
 * to a texture, which is why some cases set them to awkward values before an upload. Textures are
 * given back by hand with release().
 */
#include "GLWindow.h"

#include "quorin/graphics/Image.h"
#include "quorin/graphics/PixelFormat.h"
#include "quorin/graphics3d/Context.h"
#include "quorin/graphics3d/Graphics3dException.h"
#include "quorin/graphics3d/Texture2D.h"
#include "quorin/graphics3d/TextureException.h"
#include "quorin/graphics3d/TypeException.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using namespace quorin::graphics3d;
using quorin::graphics::Image;
using quorin::tests::glInteger;
using quorin::tests::GLTest;
namespace pixelformat = quorin::graphics::pixelformat;

// The answer comes from the driver, not from the wrapper's own getters, so the two can be
// compared. A query that OpenGL rejects leaves value alone and yields 0.
GLint levelParameter(GLenum name) {
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, name, &value);
    return value;
}

GLint textureParameter(GLenum name) {
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

// Level 0 of the bound texture, read back tightly packed.
std::vector<unsigned char> readBack(GLenum format, GLenum type, int width, int height,
                                    int bytesPerPixel) {
    // glGetTexImage takes no buffer length and writes the whole level, so width and height must be
    // the texture's sides, not the image's. A 37 x 5 alpha image lives in a 64 x 8 texture and
    // needs 512 bytes.
    std::vector<unsigned char> texels(static_cast<std::size_t>(width * height * bytesPerPixel));
    // At the default alignment of 4, two 6-byte rows would be placed 8 bytes apart and run past a
    // 12-byte vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, type, texels.data());
    return texels;
}

// Fills an image row by row with a pattern that differs in every byte of a row and between rows.
void fill(Image& image) {
    auto* pixels = static_cast<unsigned char*>(image.lock());
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_NE(pixels, nullptr);
    for (int y = 0; y < image.getHeight(); ++y) {
        for (int x = 0; x < image.getPitch(); ++x) {
            // The sum wraps modulo 256. As 7 is odd, values in a row repeat only after 256 bytes,
            // and the next row starts 13 higher: row 0 begins 1, 8, 15 and row 1 begins 14, 21,
            // 28. A row read from the wrong offset therefore shows up in the comparison.
            pixels[y * image.getPitch() + x] = static_cast<unsigned char>(x * 7 + y * 13 + 1);
        }
    }
    image.unlock();
}

// Adds nothing to GLTest; it gives these cases their suite name and access to the fixture's gl and
// context().
class TextureTest : public GLTest {};

TEST_F(TextureTest, AlphaAtlasGetsAPowerOfTwoTextureAndUploadsExactly) {
    struct Case {
        int width, height;
        int textureWidth, textureHeight;
    };
    // 100 × 30 is a font atlas; a width of 37 makes rows that are not 4-byte aligned.
    const Case cases[] = {{100, 30, 128, 32}, {37, 5, 64, 8}, {64, 64, 64, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Image image(pixelformat::Alpha8, c.width, c.height);
        // Rows of the image carry no padding, which is what makes an unpack alignment of 1
        // necessary.
        EXPECT_EQ(image.getPitch(), c.width);
        fill(image);

        Texture2D* texture = Texture2D::create(pixelformat::Alpha8, c.width, c.height, 1);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getWidth(), c.textureWidth);
        EXPECT_EQ(texture->getHeight(), c.textureHeight);
        EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), static_cast<GLint>(texture->getTextureName()))
            << "a new texture stays bound";
        EXPECT_EQ(levelParameter(GL_TEXTURE_WIDTH), c.textureWidth);
        EXPECT_EQ(levelParameter(GL_TEXTURE_HEIGHT), c.textureHeight);
        EXPECT_EQ(levelParameter(GL_TEXTURE_INTERNAL_FORMAT), GL_ALPHA8);
        // The read-back table knows only palette index, RGB8 and RGBA8.
        EXPECT_EQ(texture->getFormat(), 0);

        // With 4 still in force, the 37-byte rows would be read as if they were 40 bytes apart, so
        // the second row would start 3 bytes late.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4); // what update must not rely on
        ASSERT_TRUE(texture->update(&image, 0));
        // The alignment of 1 stays set after update; the earlier value is not restored.
        EXPECT_EQ(glInteger(GL_UNPACK_ALIGNMENT), 1);
        EXPECT_FALSE(image.isLocked());

        const std::vector<unsigned char> texels =
            readBack(GL_ALPHA, GL_UNSIGNED_BYTE, c.textureWidth, c.textureHeight, 1);
        const auto* pixels = static_cast<const unsigned char*>(image.lock());
        int wrong = 0;
        // Only the image's own area is compared, not the texels to its right or below it. The
        // strides differ: for 37 x 5, row 2 starts at byte 128 of the texture but at byte 74 of
        // the image.
        for (int y = 0; y < c.height; ++y) {
            wrong +=
                std::memcmp(&texels[static_cast<std::size_t>(y * c.textureWidth)],
                            &pixels[y * image.getPitch()], static_cast<std::size_t>(c.width)) != 0;
        }
        EXPECT_EQ(wrong, 0) << "rows that differ from the image";
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        texture->release();
    }
}

TEST_F(TextureTest, SidesAreRaisedToPowersOfTwo) {
    struct Case {
        int value, power;
    };
    // Values below 1 give 1, and exact powers stay as they are. 1 << 30 is the largest power of
    // two a 32-bit int holds, so anything above it has no answer and gives 0.
    const Case cases[] = {{-5, 1},
                          {0, 1},
                          {1, 1},
                          {2, 2},
                          {3, 4},
                          {5, 8},
                          {128, 128},
                          {129, 256},
                          {1 << 30, 1 << 30},
                          {(1 << 30) + 1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(Texture2D::powerOfTwo(c.value), c.power) << c.value;
    }
    // A side of 0 is not refused: it is raised to 1 like any other side.
    Texture2D* texture = Texture2D::create(pixelformat::Rgba32, 0, 0, 1);
    EXPECT_EQ(texture->getWidth(), 1);
    EXPECT_EQ(texture->getHeight(), 1);
    texture->release();
    // Each side is raised on its own, so the texture need not be square.
    texture = Texture2D::create(pixelformat::Rgba32, 1, 3, 1);
    EXPECT_EQ(texture->getWidth(), 1);
    EXPECT_EQ(texture->getHeight(), 4);
    texture->release();
}

TEST_F(TextureTest, NewTexturesFilterNearestAndRepeat) {
    for (int levels : {1, -2}) {
        Texture2D* texture = Texture2D::create(pixelformat::Rgb24, 16, 16, levels);
        glBindTexture(GL_TEXTURE_2D, texture->getTextureName());
        EXPECT_EQ(textureParameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
        EXPECT_EQ(textureParameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
        EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
        EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_T), GL_REPEAT);
        EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_R), GL_REPEAT);
        // Only -2 asks for generated mipmaps.
        EXPECT_EQ(textureParameter(GL_GENERATE_MIPMAP_SGIS), levels == -2 ? 1 : 0);
        // The wrapper's getters must agree with what the driver reported above.
        EXPECT_EQ(texture->getMinFilter(), static_cast<GLenum>(GL_NEAREST));
        EXPECT_EQ(texture->getWrapR(), static_cast<GLenum>(GL_REPEAT));
        EXPECT_EQ(texture->getTarget(), static_cast<GLenum>(GL_TEXTURE_2D));
        EXPECT_STREQ(texture->getClassPath().getText(), "Object:Resource:Texture:Texture2D");
        texture->release();
    }
}

TEST_F(TextureTest, InternalFormatsReadBackAsFormatCodes) {
    struct Case {
        std::int32_t format;
        GLint internalFormat;
        std::int32_t readBack;
    };
    // getFormat() goes by the internal format, which does not record the channel order of the
    // source. Bgr24 is stored as GL_RGB8 and so comes back as Rgb24; formats outside the read-back
    // table give 0.
    const Case cases[] = {
        {pixelformat::Rgb24, GL_RGB8, pixelformat::Rgb24},
        {pixelformat::Bgr24, GL_RGB8, pixelformat::Rgb24},
        {pixelformat::Rgba32, GL_RGBA8, pixelformat::Rgba32},
        {pixelformat::Bgra32, GL_RGBA8, pixelformat::Rgba32},
        {pixelformat::Rgb16, GL_RGB5, 0},
        {pixelformat::Alpha8, GL_ALPHA8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.format);
        Texture2D* texture = Texture2D::create(c.format, 4, 4, 1);
        EXPECT_EQ(levelParameter(GL_TEXTURE_INTERNAL_FORMAT), c.internalFormat);
        EXPECT_EQ(texture->getFormat(), c.readBack);
        texture->release();
    }
}

TEST_F(TextureTest, ColourLayoutsUploadAsTheirCodesSay) {
    // Two pixels each: red then green, in the byte order or packing of the code.
    const std::uint16_t rgb16[2] = {0xF800, 0x07E0};
    const unsigned char rgb24[6] = {255, 0, 0, 0, 255, 0};
    const unsigned char bgr24[6] = {0, 0, 255, 0, 255, 0};
    // The second pixel's alpha of 128 plays no part in the result, because the read-back asks for
    // GL_RGB only.
    const unsigned char rgba32[8] = {255, 0, 0, 255, 0, 255, 0, 128};
    const unsigned char bgra32[8] = {0, 0, 255, 255, 0, 255, 0, 128};
    struct Case {
        std::int32_t format;
        const void* pixels;
        int bytes;
    };
    const Case cases[] = {
        {pixelformat::Rgb16, rgb16, 4},   {pixelformat::Rgb16Alt, rgb16, 4},
        {pixelformat::Rgb24, rgb24, 6},   {pixelformat::Bgr24, bgr24, 6},
        {pixelformat::Rgba32, rgba32, 8}, {pixelformat::Bgra32, bgra32, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.format);
        Image image(c.format, 2, 1);
        // Checked before the copy, since the copy writes exactly this many bytes. It also shows
        // that a 6-byte row is not padded to 8.
        ASSERT_EQ(image.getPitch(), c.bytes);
        std::memcpy(image.lock(), c.pixels, static_cast<std::size_t>(c.bytes));
        Texture2D* texture = Texture2D::create(c.format, 2, 1, 1);
        ASSERT_TRUE(texture->update(&image, 0));
        const std::vector<unsigned char> texels = readBack(GL_RGB, GL_UNSIGNED_BYTE, 2, 1, 3);
        // One expected value serves all the layouts, as each describes the same two pixels.
        // Swapped red and blue would give 0, 0, 255 for the first pixel.
        EXPECT_EQ(texels, (std::vector<unsigned char>{255, 0, 0, 0, 255, 0}));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        texture->release();
    }
}

TEST_F(TextureTest, PaletteIndicesGoThroughThePixelMaps) {
    // The maps are the caller's: index 1 becomes full red, index 0 black.
    const GLfloat red[2] = {0.0f, 1.0f};
    const GLfloat zero[2] = {0.0f, 0.0f};
    const GLfloat one[2] = {1.0f, 1.0f};
    // The index maps must have a power-of-two length; two entries cover the two indices used here.
    glPixelMapfv(GL_PIXEL_MAP_I_TO_R, 2, red);
    glPixelMapfv(GL_PIXEL_MAP_I_TO_G, 2, zero);
    glPixelMapfv(GL_PIXEL_MAP_I_TO_B, 2, zero);
    glPixelMapfv(GL_PIXEL_MAP_I_TO_A, 2, one);
    // Left in force, this shift would turn index 1 into 8, which OpenGL masks to entry 0 of a
    // two-entry map, and the red texels would read back as 0.
    glPixelTransferi(GL_INDEX_SHIFT, 3); // update states its own shift and offset

    Image image(pixelformat::Index8, 3, 1);
    const unsigned char indices[3] = {1, 0, 1};
    std::memcpy(image.lock(), indices, 3);
    Texture2D* texture = Texture2D::create(pixelformat::Index8, 3, 1, 1);
    // OpenGL accepts a bare component count as internal format. 1 means a single luminance
    // channel, filled from red, so the read-back below asks for GL_RED.
    EXPECT_EQ(levelParameter(GL_TEXTURE_INTERNAL_FORMAT), 1);
    EXPECT_EQ(texture->getFormat(), pixelformat::Index8);
    ASSERT_TRUE(texture->update(&image, 0));
    // The width of 3 was raised to 4; the fourth texel lies outside the image and is not checked.
    const std::vector<unsigned char> texels = readBack(GL_RED, GL_UNSIGNED_BYTE, 4, 1, 1);
    EXPECT_EQ(texels[0], 255);
    EXPECT_EQ(texels[1], 0);
    EXPECT_EQ(texels[2], 255);

    // Any other format switches the colour maps off again.
    Image alpha(pixelformat::Alpha8, 1, 1);
    *static_cast<unsigned char*>(alpha.lock()) = 0x80;
    Texture2D* plain = Texture2D::create(pixelformat::Alpha8, 1, 1, 1);
    ASSERT_TRUE(plain->update(&alpha, 0));
    EXPECT_EQ(glInteger(GL_MAP_COLOR), GL_FALSE);
    // If colour mapping were still on, the default alpha map, a single entry of 0, would turn 0x80
    // into 0.
    EXPECT_EQ(readBack(GL_ALPHA, GL_UNSIGNED_BYTE, 1, 1, 1)[0], 0x80);
    plain->release();
    texture->release();
}

TEST_F(TextureTest, ImageOnlyCodesAreRefusedBeforeOpenGLIsTouched) {
    // This texture is the witness: a refused create() that had already bound something would
    // change the binding.
    Texture2D* bound = Texture2D::create(pixelformat::Alpha8, 4, 4, 1);
    const GLint before = glInteger(GL_TEXTURE_BINDING_2D);
    ASSERT_EQ(before, static_cast<GLint>(bound->getTextureName()));
    for (std::int32_t format : {pixelformat::code(0, 16, 14), pixelformat::code(48, 128, 25), 0}) {
        SCOPED_TRACE(testing::Message() << std::hex << format);
        try {
            Texture2D::create(format, 4, 4, 1);
            FAIL() << "accepted";
        } catch (const TypeException& error) {
            EXPECT_STREQ(error.getMessage().getText(), "TypeException");
            EXPECT_STREQ(error.getName().getText(), "TypeException");
            EXPECT_STREQ(error.getClassPath().getText(),
                         "Object:Exception:Graphics3dException:TypeException");
        }
        EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), before);

        Image image(format, 4, 4);
        // The image's format is what gets refused here, as the texture itself is a valid Alpha8
        // one.
        EXPECT_THROW(bound->update(&image, 0), TypeException);
        EXPECT_FALSE(image.isLocked());
        EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), before);
    }
    bound->release();

    // The format is checked before the thread's context is even looked for.
    bool typeRefused = false;
    // OpenGL contexts are current per thread, so this new thread has none. The TypeException
    // handler must come first because that class derives from Graphics3dException; the second
    // handler keeps the other failure from leaving the thread, which would end the process.
    std::thread bare([&] {
        try {
            Texture2D::create(pixelformat::code(0, 16, 14), 4, 4, 1);
        } catch (const TypeException&) {
            typeRefused = true;
        } catch (const Graphics3dException&) {
        }
    });
    // The flag is written by the other thread, so it may be read only after the join.
    bare.join();
    EXPECT_TRUE(typeRefused);
}

TEST_F(TextureTest, OpenGLRefusalsBecomeTextureExceptions) {
    const GLint tooWide = glInteger(GL_MAX_TEXTURE_SIZE) * 2;
    try {
        Texture2D::create(pixelformat::Alpha8, tooWide, 1, 1);
        FAIL() << "a texture wider than the driver allows was accepted";
    } catch (const TextureException& error) {
        EXPECT_STREQ(error.getMessage().getText(), "TextureException");
        EXPECT_STREQ(error.getClassPath().getText(),
                     "Object:Exception:Graphics3dException:TextureException");
    }
    // The refused texture was bound, then deleted: the binding fell back to no texture.
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), 0);
    // The error behind the refusal has been consumed, so it cannot be mistaken for one from a
    // later call.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // An image larger than the texture cannot be uploaded, and the caller hears of it.
    Texture2D* texture = Texture2D::create(pixelformat::Alpha8, 4, 4, 1);
    Image wide(pixelformat::Alpha8, 8, 4);
    fill(wide);
    // The image is 8 texels wide and the texture 4. The image must come back unlocked even though
    // the upload throws.
    EXPECT_THROW(texture->update(&wide, 0), TextureException);
    EXPECT_FALSE(wide.isLocked());
    // A null image is reported by the return value, not by an exception.
    EXPECT_FALSE(texture->update(nullptr, 0));
    texture->release();
}

// An image whose memory cannot be had.
class NoMemoryImage : public Image {
public:
    NoMemoryImage() : Image(pixelformat::Alpha8, 4, 4) {}
    // update() gets its pixels through this virtual call, so overriding it is enough to play out
    // the failure.
    void* lock() override { return nullptr; }
};

TEST_F(TextureTest, AnImageWithoutMemoryIsNotUploaded) {
    Texture2D* texture = Texture2D::create(pixelformat::Alpha8, 4, 4, 1);
    NoMemoryImage image;
    EXPECT_THROW(texture->update(&image, 0), TextureException);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    texture->release();
}

TEST_F(TextureTest, DestroyingATextureDeletesItAndLeavesTheStack) {
    Texture2D* texture = Texture2D::create(pixelformat::Rgba32, 4, 4, 1);
    // Kept aside because the texture object is gone after release(), while its name is still
    // needed for glIsTexture.
    const GLuint name = texture->getTextureName();
    context().getTextureStack().bind(texture);
    ASSERT_EQ(context().getTextureStack().get(0), texture);
    // The stack's entry does not keep the texture alive: this one release destroys it. The entry
    // must be cleared as well, or slot 0 would point to a destroyed object.
    texture->release();
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
    EXPECT_EQ(context().getTextureStack().get(0), nullptr);
}

TEST_F(TextureTest, CreatingWithoutARecordLooksTheContextUp) {
    // currentOrNull() only reports a record and does not make one, so this check leaves the lookup
    // to create().
    ASSERT_EQ(Context::currentOrNull(), nullptr) << "the fixture looks nothing up";
    Texture2D* texture = Texture2D::create(pixelformat::Alpha8, 4, 4, 1);
    ASSERT_NE(Context::currentOrNull(), nullptr);
    // The record found must stand for the rendering context the fixture made current, not for
    // another one.
    EXPECT_EQ(Context::currentOrNull()->getRenderingContext(), gl->context);
    texture->release();
}

} // namespace
