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

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace quorin::gui3d::testing {
namespace {

using graphics::Point;
using graphics::Rect;

constexpr int Width = 200;
constexpr int Height = 100;

class TextTest : public ::testing::Test {
protected:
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
        renderContext = graphics3d::Context::lookup();
        drawing = std::make_unique<Context>(renderContext);
        glViewport(0, 0, Width, Height);
        glDrawBuffer(GL_BACK);
        glReadBuffer(GL_BACK);
    }
    void TearDown() override {
        // The maps' textures go while the window's context is still current.
        drawing.reset();
        window.reset();
    }

    void clear() {
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Draws `text` in white with its baseline starting at `at`, and reads the picture back.
    Pixels drawn(const char* text, Point at) {
        clear();
        drawing->begin();
        drawing->setColor({1, 1, 1, 1});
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
    FontMap* map = FontMap::create(font.get());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getClassPath(), "Object:FontMap");
    const graphics::Image& atlas = font->getAtlas();
    const graphics3d::Texture2D* texture = map->getTexture();
    EXPECT_EQ(texture->getWidth(), graphics3d::Texture2D::powerOfTwo(atlas.getWidth()));
    EXPECT_EQ(texture->getHeight(), graphics3d::Texture2D::powerOfTwo(atlas.getHeight()));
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
        EXPECT_EQ(glyph.bottom, static_cast<float>(record.height) - record.bearingY);
        EXPECT_LE(glyph.s1, 1.0f);
        EXPECT_LE(glyph.t1, 1.0f);
    }
    // The texture holds the atlas: read it back and compare a glyph's pixels.
    std::vector<std::uint8_t> texels(static_cast<std::size_t>(tw * th));
    glBindTexture(GL_TEXTURE_2D, texture->getTextureName());
    renderContext->getTextureStack().reset();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, texels.data());
    const freetype::FontGlyph& h = font->getGlyph('H');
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
        {"\xC3\xA9\xC3\xBF", "U+00E9 and U+00FF (UTF-8) use the atlas entries 0xE9 and 0xFF"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.why);
        float advance = 0;
        float top = 0;
        float bottom = 0;
        for (const char* at = each.text.c_str(); *at != '\0';) {
            const freetype::FontGlyph& g =
                font->getGlyph(static_cast<std::uint8_t>(freetype::utf8::next(at)));
            advance += g.advanceX;
            top = std::max(top, g.bearingY);
            bottom = std::max(bottom, static_cast<float>(g.height) - g.bearingY);
        }
        const Rect box = drawing->measureText(each.text.c_str());
        EXPECT_FLOAT_EQ(box.x, 0.0f);
        EXPECT_FLOAT_EQ(box.y, -top);
        EXPECT_FLOAT_EQ(box.width, advance);
        EXPECT_FLOAT_EQ(box.height, top + bottom);
    }
    EXPECT_EQ(drawing->measureText("   ").height, 0.0f);
    EXPECT_GT(drawing->measureText("Hg").height, drawing->measureText("H").height);
    EXPECT_EQ(drawing->measureText("\xC3\xA9").width, font->getGlyph(0xE9).advanceX)
        << "é has a glyph in DejaVu";
}

TEST_F(TextTest, DrawnTextLightsPixelsInsideItsMeasuredBoxAndNowhereElse) {
    const Point at{20.0f, 60.0f};
    for (const char* text : {"Hg", "Quorin", "\xC3\xA9t\xC3\xA9"}) {
        SCOPED_TRACE(text);
        const Pixels picture = drawn(text, at);
        const Rect box = drawing->measureText(text);
        const int x0 = static_cast<int>(std::floor(at.x + box.x));
        const int y0 = static_cast<int>(std::floor(at.y + box.y));
        const int x1 = static_cast<int>(std::ceil(at.x + box.x + box.width));
        const int y1 = static_cast<int>(std::ceil(at.y + box.y + box.height));
        const int inside = picture.litIn(x0 - 1, y0 - 1, x1 + 1, y1 + 1);
        EXPECT_GT(inside, 40) << "the glyphs are drawn";
        EXPECT_EQ(picture.litTotal(), inside) << "nothing lies outside the measured box";
        // Ink above and below the baseline for a descender, white at full coverage.
        EXPECT_GT(picture.litIn(x0, y0, x1, static_cast<int>(at.y)), 0);
        long brightest = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                brightest = std::max(brightest, picture.at(x, y) & 0xFF);
            }
        }
        EXPECT_GE(brightest, 0xF0);
    }
    // The capital H's left stem: a column of ink right of the pen by the glyph's bearing.
    const Pixels h = drawn("H", at);
    const Glyph& glyph = drawing->getFontMap()->getGlyph('H');
    const int stem = static_cast<int>(at.x + glyph.left) + 1;
    EXPECT_EQ(
        h.litIn(stem, static_cast<int>(at.y - glyph.top) + 1, stem + 1, static_cast<int>(at.y) - 1),
        static_cast<int>(glyph.top) - 2);
    EXPECT_EQ(h.litIn(0, 0, Width, static_cast<int>(at.y - glyph.top) - 1), 0);
    EXPECT_EQ(h.litIn(0, static_cast<int>(at.y) + 1, Width, Height), 0) << "H sits on the line";
}

TEST_F(TextTest, ThePassMapsPixelsFromTheTopLeftAndRestoresBothMatrices) {
    // Matrices someone else left: they must be the same after the pass.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -1, 1, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    renderContext->getMatrixStack().setMode(GL_MODELVIEW);
    std::array<float, 16> projection{};
    std::array<float, 16> modelView{};
    glGetFloatv(GL_PROJECTION_MATRIX, projection.data());
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView.data());

    clear();
    drawing->begin();
    EXPECT_EQ(drawing->getWidth(), Width);
    EXPECT_EQ(drawing->getHeight(), Height);
    drawing->setColor({1, 0, 0, 0});
    drawing->fillRect({0, 0, 1, 1});
    drawing->setColor({0, 1, 0, 0});
    drawing->fillRect({Width - 1, Height - 1, 1, 1});
    drawing->setColor({0, 0, 1, 0});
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
    EXPECT_GE(picture.litIn(50, 20, 72, 32), 56);

    std::array<float, 16> projectionAfter{};
    std::array<float, 16> modelViewAfter{};
    glGetFloatv(GL_PROJECTION_MATRIX, projectionAfter.data());
    glGetFloatv(GL_MODELVIEW_MATRIX, modelViewAfter.data());
    EXPECT_EQ(projectionAfter, projection);
    EXPECT_EQ(modelViewAfter, modelView);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST)) << "the 3D pass sets its own depth state";
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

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
    EXPECT_EQ(renderContext->getTextureStack().get(0), map->getTexture());
    drawing->drawText({0, 50}, "A");
    drawing->drawText({30, 50}, "B");
    EXPECT_EQ(drawing->getPrimitive(), Context::TextQuads);
    drawing->strokeRect({0, 0, 5, 5});
    EXPECT_EQ(drawing->getPrimitive(), Context::NoPrimitive);
    drawing->drawText({60, 50}, "C");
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
    EXPECT_GT(picture.litIn(0, 20, Width, 60), 40) << "and the three letters";
}

TEST_F(TextTest, TheCacheMakesOneMapPerFontAndRemembersAFontWithoutOne) {
    FontCache& cache = drawing->getFontCache();
    FontMap* first = cache.getFontMap(font.get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache.getFontMap(font.get()), first);
    FontPointer other = dejaVu(12.0f);
    FontMap* second = cache.getFontMap(other.get());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(cache.getCount(), 2);
    EXPECT_EQ(cache.getFontMap(nullptr), nullptr);
    EXPECT_EQ(cache.getFontMap(nullptr), nullptr);
    EXPECT_EQ(cache.getCount(), 3) << "the missing map is stored, not made again";
    // Without a font map there is nothing to draw or measure, and nothing breaks.
    drawing->setFontMap(nullptr);
    EXPECT_EQ(drawing->measureText("Hg"), (Rect{0, 0, 0, 0}));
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

} // namespace
} // namespace quorin::gui3d::testing
