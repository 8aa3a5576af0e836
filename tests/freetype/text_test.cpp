// Text beyond the codes 0 to 255: UTF-8 decoding, further atlas pages, fallback faces named by
// fontconfig and measuring, checked against FreeType's own answers for the same faces.

#include "FontFixtures.h"
#include "FontSupport.h"
#if !defined(_WIN32)
#include "FontconfigSetting.h"
#endif

#include "quorin/freetype/Utf8.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

namespace quorin::freetype {
namespace {

using testing::FontPointer;
using testing::TemporaryDirectory;

// Collects code points until utf8::next returns 0. That 0 is the terminator and is not stored, so
// empty text gives an empty vector. The cursor lives in the loop header because each call has to
// move it past the bytes it consumed.
std::vector<char32_t> decoded(const std::string& text) {
    std::vector<char32_t> codes;
    for (const char* at = text.c_str();;) {
        const char32_t code = utf8::next(at);
        if (code == 0) {
            break;
        }
        codes.push_back(code);
    }
    return codes;
}

// Builds the one-, two- and three-byte forms only, so callers must stay below 0x10000. For 0x416
// the two-byte branch gives 0xC0 | 0x10 = 0xD0 and 0x80 | 0x16 = 0x96, the same bytes the tests
// below spell out for Ж.
std::string encoded(char32_t code) {
    std::string text;
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
    return text;
}

TEST(Utf8Test, WellFormedTextDecodesAndEachIllFormedPartReadsAsOneReplacement) {
    constexpr char32_t R = utf8::Replacement;
    struct Case {
        std::string text;
        std::vector<char32_t> codes;
        const char* why;
    };
    // The number of replacements depends on how far a sequence was still valid. E2 86 is a good
    // beginning that merely ends early and collapses into one, while in ED A0 80 the second byte
    // can never follow ED, so each of the three bytes is replaced by itself.
    const Case cases[] = {
        {"A\xC3\xA9\xE2\x86\x92\xF0\x9F\x98\x80", {'A', 0xE9, 0x2192, 0x1F600}, "1 to 4 bytes"},
        {"\x80Z", {R, 'Z'}, "a stray continuation byte"},
        {"\xC3Z", {R, 'Z'}, "a lead without its continuation keeps the next character"},
        {"\xE2\x86", {R}, "cut off at the end: one replacement, nothing read past the end"},
        {"\xC0\xAF", {R, R}, "an overlong form"},
        {"\xE0\x80\xAF", {R, R, R}, "an overlong three-byte form"},
        {"\xED\xA0\x80", {R, R, R}, "a surrogate"},
        {"\xF4\x90\x80\x80", {R, R, R, R}, "past U+10FFFF"},
        {"\xFF\xFE", {R, R}, "bytes that never start a sequence"},
        {"\xF0\x9F\x98", {R}, "a four-byte form cut short"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.why);
        EXPECT_EQ(decoded(each.text), each.codes);
    }
}

// A copy of DejaVu Sans and FreeType's own face of the same file, at the same size.
class DejaVuText : public ::testing::Test {
protected:
    static constexpr float Pixels = 24.0f;

    // A skip or a failed assertion returns from here early and the test body does not run, but
    // TearDown still does, so library and face may still be null there.
    void SetUp() override {
        if (!std::filesystem::exists(testing::DejaVuSans)) {
            GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
        }
        path = directory.copy(testing::DejaVuSans, "DejaVuSans.ttf");
        font = testing::loadFile(path, testing::descriptor("DejaVu Sans", "Book", Pixels, Pixels));
        ASSERT_NE(font, nullptr);
        ASSERT_EQ(FT_Init_FreeType(&library), 0);
        ASSERT_EQ(FT_New_Face(library, path.string().c_str(), 0, &face), 0);
        // Must match the size in the descriptor above, since the tests compare advances and
        // bitmaps of the two faces directly.
        FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(Pixels), static_cast<FT_UInt>(Pixels));
    }
    // The face goes before its library: FT_Done_FreeType also discards the faces still open in it,
    // which would leave FT_Done_Face a dangling pointer.
    void TearDown() override {
        if (face != nullptr) {
            FT_Done_Face(face);
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }

    // FreeType's advance of each character, summed.
    float advances(const std::string& text) {
        // horiAdvance is in 26.6 fixed point, 64 units to a pixel, so 896 means 14 pixels. The
        // load is checked with EXPECT because the ASSERT macros return without a value and cannot
        // be used in a function that returns float.
        float sum = 0.0f;
        for (const char32_t code : decoded(text)) {
            EXPECT_EQ(FT_Load_Char(face, code, FT_LOAD_DEFAULT), 0);
            sum += static_cast<float>(face->glyph->metrics.horiAdvance) / 64.0f;
        }
        return sum;
    }

    // Members are destroyed in reverse order, so the directory with the copied file outlives the
    // font loaded from it.
    TemporaryDirectory directory;
    std::filesystem::path path;
    FontPointer font;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

TEST_F(DejaVuText, MeasuringSumsFreeTypesOwnAdvances) {
    for (const std::string text :
         {"Quorin", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
          "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC", "a \xE2\x86\x92 b",
          "\xC3\xA9t\xC3\xA9 \xC3\x80 \xC3\xBF"}) {
        SCOPED_TRACE(text);
        const TextExtent extent = font->measure(text.c_str(), Shaping::Never);
        EXPECT_NEAR(extent.width, advances(text), 0.01f);
        EXPECT_NEAR(font->measure(text.c_str()).width, advances(text), 0.01f)
            << "Latin, Cyrillic, Greek and arrows need no shaping: the same advances";
        EXPECT_GT(extent.ascent, 0.0f);
        EXPECT_FLOAT_EQ(extent.height, extent.ascent + extent.descent);
    }
    // Empty text has no height either, so a line height cannot be had by measuring an empty
    // string.
    const TextExtent empty = font->measure("");
    EXPECT_EQ(empty.width, 0.0f);
    EXPECT_EQ(empty.height, 0.0f);
    // Shaped, DejaVu's kerning pulls A and V together: narrower than the plain advances.
    EXPECT_LT(font->measure("AVAVAV", Shaping::Always).width, advances("AVAVAV") - 1.0f);
    // A combining mark takes no room of its own once shaped.
    EXPECT_NEAR(font->measure("e\xCC\x81").width, advances("e"), 0.01f);
}

TEST_F(DejaVuText, NewCharactersGrowAPageAndLeaveTheAtlasByteForByte) {
    const std::vector<std::uint8_t> atlas = testing::atlasBytes(*font);
    // Copied by value, because getGlyphs points at the font's own records and comparing those with
    // themselves later would prove nothing.
    std::vector<FontGlyph> records(font->getGlyphs(), font->getGlyphs() + Font::GlyphCount);
    EXPECT_EQ(font->getPageCount(), 1) << "only the atlas before any text beyond it";

    std::vector<PlacedGlyph> placed;
    font->layout("\xD0\x96", Shaping::Automatic, placed); // Ж
    ASSERT_EQ(placed.size(), 1u);
    ASSERT_EQ(font->getPageCount(), 2);
    // Page 0 is the atlas, so the first page grown for further characters has index 1.
    EXPECT_EQ(placed[0].page, 1);
    // The glyph on the page is FreeType's bitmap of the character, pixel for pixel.
    ASSERT_EQ(FT_Load_Char(face, 0x416, FT_LOAD_RENDER), 0);
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    ASSERT_EQ(placed[0].glyph.width, static_cast<int>(bitmap.width));
    ASSERT_EQ(placed[0].glyph.height, static_cast<int>(bitmap.rows));
    {
        // Held for as long as the page's pixels are read; the block ends it before the next layout
        // call, which may draw on the page again.
        Font::PageLock lock;
        auto* page = const_cast<graphics::Image*>(font->getPage(1));
        const auto* pixels = static_cast<const std::uint8_t*>(page->lockPixels());
        int differing = 0;
        for (unsigned y = 0; y < bitmap.rows; ++y) {
            for (unsigned x = 0; x < bitmap.width; ++x) {
                // Coverage is stored scaled by 255/256 and rounded down: 255 becomes 254, 128
                // becomes 127 and 0 stays 0. Comparing with the raw FreeType value would fail on
                // every fully covered pixel.
                const unsigned expected = bitmap.buffer[y * bitmap.pitch + x] * 255u / 256u;
                // The page has one byte per pixel, and the glyph's x and y are its top left corner
                // there. Rows are stepped by the page's pitch, which need not equal its width.
                const unsigned got =
                    pixels[(placed[0].glyph.y + static_cast<int>(y)) * page->getPitch() +
                           placed[0].glyph.x + static_cast<int>(x)];
                differing += got != expected ? 1 : 0;
            }
        }
        page->unlockPixels();
        EXPECT_EQ(differing, 0);
    }
    // Taken once Ж is on the page, so that repeating Ж must leave the number alone and λ must
    // raise it.
    const std::uint32_t first = font->getPageRevision(1);
    EXPECT_GT(first, 0u);
    font->layout("\xD0\x96\xD0\x96", Shaping::Automatic, placed);
    EXPECT_EQ(font->getPageRevision(1), first) << "a glyph is rendered once";
    font->layout("\xCE\xBB", Shaping::Automatic, placed); // λ, in no 8-bit map of the face
    EXPECT_GT(font->getPageRevision(1), first) << "a new character adds to the page";
    EXPECT_EQ(testing::atlasBytes(*font), atlas) << "the atlas of the codes 0 to 255 unchanged";
    for (int code = 0; code < Font::GlyphCount; ++code) {
        const FontGlyph& now = font->getGlyphs()[code];
        const FontGlyph& before = records[static_cast<std::size_t>(code)];
        ASSERT_TRUE(now.x == before.x && now.y == before.y && now.width == before.width &&
                    now.height == before.height && now.advanceX == before.advanceX)
            << code;
    }
    // Enough distinct characters to fill a page start another.
    std::string many;
    int count = 0;
    // Starts just past the atlas codes and takes only characters the face itself has, as index 0
    // means a missing glyph. They must be distinct, since a repeated one is not rendered again and
    // would fill nothing.
    for (char32_t code = 0x100; code < 0x3000 && count < 1200; ++code) {
        if (FT_Get_Char_Index(face, code) != 0 && !(code >= 0xD800 && code < 0xE000)) {
            many += encoded(code);
            ++count;
        }
    }
    const int before = font->getPageCount();
    font->layout(many.c_str(), Shaping::Never, placed);
    EXPECT_GT(font->getPageCount(), before) << "a full page starts another";
}

#if !defined(_WIN32)
// A main face with ASCII only, and the characters it lacks.
class FallbackText : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(testing::DejaVuSans)) {
            GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
        }
        testing::BdfFont bdf;
        for (int code = 'A'; code <= 'Z'; ++code) {
            bdf.glyphs.push_back(testing::solidGlyph(code, 8, 12));
        }
        // Code 0 goes ahead of the letters and becomes the face's glyph 0. Its 5 by 9 size differs
        // from the letters' 8 by 12, which lets a test tell the box from a letter.
        bdf.glyphs.insert(bdf.glyphs.begin(), testing::solidGlyph(0, 5, 9)); // the box
        bdfPath = directory / "latin.bdf";
        bdf.write(bdfPath);
    }
    // Both tests create their FontconfigSetting before calling this, so the configuration is in
    // place while the font is loaded and used, and outlives it.
    FontPointer latin() {
        return testing::loadFile(
            bdfPath, testing::descriptor("Accidental Presidency", "Regular", 16.0f, 16.0f));
    }

    TemporaryDirectory directory;
    std::filesystem::path bdfPath;
};

TEST_F(FallbackText, ACharacterTheFaceLacksComesFromTheFaceFontconfigNamesForIt) {
    testing::FontconfigSetting fonts;
    const std::string dejaVu = fonts.add(testing::DejaVuSans, "DejaVuSans.ttf");
    FontPointer font = latin();
    ASSERT_NE(font, nullptr);
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, dejaVu.c_str(), 0, &face), 0);
    // The same 16 pixels as the descriptor in latin(), so a fallback glyph must come out at the
    // main face's size to match.
    FT_Set_Pixel_Sizes(face, 16, 16);
    // Cyrillic and Greek, which the BDF face has no glyph for.
    for (const char32_t code : {char32_t{0x416}, char32_t{0x3A9}}) {
        SCOPED_TRACE(static_cast<unsigned>(code));
        const std::string text = encoded(code);
        std::vector<PlacedGlyph> placed;
        font->layout(text.c_str(), Shaping::Automatic, placed);
        ASSERT_EQ(placed.size(), 1u);
        ASSERT_EQ(FT_Load_Char(face, code, FT_LOAD_RENDER), 0);
        // Only the atlas is ruled out; which further page holds the glyph does not matter here.
        EXPECT_GE(placed[0].page, 1);
        EXPECT_EQ(placed[0].glyph.width, static_cast<int>(face->glyph->bitmap.width));
        EXPECT_EQ(placed[0].glyph.height, static_cast<int>(face->glyph->bitmap.rows));
        EXPECT_FLOAT_EQ(placed[0].glyph.advanceX,
                        static_cast<float>(face->glyph->metrics.horiAdvance) / 64.0f);
    }
    std::vector<PlacedGlyph> placed;
    font->layout("A", Shaping::Automatic, placed);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].page, 0) << "ASCII stays in the atlas";
    // 8 is the width of the BDF letter, which shows that the main face is preferred although
    // DejaVu Sans has an A too.
    EXPECT_EQ(placed[0].glyph.width, 8);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

TEST_F(FallbackText, WithoutAFaceThatHasItACharacterDrawsAsTheMissingGlyphBox) {
    testing::FontconfigSetting noFonts(false);
    FontPointer font = latin();
    ASSERT_NE(font, nullptr);
    std::vector<PlacedGlyph> placed;
    // Six bytes but three characters: two bytes for Ж, three for U+FFFD, and a lone FF that
    // decodes to the replacement character. The face has none of them and fontconfig has no font
    // to offer, so each falls back to the box.
    font->layout("\xD0\x96\xEF\xBF\xBD\xFF", Shaping::Automatic, placed); // Ж, U+FFFD, invalid
    ASSERT_EQ(placed.size(), 3u);
    for (const PlacedGlyph& each : placed) {
        EXPECT_EQ(each.glyph.width, 5) << "the face's glyph 0, its box";
        EXPECT_EQ(each.glyph.height, 9);
    }
    // 0xE9 lies within 0 to 255, so its record is read directly with getGlyph, without a layout
    // call.
    EXPECT_EQ(font->getGlyph(0xE9).width, 5) << "a code of the atlas the face lacks: the box too";
}
#endif

} // namespace
} // namespace quorin::freetype
