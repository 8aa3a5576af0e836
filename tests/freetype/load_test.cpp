// Loading a face into a font: cells, atlas pixels, glyph records and character maps.

#include "FontFixtures.h"
#include "FontSupport.h"
#include "ReferenceLoader.h"

#include "quorin/freetype/FontFactory.h"
#include "quorin/freetype/FreetypeException.h"
#include "quorin/graphics/PixelFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

namespace quorin::freetype {
namespace {

using testing::atlasBytes;
using testing::atlasPixel;
using testing::BdfFont;
using testing::BdfGlyph;
using testing::descriptor;
using testing::FontPointer;
using testing::loadFile;
using testing::solidGlyph;
using testing::TemporaryDirectory;

void expectRecord(const FontGlyph& glyph, int x, int y, int width, int height, float advance,
                  float bearingX, float bearingY) {
    EXPECT_EQ(glyph.x, x);
    EXPECT_EQ(glyph.y, y);
    EXPECT_EQ(glyph.width, width);
    EXPECT_EQ(glyph.height, height);
    EXPECT_EQ(glyph.advanceX, advance);
    EXPECT_EQ(glyph.bearingX, bearingX);
    EXPECT_EQ(glyph.bearingY, bearingY);
}

void expectSameRecord(const FontGlyph& actual, const FontGlyph& expected) {
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.width, expected.width);
    EXPECT_EQ(actual.height, expected.height);
    EXPECT_EQ(actual.advanceX, expected.advanceX);
    EXPECT_EQ(actual.advanceY, expected.advanceY);
    EXPECT_EQ(actual.bearingX, expected.bearingX);
    EXPECT_EQ(actual.bearingY, expected.bearingY);
}

// Glyph 'A' is the widest (11 pixels: metrics width 704, a 12-pixel cell), 'B' the tallest
// (9 rows: a 10-pixel cell). Glyph 0, which every code without a glyph of its own maps to,
// renders as the file's first glyph, 'A'.
BdfFont lettersFont() {
    BdfFont font;
    BdfGlyph a = solidGlyph('A', 11, 3, 12);
    a.xOffset = 1;
    a.yOffset = -1;
    a.rows = {"FFE0", "8020", "AAA0"};
    BdfGlyph b = solidGlyph('B', 3, 9, 4);
    BdfGlyph c = solidGlyph('C', 5, 1, 7);
    c.xOffset = -2;
    c.yOffset = 4;
    font.glyphs = {a, b, c};
    return font;
}

TEST(FontLoadTest, CellsRecordsAndMonoPixels) {
    TemporaryDirectory fonts;
    lettersFont().write(fonts / "letters.bdf");
    FontPointer font = loadFile(fonts / "letters.bdf", descriptor("x", "y", 24.0f, 24.0f, 1));

    const Descriptor& loaded = font->getDescriptor();
    EXPECT_EQ(loaded.family, "Accidental Presidency");
    EXPECT_EQ(loaded.style, "Regular");
    EXPECT_EQ(loaded.size.width, 24.0f);
    EXPECT_EQ(loaded.size.height, 24.0f);
    EXPECT_EQ(loaded.encoding, 1);
    EXPECT_EQ(font->getName(), "Accidental Presidency Regular");
    EXPECT_EQ(font->getClassPath(), "Object:Font");

    // Four cells (glyph 0, 'A', 'B', 'C') of 12 × 10 pixels in one row.
    const graphics::Image& atlas = font->getAtlas();
    EXPECT_EQ(atlas.getFormat(), graphics::pixelformat::Alpha8);
    EXPECT_EQ(atlas.getPitch(), 16 * 12);
    EXPECT_EQ(atlas.getHeight(), 10);

    expectRecord(font->getGlyph('A'), 12, 0, 11, 3, 12.0f, 1.0f, 2.0f);
    expectRecord(font->getGlyph('B'), 24, 0, 3, 9, 4.0f, 0.0f, 9.0f);
    expectRecord(font->getGlyph('C'), 36, 0, 5, 1, 7.0f, -2.0f, 5.0f);
    for (int code : {0, 1, int{' '}, int{'@'}, int{'D'}, 0x7f, 0xe9, 0xff}) {
        SCOPED_TRACE(code);
        expectRecord(font->getGlyph(static_cast<std::uint8_t>(code)), 0, 0, 11, 3, 12.0f, 1.0f,
                     2.0f);
    }

    // 'A' row by row, 255 where a bit is set; the rest of its cell, the gap included, is 0.
    const char* rows[] = {"11111111111", "10000000001", "10101010101"};
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 12; ++x) {
            const bool set = y < 3 && x < 11 && rows[y][x] == '1';
            EXPECT_EQ(atlasPixel(*font, 12 + x, y), set ? 255 : 0) << x << "," << y;
            EXPECT_EQ(atlasPixel(*font, x, y), set ? 255 : 0) << "glyph 0 " << x << "," << y;
        }
    }
    // Past the fourth cell the atlas is blank.
    const std::vector<std::uint8_t> bytes = atlasBytes(*font);
    for (int y = 0; y < 10; ++y) {
        for (int x = 48; x < 192; ++x) {
            ASSERT_EQ(bytes[static_cast<std::size_t>(y * 192 + x)], 0) << x << "," << y;
        }
    }
}

// Blank glyphs (a space, or a glyph of rows without width) have records but no pixels; a
// font of nothing else gives a blank atlas.
TEST(FontLoadTest, BlankGlyphsGiveRecordsWithoutPixels) {
    TemporaryDirectory fonts;
    BdfFont bdf;
    // With one glyph of one pixel: a face of nothing but blank glyphs gives no font at all.
    bdf.glyphs = {solidGlyph(' ', 0, 0, 5), solidGlyph('!', 0, 3, 3), solidGlyph('A', 1, 1)};
    bdf.write(fonts / "blank.bdf");
    FontPointer font = loadFile(fonts / "blank.bdf", Descriptor());
    // Cells of 2 × 4 pixels: glyph 0, ' ', '!' and 'A'.
    EXPECT_EQ(font->getAtlas().getPitch(), 32);
    EXPECT_EQ(font->getAtlas().getHeight(), 4);
    expectRecord(font->getGlyph(' '), 2, 0, 0, 0, 5.0f, 0.0f, 0.0f);
    expectRecord(font->getGlyph('!'), 4, 0, 0, 3, 3.0f, 0.0f, 3.0f);
    expectRecord(font->getGlyph('A'), 6, 0, 1, 1, 2.0f, 0.0f, 1.0f);
    const std::vector<std::uint8_t> bytes = atlasBytes(*font);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), 32 * 4 - 1);
}

TEST(FontLoadTest, GrayModesScaleToAlpha) {
    struct Case {
        int bitsPerPixel;
        const char* row;
        std::uint8_t expected[4];
    };
    const Case cases[] = {
        {2, "1B", {0, 85, 170, 255}},
        {4, "0F8A", {0, 255, 136, 170}},
        // 256 levels: value × 255 / 256, truncated, so the top value is 254.
        {8, "000180FF", {0, 0, 127, 254}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bitsPerPixel);
        TemporaryDirectory fonts;
        BdfFont bdf;
        bdf.bitsPerPixel = c.bitsPerPixel;
        BdfGlyph glyph = solidGlyph('g', 4, 2);
        glyph.rows = {c.row};
        bdf.glyphs = {glyph};
        bdf.write(fonts / "gray.bdf");

        FontPointer font = loadFile(fonts / "gray.bdf", Descriptor());
        const FontGlyph& record = font->getGlyph('g');
        ASSERT_EQ(record.width, 4);
        ASSERT_EQ(record.height, 2);
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(atlasPixel(*font, record.x + x, record.y), c.expected[x]) << x;
        }
        // Second row: every pixel at the mode's top value.
        EXPECT_EQ(atlasPixel(*font, record.x, record.y + 1), c.bitsPerPixel == 8 ? 254 : 255);
    }
}

TEST(FontLoadTest, TwoHundredDistinctGlyphsTakeThirteenRows) {
    TemporaryDirectory fonts;
    BdfFont bdf;
    for (int code = 1; code < 200; ++code) {
        bdf.glyphs.push_back(solidGlyph(code, 1 + code % 3, 1 + code % 4));
    }
    bdf.write(fonts / "many.bdf");
    FontPointer font = loadFile(fonts / "many.bdf", Descriptor());

    // Glyph 0 and 199 others: cells of 4 × 5 pixels, 16 to a row.
    EXPECT_EQ(font->getAtlas().getPitch(), 16 * 4);
    EXPECT_EQ(font->getAtlas().getHeight(), 13 * 5);
    expectRecord(font->getGlyph(199), (199 % 16) * 4, (199 / 16) * 5, 2, 4, 3.0f, 0.0f, 4.0f);
    expectRecord(font->getGlyph(17), 4, 5, 3, 2, 4.0f, 0.0f, 2.0f);
    // Glyph 0 renders as the first glyph of the file, the one of code 1.
    expectRecord(font->getGlyph(0), 0, 0, 2, 2, 3.0f, 0.0f, 2.0f);
    expectRecord(font->getGlyph(200), 0, 0, 2, 2, 3.0f, 0.0f, 2.0f);
}

// A corrupt face can claim a glyph of any size at a small size; more than 16 ems either way,
// the glyph is left blank as one that fails to load, and the others keep cells of their own
// size. A face of nothing but such glyphs is refused.
TEST(FontLoadTest, GlyphsOutOfAllProportionAreLeftBlank) {
    TemporaryDirectory fonts;
    BdfFont bdf;
    bdf.size = 2;
    bdf.glyphs = {solidGlyph('A', 2, 2), solidGlyph('M', 24, 30), solidGlyph('W', 40, 3),
                  solidGlyph('X', 3, 40)};
    bdf.write(fonts / "huge.bdf");
    FontPointer font = loadFile(fonts / "huge.bdf", Descriptor());

    // Five cells (glyph 0, 'A', 'M', 'W', 'X') of 25 × 31 pixels, 'M' being 12 by 15 ems.
    EXPECT_EQ(font->getAtlas().getPitch(), 16 * 25);
    EXPECT_EQ(font->getAtlas().getHeight(), 31);
    expectRecord(font->getGlyph('M'), 50, 0, 24, 30, 25.0f, 0.0f, 30.0f);
    for (int code : {int{'W'}, int{'X'}}) {
        SCOPED_TRACE(code);
        expectRecord(font->getGlyph(static_cast<std::uint8_t>(code)), 0, 0, 0, 0, 0.0f, 0.0f, 0.0f);
    }
    const std::vector<std::uint8_t> bytes = atlasBytes(*font);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 255), 2 * (2 * 2) + 24 * 30);

    bdf.glyphs = {solidGlyph('W', 40, 3), solidGlyph('X', 3, 40)};
    bdf.write(fonts / "huge.bdf");
    EXPECT_THROW(loadFile(fonts / "huge.bdf", Descriptor()), FreetypeException);
}

TEST(FontLoadTest, CharacterMapByEncodingIdOrFallbackToZero) {
    TemporaryDirectory fonts;
    lettersFont().write(fonts / "letters.bdf");
    // The BDF face has one map, Unicode with encoding id 1.
    for (int wanted : {0, 1, 7}) {
        SCOPED_TRACE(wanted);
        FontPointer font = loadFile(fonts / "letters.bdf", descriptor("", "", 16, 16, wanted));
        EXPECT_EQ(font->getDescriptor().encoding, wanted == 1 ? 1 : 0);
        EXPECT_EQ(font->getGlyph('B').x, 24) << "the face's own map stays in force";
    }

    // DejaVu Sans: maps (0, 3), (0, 4), (1, 0), (3, 1), (3, 10) as (platform, encoding).
    // Encoding 0 picks the Macintosh Roman map, where é is 0x8E; encoding 1 the Windows
    // Unicode map, where it is 0xE9.
    const std::filesystem::path sans = fonts.copy(testing::DejaVuSans, "sans.ttf");
    FontPointer roman = loadFile(sans, descriptor("", "", 24, 24, 0));
    FontPointer unicode = loadFile(sans, descriptor("", "", 24, 24, 1));
    FontPointer none = loadFile(sans, descriptor("", "", 24, 24, 5));
    EXPECT_EQ(roman->getDescriptor().encoding, 0);
    EXPECT_EQ(unicode->getDescriptor().encoding, 1);
    EXPECT_EQ(none->getDescriptor().encoding, 0);
    const FontGlyph& romanE = roman->getGlyph(0x8e);
    const FontGlyph& unicodeE = unicode->getGlyph(0xe9);
    EXPECT_GT(romanE.width, 0);
    EXPECT_EQ(romanE.width, unicodeE.width);
    EXPECT_EQ(romanE.height, unicodeE.height);
    EXPECT_EQ(romanE.advanceX, unicodeE.advanceX);
    EXPECT_NE(roman->getGlyph(0xe9).height, unicodeE.height);
    EXPECT_EQ(roman->getGlyph('A').width, unicode->getGlyph('A').width);
}

// The factory renders each distinct glyph once and copies its record to every code of it; the
// literal three passes render every code again. Both must give the same atlas and records
// byte for byte, on real outlines (8-bit gray) and on bitmap glyphs (mono, 2 and 4 bits).
TEST(FontLoadTest, OneRenderPerGlyphMatchesThreeLiteralPasses) {
    TemporaryDirectory fonts;
    lettersFont().write(fonts / "letters.bdf");
    BdfFont two;
    two.bitsPerPixel = 2;
    two.glyphs = {solidGlyph('a', 5, 3), solidGlyph('b', 2, 7)};
    two.glyphs[0].rows = {"1B6C", "E400", "0010"};
    two.write(fonts / "two.bdf");
    BdfFont four = two;
    four.bitsPerPixel = 4;
    four.glyphs[0].rows = {"0123F0", "89ABC0", "F00010"};
    four.write(fonts / "four.bdf");

    const std::filesystem::path sans = fonts.copy(testing::DejaVuSans, "sans.ttf");
    const std::filesystem::path bold = fonts.copy(testing::DejaVuSansBold, "bold.ttf");
    struct Case {
        std::filesystem::path path;
        unsigned width;
        unsigned height;
        int encoding;
    };
    const Case cases[] = {
        {sans, 24, 24, 0},
        {sans, 24, 24, 1},
        {bold, 24, 24, 0},
        {bold, 13, 20, 3},
        {sans, 7, 7, 0},
        {sans, 61, 48, 1},
        {fonts / "letters.bdf", 16, 16, 0},
        {fonts / "two.bdf", 16, 16, 1},
        {fonts / "four.bdf", 16, 16, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.filename().string() + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height) + " encoding " + std::to_string(c.encoding));
        const testing::ReferenceFont expected =
            testing::referenceLoad(c.path, c.width, c.height, c.encoding);
        ASSERT_FALSE(expected.overflow) << "a bitmap larger than its cell";
        FontPointer font =
            loadFile(c.path, descriptor("", "", static_cast<float>(c.width) + 0.75f,
                                        static_cast<float>(c.height) + 0.25f, c.encoding));
        EXPECT_EQ(font->getDescriptor().encoding, expected.encoding);
        ASSERT_EQ(font->getAtlas().getPitch(), expected.width);
        ASSERT_EQ(font->getAtlas().getHeight(), expected.height);
        EXPECT_TRUE(atlasBytes(*font) == expected.atlas) << "atlas pixels differ";
        for (int code = 0; code < 256; ++code) {
            SCOPED_TRACE(code);
            expectSameRecord(font->getGlyph(static_cast<std::uint8_t>(code)),
                             expected.glyphs[code]);
        }
    }
}

TEST(FontLoadTest, RealOutlinesUseTheFullGrayScale) {
    TemporaryDirectory fonts;
    FontPointer font =
        loadFile(fonts.copy(testing::DejaVuSans, "sans.ttf"), descriptor("", "", 24, 24));
    const FontGlyph& glyph = font->getGlyph('M');
    ASSERT_GT(glyph.width, 10);
    int top = 0;
    int partial = 0;
    for (int y = 0; y < glyph.height; ++y) {
        for (int x = 0; x < glyph.width; ++x) {
            const int value = atlasPixel(*font, glyph.x + x, glyph.y + y);
            EXPECT_LE(value, 254) << "256 gray levels scale to at most 254";
            top += value == 254;
            partial += value > 0 && value < 254;
        }
    }
    EXPECT_GT(top, 20) << "the stems of M are solid";
    EXPECT_GT(partial, 0) << "its diagonals are antialiased";
    EXPECT_GT(glyph.advanceX, 15.0f);
    EXPECT_LT(glyph.advanceX, 26.0f);
    EXPECT_EQ(glyph.advanceX, static_cast<float>(static_cast<int>(glyph.advanceX)))
        << "hinted advances are whole pixels";
}

// Loads on several threads at once share the one FreeType library under the font lock. Each
// thread has its own copies: an open file is shared with no one.
TEST(FontLoadTest, ConcurrentLoadsGiveTheSameFonts) {
    TemporaryDirectory fonts;
    const FontPointer expected =
        loadFile(fonts.copy(testing::DejaVuSansBold, "bold.ttf"), descriptor("", "", 20, 20));
    const std::vector<std::uint8_t> expectedBytes = atlasBytes(*expected);
    std::vector<std::filesystem::path> copies;
    for (int t = 0; t < 4; ++t) {
        copies.push_back(fonts.copy(t % 2 == 0 ? testing::DejaVuSansBold : testing::DejaVuSans,
                                    std::to_string(t) + ".ttf"));
    }
    bool same[4] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            try {
                bool allSame = true;
                for (int i = 0; i < 3; ++i) {
                    FontPointer font =
                        loadFile(copies[static_cast<std::size_t>(t)], descriptor("", "", 20, 20));
                    allSame = allSame && (t % 2 != 0 || atlasBytes(*font) == expectedBytes);
                }
                same[t] = allSame;
            } catch (const object::Exception&) {
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < 4; ++t) {
        EXPECT_TRUE(same[t]) << "thread " << t;
    }
}

} // namespace
} // namespace quorin::freetype
