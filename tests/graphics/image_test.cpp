#include "quorin/graphics/Image.h"
#include "quorin/graphics/Palette.h"
#include "quorin/graphics/PixelFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

using quorin::graphics::Image;
namespace pixelformat = quorin::graphics::pixelformat;
using pixelformat::code;

TEST(PixelFormatTest, CodePacksClassBitsAndNumber) {
    EXPECT_EQ(code(0, 8, 13), 0x0008000D);
    EXPECT_EQ(code(48, 128, 27), 0x3080001B);
    EXPECT_EQ(pixelformat::classOf(code(48, 128, 27)), 48);
    EXPECT_EQ(pixelformat::bitsOf(code(48, 128, 27)), 128);
    EXPECT_EQ(pixelformat::numberOf(code(48, 128, 27)), 27);
    EXPECT_EQ(pixelformat::Alpha8, code(0, 8, 13));
    EXPECT_EQ(pixelformat::Bgra32, code(0, 32, 8));
}

struct StrideCase {
    std::int32_t format;
    std::int32_t bytesPerPixel;
};

// Every code an image knows, with the bytes per pixel of its row stride; the codes whose bit
// count is not the pixel size are the ones worth a second look.
const StrideCase strideCases[] = {
    {code(0, 8, 6), 1},
    {code(0, 8, 13), 1},
    {code(0, 16, 2), 2},
    {code(0, 16, 3), 2},
    {code(0, 16, 17), 2},
    {code(0, 24, 4), 3},
    {code(0, 24, 7), 3},
    {code(0, 32, 1), 4},
    {code(0, 32, 8), 4},
    {code(0, 16, 14), 2},
    {code(0, 16, 15), 2},
    {code(0, 16, 9), 6},
    {code(0, 16, 11), 6},
    {code(0, 32, 16), 4},
    {code(0, 32, 18), 4},
    {code(0, 36, 5), 5},
    {code(0, 64, 10), 8},
    {code(0, 64, 12), 8},
    {code(16, 16, 23), 2},
    {code(16, 32, 24), 4},
    {code(16, 48, 20), 6},
    {code(16, 48, 22), 6},
    {code(16, 64, 19), 8},
    {code(16, 64, 21), 8},
    {code(48, 96, 26), 12},
    {code(48, 96, 28), 12},
    {code(48, 128, 25), 16},
    {code(48, 128, 27), 16},
    // Unknown codes have no stride: 0 itself, a known number under another class or bit count,
    // and an unused number.
    {0, 0},
    {code(1, 8, 13), 0},
    {code(0, 16, 13), 0},
    {code(0, 8, 7), 0},
    {code(16, 16, 2), 0},
};

TEST(PixelFormatTest, EveryCodeHasItsRowStride) {
    for (const StrideCase& c : strideCases) {
        SCOPED_TRACE(testing::Message() << std::hex << "format 0x" << c.format);
        EXPECT_EQ(pixelformat::pitch(c.format, 37), 37 * c.bytesPerPixel);
        EXPECT_EQ(pixelformat::pitch(c.format, 0), 0);
        EXPECT_EQ(pixelformat::isKnown(c.format), c.bytesPerPixel != 0);

        Image image(c.format, 37, 3);
        EXPECT_EQ(image.getPitch(), 37 * c.bytesPerPixel);
        EXPECT_EQ(image.getFormat(), c.format);
    }
}

TEST(PixelFormatTest, RowsThatCannotBeAddressedHaveNoStride) {
    EXPECT_EQ(pixelformat::pitch(pixelformat::Alpha8, -1), 0);
    EXPECT_EQ(pixelformat::pitch(code(48, 128, 25), std::numeric_limits<std::int32_t>::max()), 0);
    EXPECT_EQ(pixelformat::pitch(code(48, 128, 25), (1 << 27) - 1), ((1 << 27) - 1) * 16);
    EXPECT_EQ(pixelformat::pitch(code(48, 128, 25), 1 << 27), 0);
}

TEST(ImageTest, LockAllocatesOnceAndKeepsTheAddress) {
    Image image(pixelformat::Rgb24, 37, 5);
    EXPECT_EQ(image.getSize(), std::make_pair(37, 5));
    EXPECT_EQ(image.getHeight(), 5);
    EXPECT_FALSE(image.isLocked());

    auto* pixels = static_cast<unsigned char*>(image.lockPixels());
    ASSERT_NE(pixels, nullptr);
    EXPECT_TRUE(image.isLocked());
    // A new image is all zero (the address sanitizer fills fresh heap memory with 0xbe).
    const std::size_t bytes = static_cast<std::size_t>(5 * image.getPitch());
    EXPECT_EQ(std::count(pixels, pixels + bytes, 0), static_cast<long>(bytes));
    // The whole height × pitch block is ours (the address sanitizer checks the bounds).
    std::memset(pixels, 0x5A, static_cast<std::size_t>(5 * image.getPitch()));
    image.unlockPixels();
    EXPECT_FALSE(image.isLocked());

    EXPECT_EQ(image.lock(), pixels);
    EXPECT_EQ(image.lockPixels(), pixels);
    EXPECT_EQ(pixels[5 * 111 - 1], 0x5A) << "a second lock must not reallocate or clear";
    image.unlockPixels();
}

TEST(ImageTest, ImagesWithoutALayoutCannotBeLocked) {
    struct Case {
        std::int32_t format, width, height;
        bool lockable;
    };
    const Case cases[] = {
        {pixelformat::Alpha8, 0, 0, true}, // empty, yet has an address of its own
        {pixelformat::Alpha8, 4, 0, true},
        {0, 4, 4, true}, // an unknown code has no stride, hence no pixel bytes
        {pixelformat::Alpha8, -1, 4, false},
        {pixelformat::Alpha8, 4, -1, false},
        {code(48, 128, 25), 1 << 27, 1, false}, // a row too long for the stride
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Image image(c.format, c.width, c.height);
        void* pixels = image.lockPixels();
        EXPECT_EQ(pixels != nullptr, c.lockable);
        EXPECT_EQ(image.isLocked(), c.lockable);
        image.unlockPixels();
    }
}

TEST(ImageTest, PaletteIsCopiedInAndOut) {
    Image image(pixelformat::Index8, 16, 16);
    Image::Palette out;
    out.setEntry(7, 1, 2, 3, 4);
    EXPECT_FALSE(image.getPalette(&out));
    EXPECT_EQ(out.getEntry(7)[2], 3) << "a refused getPalette leaves the output as it was";
    EXPECT_FALSE(image.getPalette(nullptr));
    EXPECT_FALSE(image.setPalette(nullptr));

    Image::Palette in;
    for (int i = 0; i < Image::Palette::Size; ++i) {
        in.setEntry(i, static_cast<unsigned char>(i), static_cast<unsigned char>(255 - i),
                    static_cast<unsigned char>(i / 2), 255);
    }
    ASSERT_TRUE(image.setPalette(&in));
    // The image keeps its own copy.
    in.setEntry(0, 9, 9, 9, 9);
    ASSERT_TRUE(image.getPalette(&out));
    EXPECT_EQ(out.getEntry(0)[0], 0);
    EXPECT_EQ(out.getEntry(255)[0], 255);
    EXPECT_EQ(out.getEntry(255)[1], 0);
    in.setEntry(0, 0, 255, 0, 255);
    EXPECT_TRUE(out == in);

    // A second setPalette replaces the entries of the same palette.
    Image::Palette zeros;
    ASSERT_TRUE(image.setPalette(&zeros));
    ASSERT_TRUE(image.getPalette(&out));
    EXPECT_TRUE(out == zeros);
}

TEST(ImageTest, ClassPaths) {
    Image image(pixelformat::Alpha8, 1, 1);
    EXPECT_STREQ(image.getClassPath().getText(), "Object:Image");
    Image::Palette palette;
    EXPECT_STREQ(palette.getClassPath().getText(), "Object:Palette");
    for (int c = 0; c < Image::Palette::Components; ++c) {
        EXPECT_EQ(palette.getEntry(200)[c], 0);
    }
}

// A subclass that supplies its own memory: lockPixels goes through the virtual lock and marks
// the image locked only when memory came back.
class BorrowedImage : public Image {
public:
    BorrowedImage(void* memory) : Image(pixelformat::Alpha8, 4, 4), memory(memory) {}
    void* lock() override {
        ++locks;
        return memory;
    }
    void unlock() override { ++unlocks; }
    void* memory;
    int locks = 0;
    int unlocks = 0;
};

TEST(ImageTest, LockPixelsGoesThroughTheVirtualLock) {
    unsigned char block[16];
    BorrowedImage borrowed(block);
    EXPECT_EQ(borrowed.lockPixels(), block);
    EXPECT_TRUE(borrowed.isLocked());
    borrowed.unlockPixels();
    EXPECT_FALSE(borrowed.isLocked());

    BorrowedImage failing(nullptr);
    EXPECT_EQ(failing.lockPixels(), nullptr);
    EXPECT_FALSE(failing.isLocked());
    failing.unlockPixels();
    EXPECT_EQ(failing.locks, 1);
    EXPECT_EQ(failing.unlocks, 1);
}

} // namespace
