// Font maps, the 2D pass and text drawing on a real OpenGL context (Mesa under Xvfb), with
// DejaVu loaded through FreeType and every picture checked by reading the frame buffer back.

#include "tests/graphics3d/GLWindow.h"
#include "tests/gui3d/Gui3dSupport.h"

#include "quorin/freetype/Utf8.h"
#include "quorin/graphics3d/Context.h"
#include "quorin/graphics3d/Texture2D.h"
#include "quorin/gui3d/Context.h"
#include "quorin/gui3d/FontCache.h"
#include "quorin/gui3d/FontMap.h"

#include <GL/gl.h>
#if !defined(_WIN32)
#include "tests/freetype/FontconfigSetting.h"
#endif

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace quorin::gui3d::testing {
namespace {

using graphics::Point;
using graphics::Rect;

// Renders strings and rectangles into the back buffer of a small window and checks the pixels
// against the font's glyph records, FreeType's own bitmaps or a second rendering. The fixture
// builds a font, a window and a drawing context for each test; drawn() runs one pass of clear,
// begin, select the font's map, draw, end and read back. Tests that need another font, cut lines
// or explicit GL state run that sequence themselves. Drawing state such as the font map and the
// shaping mode stays in the shared context between passes, so the order of draws within a test
// matters.
constexpr int Width = 200;
constexpr int Height = 100;

// The font, window and drawing context are owned here, while the render context is a borrowed
// pointer that the fixture never releases. Declaration order also gives a usable destruction
// order: drawing goes before window, and window before font.
class TextTest : public ::testing::Test {
protected:
    // A missing display or font skips the test, while a display that cannot give an OpenGL context
    // fails it. Either way SetUp returns early with the later members still null; GoogleTest runs
    // TearDown even then, and resetting an empty pointer does nothing.
    void SetUp() override {
        if (!platform::display().isAvailable()) {
            GTEST_SKIP() << "no X display";
        }
        font = dejaVu(24.0f);
        if (font == nullptr) {
            GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
        }
        window = std::make_unique<tests::GLWindow>(Width, Height);
        ASSERT_TRUE(window->isReady()) << "no OpenGL context on this display";
        // Looked up only once the window is known to be ready, since the render context belongs to
        // the OpenGL context that the window brings.
        renderContext = graphics3d::Context::lookup();
        drawing = std::make_unique<Context>(renderContext);
        glViewport(0, 0, Width, Height);
        // Drawing and reading both use the back buffer, so a picture can be read without swapping
        // buffers first.
        glDrawBuffer(GL_BACK);
        glReadBuffer(GL_BACK);
    }
    void TearDown() override {
        // The maps' textures go while the window's context is still current.
        drawing.reset();
        window.reset();
    }

    void clear() {
        // glClear respects the scissor box, so a scissor left on by an earlier pass would keep old
        // pixels outside it and spoil the counts of lit pixels.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Draws `text` in white with its baseline starting at `at`, and reads the picture back.
    Pixels drawn(const char* text, Point at) {
        clear();
        drawing->begin();
        drawing->setColor({1, 1, 1, 1});
        // Selected anew on every call, so a test that put another map or none into the context
        // still gets the fixture's font here. The cache hands back the same map each time.
        drawing->setFontMap(drawing->getFontCache().getFontMap(font.get()));
        drawing->drawText(at, text);
        drawing->end();
        glFinish();
        return Pixels(Width, Height);
    }

    FontPointer font;
    std::unique_ptr<tests::GLWindow> window;
    graphics3d::Context* renderContext = nullptr;
    std::unique_ptr<Context> drawing;
};

TEST_F(TextTest, AFontMapAddressesEachGlyphOfTheAtlasInsideItsPowerOfTwoTexture) {
    // Made directly and not through the cache, so this test holds the reference and gives it up
    // with release() at the end.
    FontMap* map = FontMap::create(font.get());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getClassPath(), "Object:FontMap");
    const graphics::Image& atlas = font->getAtlas();
    const graphics3d::Texture2D* texture = map->getTexture();
    EXPECT_EQ(texture->getWidth(), graphics3d::Texture2D::powerOfTwo(atlas.getWidth()));
    EXPECT_EQ(texture->getHeight(), graphics3d::Texture2D::powerOfTwo(atlas.getHeight()));
    // Texture coordinates are fractions of the texture, not of the atlas, which may be smaller.
    // Multiplying by the texture's size turns them back into atlas pixels: in a texture 256 wide,
    // s0 = 0.25 means column 64.
    const float tw = static_cast<float>(texture->getWidth());
    const float th = static_cast<float>(texture->getHeight());
    // Letters with and without descenders, the space, a code above 127 and code 0.
    for (int code : {int{'H'}, int{'g'}, int{' '}, 0xE9, 0xFF, 0}) {
        SCOPED_TRACE(code);
        const freetype::FontGlyph& record = font->getGlyph(static_cast<std::uint8_t>(code));
        const Glyph& glyph = map->getGlyph(static_cast<std::uint8_t>(code));
        EXPECT_FLOAT_EQ(glyph.s0 * tw, static_cast<float>(record.x));
        EXPECT_FLOAT_EQ(glyph.t0 * th, static_cast<float>(record.y));
        EXPECT_FLOAT_EQ((glyph.s1 - glyph.s0) * tw, static_cast<float>(record.width));
        EXPECT_FLOAT_EQ((glyph.t1 - glyph.t0) * th, static_cast<float>(record.height));
        EXPECT_EQ(glyph.advance, record.advanceX);
        EXPECT_EQ(glyph.top, record.bearingY);
        EXPECT_EQ(glyph.left, record.bearingX);
        EXPECT_EQ(glyph.width, static_cast<float>(record.width));
        // Depth below the baseline: a glyph 18 rows high whose top is 13 above the baseline
        // reaches 5 below it. The value is negative for a glyph that floats wholly above the line.
        EXPECT_EQ(glyph.bottom, static_cast<float>(record.height) - record.bearingY);
        EXPECT_LE(glyph.s1, 1.0f);
        EXPECT_LE(glyph.t1, 1.0f);
    }
    // The texture holds the atlas: read it back and compare a glyph's pixels.
    std::vector<std::uint8_t> texels(static_cast<std::size_t>(tw * th));
    glBindTexture(GL_TEXTURE_2D, texture->getTextureName());
    // The bind above went straight to GL and not through the texture stack, so the stack is reset
    // lest it rely on a binding it recorded earlier.
    renderContext->getTextureStack().reset();
    // Rows are written without padding, so row y starts at byte y * tw, as the index below
    // assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, texels.data());
    const freetype::FontGlyph& h = font->getGlyph('H');
    // Counts the inked pixels compared. Without it, a blank glyph cell in both atlas and texture
    // would match everywhere and the loop would prove nothing.
    int compared = 0;
    for (int y = 0; y < h.height; ++y) {
        for (int x = 0; x < h.width; ++x) {
            const std::uint8_t expected = freetype::testing::atlasPixel(*font, h.x + x, h.y + y);
            ASSERT_EQ(texels[static_cast<std::size_t>((h.y + y) * static_cast<int>(tw) + h.x + x)],
                      expected);
            compared += expected != 0 ? 1 : 0;
        }
    }
    EXPECT_GT(compared, 0) << "the H has ink";
    map->release();
}

TEST_F(TextTest, MeasureTextSumsAdvancesAndSpansTheHighestTopAndDeepestBottom) {
    drawing->setFontMap(drawing->getFontCache().getFontMap(font.get()));
    struct Case {
        std::string text;
        const char* why;
    };
    const Case cases[] = {
        {"", "nothing: the empty box"},
        {"H", "one capital: on the baseline"},
        {"Hg", "a descender reaches below"},
        {"   ", "spaces have no ink: height 0"},
        {"~|}", "the last printable ASCII codes"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.why);
        float advance = 0;
        float top = 0;
        float bottom = 0;
        // The loop has no step of its own: utf8::next moves `at` past the character it decodes.
        // The cases are plain ASCII, so each code fits the eight-bit glyph index.
        for (const char* at = each.text.c_str(); *at != '\0';) {
            const freetype::FontGlyph& g =
                font->getGlyph(static_cast<std::uint8_t>(freetype::utf8::next(at)));
            advance += g.advanceX;
            // Both extremes start at 0, the baseline, so the box always touches it. If H rises 18
            // and g reaches 5 below, "Hg" gives top 18 and bottom 5, hence y = -18 and height 23.
            top = std::max(top, g.bearingY);
            bottom = std::max(bottom, static_cast<float>(g.height) - g.bearingY);
        }
        const Rect box = drawing->measureText(each.text.c_str());
        EXPECT_FLOAT_EQ(box.x, 0.0f);
        // The box is relative to the pen on the baseline with y growing downwards, so its upper
        // edge is negative.
        EXPECT_FLOAT_EQ(box.y, -top);
        EXPECT_FLOAT_EQ(box.width, advance);
        EXPECT_FLOAT_EQ(box.height, top + bottom);
    }
    EXPECT_EQ(drawing->measureText("   ").height, 0.0f);
    EXPECT_GT(drawing->measureText("Hg").height, drawing->measureText("H").height);
    // DejaVu's map of encoding id 0 is Mac Roman, whose code 0xE9 is È: é (U+00E9) takes
    // the glyph of Mac Roman's 0x8E, the same atlas cell.
    const freetype::FontGlyph& eAcute = font->getGlyph(0x8E);
    // For a single glyph the height of the box is simply the glyph's own: bearingY above the line
    // plus height - bearingY below it.
    EXPECT_EQ(drawing->measureText("\xC3\xA9"),
              (Rect{0, -eAcute.bearingY, eAcute.advanceX, static_cast<float>(eAcute.height)}));
    EXPECT_NE(font->getGlyph(0x8E).height, font->getGlyph(0xE9).height) << "é is not È";
}

TEST_F(TextTest, DrawnTextLightsPixelsInsideItsMeasuredBoxAndNowhereElse) {
    const Point at{20.0f, 60.0f};
    for (const char* text : {"Hg", "Quorin", "\xC3\xA9t\xC3\xA9"}) {
        SCOPED_TRACE(text);
        const Pixels picture = drawn(text, at);
        const Rect box = drawing->measureText(text);
        // Fractions are rounded outwards, so the pixel box covers every pixel that the measured
        // box touches.
        const int x0 = static_cast<int>(std::floor(at.x + box.x));
        const int y0 = static_cast<int>(std::floor(at.y + box.y));
        const int x1 = static_cast<int>(std::ceil(at.x + box.x + box.width));
        const int y1 = static_cast<int>(std::ceil(at.y + box.y + box.height));
        // One extra pixel on each side allows for soft glyph edges that spill just over the
        // rounded box. Here, as elsewhere, litIn takes its right and lower limits as exclusive.
        const int inside = picture.litIn(x0 - 1, y0 - 1, x1 + 1, y1 + 1);
        EXPECT_GT(inside, 40) << "the glyphs are drawn";
        EXPECT_EQ(picture.litTotal(), inside) << "nothing lies outside the measured box";
        // Ink above and below the baseline for a descender, white at full coverage.
        EXPECT_GT(picture.litIn(x0, y0, x1, static_cast<int>(at.y)), 0);
        long brightest = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                // The text is white, so the lowest byte, blue in the 0xRRGGBB value, stands for
                // all three channels.
                brightest = std::max(brightest, picture.at(x, y) & 0xFF);
            }
        }
        EXPECT_GE(brightest, 0xF0);
    }
    // The capital H's left stem: a column of ink right of the pen by the glyph's bearing.
    const Pixels h = drawn("H", at);
    const Glyph& glyph = drawing->getFontMap()->getGlyph('H');
    // One column further in than the bearing, which passes the stem's possibly soft left edge.
    const int stem = static_cast<int>(at.x + glyph.left) + 1;
    // A one-pixel-wide strip that leaves out the first and last row of the stem. With top = 18 and
    // the baseline at 60 it covers rows 43 to 58, which is 16 = 18 - 2 pixels, and all of them
    // must be lit.
    EXPECT_EQ(
        h.litIn(stem, static_cast<int>(at.y - glyph.top) + 1, stem + 1, static_cast<int>(at.y) - 1),
        static_cast<int>(glyph.top) - 2);
    EXPECT_EQ(h.litIn(0, 0, Width, static_cast<int>(at.y - glyph.top) - 1), 0);
    // The letter's last full row is 59, just above the baseline at 60. Row 60 itself is tolerated,
    // and the check starts at 61.
    EXPECT_EQ(h.litIn(0, static_cast<int>(at.y) + 1, Width, Height), 0) << "H sits on the line";
}

TEST_F(TextTest, ThePassMapsPixelsFromTheTopLeftAndRestoresBothMatrices) {
    // Matrices someone else left: they must be the same after the pass.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Neither matrix is the identity, so a pass that merely loaded the identity on its way out
    // would be caught.
    glFrustum(-1, 1, -1, 1, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    // The matrix mode was changed by raw GL calls above; this brings the matrix stack to the same
    // mode before the pass uses it.
    renderContext->getMatrixStack().setMode(GL_MODELVIEW);
    std::array<float, 16> projection{};
    std::array<float, 16> modelView{};
    glGetFloatv(GL_PROJECTION_MATRIX, projection.data());
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView.data());

    clear();
    drawing->begin();
    EXPECT_EQ(drawing->getWidth(), Width);
    EXPECT_EQ(drawing->getHeight(), Height);
    // Alpha is 0 in all three colours, yet the checks below want them at full strength: shapes
    // must not be faded by it.
    drawing->setColor({1, 0, 0, 0});
    drawing->fillRect({0, 0, 1, 1});
    drawing->setColor({0, 1, 0, 0});
    // Pixel (199, 99). Together with the one at (0, 0) it exposes a flipped y axis or a mapping
    // that is off by one.
    drawing->fillRect({Width - 1, Height - 1, 1, 1});
    drawing->setColor({0, 0, 1, 0});
    // The half-pixel offsets run the lines through pixel centres, so each edge lights one clean
    // row or column: the top edge is row 20, the left edge column 50.
    drawing->strokeRect({50.5f, 20.5f, 20, 10});
    drawing->end();
    glFinish();
    const Pixels picture(Width, Height);
    EXPECT_EQ(picture.at(0, 0), 0xFF0000) << "(0, 0) is the top-left pixel";
    EXPECT_EQ(picture.at(Width - 1, Height - 1), 0x00FF00) << "(w, h) the bottom-right corner";
    EXPECT_EQ(picture.at(1, 0), 0);
    EXPECT_EQ(picture.at(60, 20), 0x0000FF) << "the outline's top edge";
    EXPECT_EQ(picture.at(60, 25), 0) << "an outline is not filled";
    EXPECT_EQ(picture.litTotal(), 2 + picture.litIn(50, 20, 72, 32))
        << "the two pixels and the outline, nothing else";
    // A 20 by 10 outline has a perimeter of 60 pixels. The bound of 56 lets the four corners go
    // missing, since GL line rasterization may leave out end points.
    EXPECT_GE(picture.litIn(50, 20, 72, 32), 56);

    std::array<float, 16> projectionAfter{};
    std::array<float, 16> modelViewAfter{};
    glGetFloatv(GL_PROJECTION_MATRIX, projectionAfter.data());
    glGetFloatv(GL_MODELVIEW_MATRIX, modelViewAfter.data());
    // Exact equality is intended: the matrices have to be saved and put back, not undone by
    // arithmetic that would round.
    EXPECT_EQ(projectionAfter, projection);
    EXPECT_EQ(modelViewAfter, modelView);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST)) << "the 3D pass sets its own depth state";
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// getPrimitive() shows which run of vertices is open. Shapes of the same kind join the open run, a
// different kind closes it and opens its own, and an outline or a change of font map leaves none
// open.
TEST_F(TextTest, ShapesOfOneKindShareAPrimitiveAndATextRunBindsItsTexture) {
    FontMap* map = drawing->getFontCache().getFontMap(font.get());
    ASSERT_NE(map, nullptr);
    clear();
    drawing->begin();
    drawing->setFontMap(map);
    drawing->setColor({1, 1, 1, 0});
    EXPECT_EQ(drawing->getPrimitive(), Context::NoPrimitive);
    drawing->fillRect({0, 0, 10, 10});
    EXPECT_EQ(drawing->getPrimitive(), Context::FilledQuads);
    drawing->fillRect({20, 0, 10, 10});
    EXPECT_EQ(drawing->getPrimitive(), Context::FilledQuads);
    // An empty text still opens the run: texture bound, blending on, no vertices.
    drawing->drawText({0, 50}, "");
    EXPECT_EQ(drawing->getPrimitive(), Context::TextQuads);
    // The texture stack is asked instead of GL, because state queries are errors between glBegin
    // and glEnd.
    EXPECT_EQ(renderContext->getTextureStack().get(0), map->getTexture());
    drawing->drawText({0, 50}, "A");
    drawing->drawText({30, 50}, "B");
    EXPECT_EQ(drawing->getPrimitive(), Context::TextQuads);
    drawing->strokeRect({0, 0, 5, 5});
    EXPECT_EQ(drawing->getPrimitive(), Context::NoPrimitive);
    drawing->drawText({60, 50}, "C");
    // The same map as before, so nothing would need to change; the run must be closed all the
    // same. Only then are the glIsEnabled queries below legal.
    drawing->setFontMap(map);
    EXPECT_EQ(drawing->getPrimitive(), Context::NoPrimitive) << "setFontMap always closes";
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    drawing->end();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "every glBegin was closed";
    glFinish();
    const Pixels picture(Width, Height);
    EXPECT_EQ(picture.at(5, 5), 0xFFFFFF) << "both filled rectangles were drawn";
    EXPECT_EQ(picture.at(25, 5), 0xFFFFFF);
    // Rows 20 to 59 lie below both filled rectangles and the outline, so only the letters count.
    EXPECT_GT(picture.litIn(0, 20, Width, 60), 40) << "and the three letters";
}

TEST_F(TextTest, TheCacheMakesOneMapPerFontAndRemembersAFontWithoutOne) {
    FontCache& cache = drawing->getFontCache();
    FontMap* first = cache.getFontMap(font.get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache.getFontMap(font.get()), first);
    // The same face at another size is another font object and needs a map of its own.
    FontPointer other = dejaVu(12.0f);
    FontMap* second = cache.getFontMap(other.get());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(cache.getCount(), 2);
    // Asked twice on purpose: the null font takes one entry beside the two real ones, so the count
    // is 3 and not 4.
    EXPECT_EQ(cache.getFontMap(nullptr), nullptr);
    EXPECT_EQ(cache.getFontMap(nullptr), nullptr);
    EXPECT_EQ(cache.getCount(), 3) << "the missing map is stored, not made again";
    // Without a font map there is nothing to draw or measure, and nothing breaks.
    drawing->setFontMap(nullptr);
    EXPECT_EQ(drawing->measureText("Hg"), (Rect{0, 0, 0, 0}));
    // drawn() cannot serve here, as it would select the fixture's font map again. The lambda runs
    // the same pass with the null map left in place.
    const Pixels picture = [&] {
        clear();
        drawing->begin();
        drawing->drawText({10, 50}, "Hg");
        drawing->end();
        return Pixels(Width, Height);
    }();
    EXPECT_EQ(picture.litTotal(), 0);
    // The maps hold their fonts: the cache outlives the caller's reference.
    other.reset();
    EXPECT_GT(second->getFont()->getGlyph('A').width, 0);
}

// The column of the highest ink in the picture, and the horizontal extent of all ink.
struct Ink {
    // Every field is a column, and -1 means that the picture has no ink.
    int left = -1;
    int right = -1;
    int tallest = -1;
    int deepest = -1;
};

// Columns are scanned from left to right, so the first lit one fixes `left` and the last one seen
// remains in `right`. The strict comparisons keep the leftmost column when several share the
// extreme row.
Ink inkOf(const Pixels& picture) {
    Ink ink;
    // Both start outside the picture, so the first lit pixel sets the highest and the lowest row
    // at once.
    int highest = Height;
    int lowest = -1;
    for (int x = 0; x < Width; ++x) {
        for (int y = 0; y < Height; ++y) {
            if (!picture.lit(x, y)) {
                continue;
            }
            ink.left = ink.left < 0 ? x : ink.left;
            ink.right = x;
            if (y < highest) {
                highest = y;
                ink.tallest = x;
            }
            if (y > lowest) {
                lowest = y;
                ink.deepest = x;
            }
        }
    }
    return ink;
}

TEST_F(TextTest, ArabicAndHebrewRunsReadRightToLeft) {
    // Two letters each that keep their own shapes side by side, the first in reading order the
    // one that reaches furthest: Arabic alef, a tall stroke, before dal (neither joins the
    // other); Hebrew final nun, which reaches below the baseline, before bet, which sits on it.
    struct Case {
        std::string first;
        std::string second;
        bool byDepth;
        const char* why;
    };
    const Case cases[] = {
        {"\xD8\xA7", "\xD8\xAF", false, "Arabic alef, dal"},
        {"\xD7\x9F", "\xD7\x91", true, "Hebrew final nun, bet"},
    };
    // Gives a number that is smaller the further the ink reaches, so one comparison serves both
    // directions. For height it is the top row; for depth the bottom row is negated, so ink down
    // to row 66 gives -66 and beats -60.
    const auto extent = [&](const std::string& text, bool depth) {
        const Pixels picture = drawn(text.c_str(), {20, 60});
        int top = Height;
        int bottom = -1;
        for (int y = 0; y < Height; ++y) {
            if (picture.litIn(0, y, Width, y + 1) > 0) {
                top = std::min(top, y);
                bottom = y;
            }
        }
        return depth ? -bottom : top;
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.why);
        // Guards the method itself: the first letter must win by more than three rows, or the
        // extreme column would not reliably tell which letter it belongs to.
        ASSERT_LT(extent(each.first, each.byDepth) + 3, extent(each.second, each.byDepth))
            << "the first reaches well beyond the second";
        const auto marked = [&](const Ink& ink) {
            return each.byDepth ? ink.deepest : ink.tallest;
        };
        const std::string word = each.first + each.second;
        // Shaped: the first letter in reading order is drawn rightmost.
        const Ink shaped = inkOf(drawn(word.c_str(), {20, 60}));
        // Compares the marked column with the middle of the ink: for ink from column 21 to 45 it
        // must lie right of 33.
        EXPECT_GT(marked(shaped), (shaped.left + shaped.right) / 2) << "the first on the right";
        // In logical order, glyph by glyph, the same two letters come out the other way round.
        drawing->setShaping(freetype::Shaping::Never);
        const Ink logical = inkOf(drawn(word.c_str(), {20, 60}));
        // The mode stays in the drawing context, so it is set back for the mixed line below and
        // for the next case.
        drawing->setShaping(freetype::Shaping::Automatic);
        EXPECT_LT(marked(logical), (logical.left + logical.right) / 2) << "the first on the left";
        // In a left-to-right line the word keeps its own order, after the Latin before it.
        const Ink mixed = inkOf(drawn(("x " + word).c_str(), {20, 60}));
        EXPECT_GT(marked(mixed), (mixed.left + mixed.right) / 2);
    }
}

TEST_F(TextTest, IllFormedUtf8DrawsAsTheReplacementCharacter) {
    const std::string replacement = "\xEF\xBF\xBD"; // U+FFFD itself
    // Guards the comparisons below: if the replacement character drew nothing, two blank pictures
    // would count as equal.
    ASSERT_GT(drawn(replacement.c_str(), {20, 60}).litTotal(), 20) << "DejaVu has U+FFFD";
    struct Case {
        const char* text;
        int replacements;
        const char* why;
    };
    // A sequence cut off after valid bytes counts once, so E2 86 gives one replacement. After ED
    // only 80 to 9F may follow, so in ED A0 80 the lead stands alone and the other two are stray
    // bytes: three replacements.
    const Case cases[] = {
        {"\xFF", 1, "a byte that never starts a sequence"},
        {"\xC3", 1, "a lead byte cut off by the end"},
        {"\xE2\x86", 1, "a three-byte form cut off: one replacement"},
        {"\xED\xA0\x80", 3, "a surrogate: each byte is its own part"},
        {"\x80\x80", 2, "stray continuation bytes"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.why);
        std::string expected;
        for (int i = 0; i < each.replacements; ++i) {
            expected += replacement;
        }
        const Pixels picture = drawn(each.text, {20, 60});
        const Pixels reference = drawn(expected.c_str(), {20, 60});
        // Font, pen position and size are the same in both pictures, so even the soft edges must
        // agree and no tolerance is needed.
        int differing = 0;
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                differing += picture.at(x, y) != reference.at(x, y) ? 1 : 0;
            }
        }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(drawing->measureText(each.text), drawing->measureText(expected.c_str()));
    }
}

TEST_F(TextTest, APageOfNewGlyphsIsUploadedAsItGrows) {
    FontMap* map = drawing->getFontCache().getFontMap(font.get());
    ASSERT_NE(map, nullptr);
    // The atlas has a texture of its own that is not counted here; pages are added only when a
    // glyph from outside the atlas is drawn.
    EXPECT_EQ(map->getPageTextureCount(), 0);
    EXPECT_GT(drawn("\xD0\x96", {20, 60}).litTotal(), 30) << "Ж, from a new page";
    EXPECT_EQ(map->getPageTextureCount(), 1);
    // λ joins the same page after its texture was made: the page is uploaded again, or the
    // letter would be blank.
    const Pixels omega = drawn("\xCE\xBB", {20, 60});
    EXPECT_GT(omega.litTotal(), 30);
    EXPECT_EQ(map->getPageTextureCount(), 1);
    // Atlas and page glyphs in one line: each drawn from its own texture.
    const Pixels mixed = drawn("H\xD0\x96H", {20, 60});
    const float h = map->getGlyph('H').advance;
    // Ж has no entry in the map's eight-bit glyph table, so its advance comes from measureText,
    // which uses the map that drawn() has just selected.
    const float zhe = drawing->measureText("\xD0\x96").width;
    EXPECT_GT(mixed.litIn(20, 0, 20 + static_cast<int>(h), Height), 20);
    // The middle and right ranges start one column late, so that a soft edge of the letter before
    // is not taken for ink of their own. With advances of 18 and 26 the ranges are 20 to 37, 39 to
    // 63, and 65 onwards.
    EXPECT_GT(mixed.litIn(20 + static_cast<int>(h) + 1, 0, 20 + static_cast<int>(h + zhe), Height),
              20);
    EXPECT_GT(mixed.litIn(20 + static_cast<int>(h + zhe) + 1, 0, Width, Height), 20);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextTest, TextCutAtTwoLinesDrawsNothingBeyondThem) {
    const auto cut = [&](const char* text, float left, float right) {
        clear();
        drawing->begin();
        drawing->setColor({1, 1, 1, 1});
        drawing->setFontMap(drawing->getFontCache().getFontMap(font.get()));
        drawing->drawText({20, 60}, text, left, right);
        drawing->end();
        glFinish();
        return Pixels(Width, Height);
    };
    // Six wide letters from column 20 run across both cut lines, so there is something to remove
    // on either side.
    const Pixels whole = drawn("WWWWWW", {20, 60});
    const Pixels picture = cut("WWWWWW", 40, 90);
    EXPECT_EQ(picture.litIn(0, 0, 40, Height), 0);
    EXPECT_EQ(picture.litIn(90, 0, Width, Height), 0);
    // Inside, the picture is the uncut one.
    int differing = 0;
    for (int y = 0; y < Height; ++y) {
        // Columns 40 and 89, next to the cut lines, are left out because a shortened glyph may be
        // sampled slightly differently at its new edge.
        for (int x = 41; x < 89; ++x) {
            differing += picture.at(x, y) != whole.at(x, y) ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(picture.litIn(85, 0, 90, Height), 0) << "a glyph across the line is drawn up to it";
}

#if !defined(_WIN32)
// A face of ASCII only: Cyrillic and Greek come from the face fontconfig names for them.
TEST_F(TextTest, CyrillicAndGreekInAFaceThatLacksThemDrawFromTheFallbackFace) {
    freetype::testing::TemporaryDirectory directory;
    freetype::testing::BdfFont bdf;
    bdf.glyphs.push_back(freetype::testing::solidGlyph(0, 5, 9)); // the missing-glyph box
    for (int code = 'A'; code <= 'Z'; ++code) {
        bdf.glyphs.push_back(freetype::testing::solidGlyph(code, 8, 12));
    }
    bdf.write(directory / "latin.bdf");
    // Loads a new font object on each call, so the font used with the fallback face keeps nothing
    // from the one drawn without it.
    const auto latin = [&] {
        return freetype::testing::loadFile(
            directory / "latin.bdf",
            freetype::testing::descriptor("Accidental Presidency", "Regular", 16.0f, 16.0f));
    };
    // The same pass as drawn(), but with a font chosen by the caller.
    const auto picture = [&](const freetype::Font* with, const char* text) {
        clear();
        drawing->begin();
        drawing->setColor({1, 1, 1, 1});
        drawing->setFontMap(drawing->getFontCache().getFontMap(with));
        drawing->drawText({20, 60}, text);
        drawing->end();
        glFinish();
        return Pixels(Width, Height);
    };
    const std::string cyrillic = "\xD0\x96\xD0\xB8\xD0\xB7\xD0\xBD\xD1\x8C"; // Жизнь
    const std::string greek = "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1";    // Ωμέγα

    // Without any other face, each letter is the box: 5 × 9 pixels, all lit.
    {
        // Lives only to the end of this block, so the setting with DejaVu below is set up after
        // this one is gone.
        freetype::testing::FontconfigSetting none(false);
        FontPointer boxes = latin();
        ASSERT_NE(boxes, nullptr);
        // Five letters at 5 × 9 = 45 pixels each make 225, which also shows that no two boxes
        // overlap.
        EXPECT_EQ(picture(boxes.get(), cyrillic.c_str()).litTotal(), 5 * 45);
        drawing->getFontCache().clear();
    }

    freetype::testing::FontconfigSetting fonts;
    // The returned path is opened with FreeType below, so the reference bitmaps come from the very
    // file that serves as the fallback.
    const std::string dejaVu = fonts.add(freetype::testing::DejaVuSans, "DejaVuSans.ttf");
    FontPointer main = latin();
    ASSERT_NE(main, nullptr);
    // FreeType's own bitmaps of the letters in DejaVu at the same size: the drawn picture has
    // their ink, letter by letter where the advances put them.
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, dejaVu.c_str(), 0, &face), 0);
    FT_Set_Pixel_Sizes(face, 16, 16);
    for (const std::string& text : {cyrillic, greek}) {
        SCOPED_TRACE(text);
        const Pixels drawnText = picture(main.get(), text.c_str());
        float pen = 20.0f;
        int expectedInk = 0;
        // Ends inside the body, when next() decodes the terminating zero.
        for (const char* at = text.c_str();;) {
            const char32_t code = freetype::utf8::next(at);
            if (code == 0) {
                break;
            }
            // Each load overwrites the face's single glyph slot, so the letter's bitmap and
            // metrics must be used before the next one is loaded.
            ASSERT_EQ(FT_Load_Char(face, code, FT_LOAD_RENDER), 0);
            const FT_GlyphSlot slot = face->glyph;
            int ink = 0;
            for (unsigned y = 0; y < slot->bitmap.rows; ++y) {
                for (unsigned x = 0; x < slot->bitmap.width; ++x) {
                    // Leaves faint edge pixels out of the ink. In whole numbers 17 * 255 / 256 is
                    // 16 and does not count, while 18 gives 17 and does. Rows are stepped by
                    // pitch, which can be larger than the width.
                    ink += slot->bitmap.buffer[y * slot->bitmap.pitch + x] * 255 / 256 > 16 ? 1 : 0;
                }
            }
            const int left = static_cast<int>(pen) + slot->bitmap_left;
            // bitmap_top counts rows upwards from the baseline at 60, so a letter rising 12 starts
            // at row 48.
            const int top = 60 - slot->bitmap_top;
            // Cutting off the pen's fraction can put the letter a pixel off, so the area is one
            // larger each way and half the ink is enough; the total is checked more tightly below.
            EXPECT_GT(drawnText.litIn(left, top, left + static_cast<int>(slot->bitmap.width) + 1,
                                      top + static_cast<int>(slot->bitmap.rows) + 1),
                      ink / 2)
                << "ink where FreeType puts the letter";
            expectedInk += ink;
            // FreeType gives the advance in 64ths of a pixel: 640 moves the pen by 10.
            pen += static_cast<float>(slot->metrics.horiAdvance) / 64.0f;
        }
        // Allows five per cent either way, so 400 inked pixels may come out as 380 to 420.
        EXPECT_NEAR(drawnText.litTotal(), expectedInk, expectedInk / 20) << "and about as much";
    }
    // The face goes first, since closing the library destroys the faces still open in it.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
#endif

} // namespace
} // namespace quorin::gui3d::testing
