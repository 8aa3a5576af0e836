// Text: drawing the intersection program's label through the interface's drawing context,
// beside the glyph loop it ran before text was UTF-8 (the same quads from the same font map);
// and laying out a paragraph, shaped and glyph by glyph, beside plain FreeType and plain
// HarfBuzz doing the same job on the same face. Each entry's `advance` counter is the line's
// width, the correctness column: the framework's shaped width against HarfBuzz's own, its
// plain width against FreeType's own sum of advances.
#include "bench/ProcessorClock.h"
#include "quorin/freetype/Font.h"
#include "quorin/freetype/FontFactory.h"
#include "quorin/graphics3d/Context.h"
#include "quorin/graphics3d/Texture2D.h"
#include "quorin/gui3d/Context.h"
#include "quorin/gui3d/FontMap.h"
#include "quorin/io/SystemFile.h"
#include "quorin/platform/Display.h"
#include "quorin/platform/Rendering.h"
#include "quorin/platform/WindowEvents.h"

#include <GL/gl.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using quorin::freetype::Font;
using quorin::freetype::Shaping;

// The program's face and size, and its widest label.
const char* const LabelFont =
    "/usr/share/fonts/truetype/liberation/LiberationSansNarrow-Regular.ttf";
// The label is plain ASCII, so the byte loop in BM_LabelBefore, which takes one glyph per byte,
// walks the same characters as a UTF-8 reader.
const char* const Label = "Cube+AlignedBox  Cube+Box  AlignedBox+Box  ";
const char* const ParagraphFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Both loadFont and PlainFace use this size; the advance counters can be compared only while the
// two agree.
constexpr float Pixels = 24.0f;

// About 450 characters of English, and of Arabic.
const std::string Latin =
    "The interface toolkit has a button and a label, and text that stops at code 255 cannot "
    "show a Cyrillic word, a Greek one or an arrow; a long label runs off its frame, and "
    "nothing measures a string before it is drawn. Shaping gives each run of text its kerning, "
    "its ligatures and its combining marks, and puts right-to-left runs in their reading "
    "order, while a plain path keeps one glyph per character where nothing needs more. "
    "Office affluent waffles, AV WA To Ty: the pairs that kerning moves.";
const std::string Arabic =
    "\xd9\x86\xd8\xb5 \xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a \xd9\x82\xd8\xb5\xd9\x8a\xd8\xb1 "
    "\xd9\x84\xd9\x84\xd8\xaa\xd8\xac\xd8\xb1\xd8\xa8\xd8\xa9 \xd9\x85\xd9\x86 \xd8\xa7\xd9\x84"
    "\xd9\x8a\xd9\x85\xd9\x8a\xd9\x86 \xd8\xa5\xd9\x84\xd9\x89 \xd8\xa7\xd9\x84\xd9\x8a\xd8\xb3"
    "\xd8\xa7\xd8\xb1 \xd9\x88\xd8\xa7\xd9\x84\xd8\xad\xd8\xb1\xd9\x88\xd9\x81 \xd8\xaa\xd8\xaa"
    "\xd8\xb5\xd9\x84 \xd8\xa8\xd8\xa8\xd8\xb9\xd8\xb6\xd9\x87\xd8\xa7 ";

// Six copies end to end. The sentence ends in a space, which keeps the last word of one copy apart
// from the first word of the next, where Arabic letters would otherwise join.
std::string arabicParagraph() {
    std::string text;
    for (int i = 0; i < 6; ++i) {
        text += Arabic;
    }
    return text;
}

// Deleter for std::unique_ptr that gives back one reference through release() instead of calling
// delete. unique_ptr does not call it for a null pointer.
struct Release {
    void operator()(quorin::object::Object* object) const { object->release(); }
};

// The caller owns the returned reference. The file is held by a local owner, so it is released
// only after load has returned.
std::unique_ptr<Font, Release> loadFont(const char* path) {
    quorin::freetype::Descriptor wanted;
    wanted.size = {Pixels, Pixels};
    std::unique_ptr<quorin::io::SystemFile, Release> file(
        quorin::io::SystemFile::open(path, quorin::io::SystemFile::ForReading));
    return std::unique_ptr<Font, Release>(quorin::freetype::FontFactory::load(wanted, *file));
}

// A hidden window with a current OpenGL context, the interface's drawing context over it and the
// label font's map.
struct Surface {
    // Takes every window event and does nothing with it; the handlers that return a bool answer
    // false.
    struct Ignored final : quorin::platform::WindowEvents {
        void created(quorin::platform::NativeWindow*) override {}
        void destroyed() override {}
        void moved(int, int) override {}
        void resized(int, int) override {}
        void exposed(const quorin::platform::WindowRect&) override {}
        void closeRequested() override {}
        void activated(bool) override {}
        void focusChanged(bool) override {}
        bool key(const quorin::platform::KeyEvent&) override { return false; }
        bool text(std::uint32_t, std::uint32_t) override { return false; }
        bool pointerMoved(const quorin::platform::PointerEvent&) override { return false; }
        bool pointerButton(const quorin::platform::PointerEvent&, quorin::platform::Button,
                           bool) override {
            return false;
        }
        bool wheel(const quorin::platform::PointerEvent&, float) override { return false; }
        void pointerEntered(const quorin::platform::PointerEvent&) override {}
        void pointerLeft() override {}
    };

    // Each step needs the one before it: window, pixel format, OpenGL context, then the font and
    // drawing context once that context is current. An early return leaves map null, which is what
    // the label benchmarks test, and leaves whatever was already made for the destructor to free.
    Surface() {
        if (!quorin::platform::display().isAvailable()) {
            return;
        }
        quorin::platform::WindowOptions options;
        options.className = "quorin::bench::text";
        options.title = "text";
        options.width = 300;
        options.height = 300;
        options.visible = false;
        window = quorin::platform::display().createWindow(options, &events);
        if (window == nullptr) {
            return;
        }
        quorin::platform::PixelFormat request;
        request.flags = quorin::platform::PixelFormat::DrawToWindow |
                        quorin::platform::PixelFormat::SupportOpenGL |
                        quorin::platform::PixelFormat::DoubleBuffer;
        request.colorBits = 24;
        request.depthBits = 24;
        quorin::platform::Rendering& rendering = quorin::platform::rendering();
        const int format = rendering.choosePixelFormat(window, request);
        // A format of 0 is taken to mean that nothing matched the request.
        if (format == 0 || !rendering.setPixelFormat(window, format)) {
            return;
        }
        gl = rendering.createContext(window);
        if (gl == nullptr || !rendering.makeCurrent(window, gl)) {
            return;
        }
        font = loadFont(LabelFont);
        drawing = std::make_unique<quorin::gui3d::Context>(quorin::graphics3d::Context::lookup());
        map = drawing->getFontCache().getFontMap(font.get());
    }
    // The drawing context goes first, while the OpenGL context it drew with is still current. That
    // context is then made not current and deleted, and the window it was created for goes last.
    // The font and the event sink are members, so they outlive this whole body.
    ~Surface() {
        drawing.reset();
        quorin::platform::rendering().makeCurrent(nullptr, nullptr);
        if (gl != nullptr) {
            quorin::platform::rendering().deleteContext(gl);
        }
        if (window != nullptr) {
            quorin::platform::display().destroyWindow(window);
        }
    }

    // The window is given this member's address, so a Surface has to stay where it was built;
    // surface() keeps it in a static.
    Ignored events;
    quorin::platform::NativeWindow* window = nullptr;
    quorin::platform::NativeGLContext* gl = nullptr;
    std::unique_ptr<Font, Release> font;
    std::unique_ptr<quorin::gui3d::Context> drawing;
    // Borrowed from the font cache of drawing, so it must not be used after drawing is reset. Null
    // means that the setup did not finish.
    quorin::gui3d::FontMap* map = nullptr;
};

// Built on the first call and shared by both label benchmarks. A setup that failed is not tried
// again: each later caller sees the same null map and skips.
Surface& surface() {
    static Surface made;
    return made;
}

// The label as the framework draws it now.
void BM_LabelNow(benchmark::State& state) {
    Surface& on = surface();
    if (on.map == nullptr) {
        state.SkipWithError("no display, OpenGL context or label font");
        return;
    }
    for (auto _ : state) {
        on.drawing->begin();
        on.drawing->setColor({1, 1, 1, 0});
        on.drawing->setFontMap(on.map);
        on.drawing->drawText({10, 280}, Label);
        on.drawing->end();
    }
    // Waits for the queued drawing to finish. The benchmark library stops its timer when the loop
    // ends, so neither this wait nor the measuring below is counted.
    glFinish();
    state.counters["advance"] = on.drawing->measureText(Label).width;
}
BENCHMARK(BM_LabelNow);

// The label as it was drawn before: the same pass, and the byte loop of the earlier drawText.
void BM_LabelBefore(benchmark::State& state) {
    Surface& on = surface();
    if (on.map == nullptr) {
        state.SkipWithError("no display, OpenGL context or label font");
        return;
    }
    float advance = 0.0f;
    for (auto _ : state) {
        on.drawing->begin();
        on.drawing->setColor({1, 1, 1, 0});
        on.drawing->setFontMap(on.map);
        // The texture is bound before glBegin, because OpenGL does not allow a bind between
        // glBegin and glEnd. All the glyphs share this one texture, so the whole label fits in one
        // batch of quads.
        quorin::graphics3d::Context::current()->getTextureStack().bind(on.map->getTexture());
        glEnable(GL_TEXTURE_2D);
        glColor3f(1, 1, 1);
        glEnable(GL_BLEND);
        glBegin(GL_QUADS);
        float pen = 10.0f;
        const float baseline = 280.0f;
        for (const char* each = Label; *each != '\0'; ++each) {
            // char may be signed; the cast keeps a byte above 127 from turning into a negative
            // glyph number.
            const quorin::gui3d::Glyph& g = on.map->getGlyph(static_cast<std::uint8_t>(*each));
            // The quad starts at the glyph's left offset from the pen and runs from baseline - top
            // to baseline + bottom. With the baseline at 280, a top of 17 and a bottom of 5 give
            // 263 to 285.
            const float x0 = pen + g.left;
            glTexCoord2f(g.s0, g.t0);
            glVertex2f(x0, baseline - g.top);
            glTexCoord2f(g.s1, g.t0);
            glVertex2f(x0 + g.width, baseline - g.top);
            glTexCoord2f(g.s1, g.t1);
            glVertex2f(x0 + g.width, baseline + g.bottom);
            glTexCoord2f(g.s0, g.t1);
            glVertex2f(x0, baseline + g.bottom);
            pen += g.advance;
        }
        glEnd();
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        on.drawing->end();
        // Takes off the starting position, so that the counter holds a width: a pen that ends at
        // 350 gives 340.
        advance = pen - 10.0f;
    }
    glFinish();
    state.counters["advance"] = advance;
}
BENCHMARK(BM_LabelBefore);

// The benchmark argument picks the text: 0 is Latin, anything else Arabic. Both strings live until
// the program exits, so the reference stays valid.
const std::string& paragraph(int which) {
    static const std::string arabic = arabicParagraph();
    return which == 0 ? Latin : arabic;
}

Font& paragraphFont() {
    static std::unique_ptr<Font, Release> font = loadFont(ParagraphFont);
    return *font;
}

// The framework's layout of the paragraph: shaped, or one glyph per character.
void BM_LayoutShaped(benchmark::State& state) {
    const std::string& text = paragraph(static_cast<int>(state.range(0)));
    // Kept outside the loop so that its storage can serve every iteration and the glyph count can
    // be read afterwards.
    std::vector<quorin::freetype::PlacedGlyph> placed;
    float advance = 0.0f;
    for (auto _ : state) {
        advance = paragraphFont().layout(text.c_str(), Shaping::Always, placed);
        benchmark::DoNotOptimize(placed.data());
    }
    state.counters["advance"] = advance;
    state.counters["glyphs"] = static_cast<double>(placed.size());
}
BENCHMARK(BM_LayoutShaped)->Arg(0)->Arg(1);

// The same loop as BM_LayoutShaped with only the shaping mode changed, so the difference in time
// between the two is the price of shaping.
void BM_LayoutPlain(benchmark::State& state) {
    const std::string& text = paragraph(static_cast<int>(state.range(0)));
    std::vector<quorin::freetype::PlacedGlyph> placed;
    float advance = 0.0f;
    for (auto _ : state) {
        advance = paragraphFont().layout(text.c_str(), Shaping::Never, placed);
        benchmark::DoNotOptimize(placed.data());
    }
    state.counters["advance"] = advance;
    state.counters["glyphs"] = static_cast<double>(placed.size());
}
BENCHMARK(BM_LayoutPlain)->Arg(0)->Arg(1);

// The same face opened by plain FreeType, at the same size.
struct PlainFace {
    PlainFace() {
        FT_Init_FreeType(&library);
        FT_New_Face(library, ParagraphFont, 0, &face);
        // The size must be set before the HarfBuzz font is created, which takes its scale from the
        // face's size at that moment.
        FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(Pixels), static_cast<FT_UInt>(Pixels));
        shaper = hb_ft_font_create_referenced(face);
        // HarfBuzz's FreeType fonts load glyphs unhinted unless told otherwise. These flags match
        // the ones BM_PlainFreetype loads with, so both sum hinted advances.
        hb_ft_font_set_load_flags(shaper, FT_LOAD_DEFAULT);
        buffer = hb_buffer_create();
    }
    // The HarfBuzz font holds its own reference to the face, so it is destroyed before the face,
    // and the library goes after everything opened from it.
    ~PlainFace() {
        hb_buffer_destroy(buffer);
        hb_font_destroy(shaper);
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    hb_font_t* shaper = nullptr;
    hb_buffer_t* buffer = nullptr;
};

PlainFace& plainFace() {
    static PlainFace face;
    return face;
}

// Decodes UTF-8 into code points. The text must be well formed: the lead byte alone decides the
// length, and the bytes that follow are not checked.
std::vector<std::uint32_t> codesOf(const std::string& text) {
    std::vector<std::uint32_t> codes;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four. Each later byte adds six bits, so D0 96 gives 0x10, then 0x10 << 6 | 0x16 = 0x416.
        std::uint32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length; ++k) {
            code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        codes.push_back(code);
        i += static_cast<std::size_t>(length);
    }
    return codes;
}

// Plain FreeType: each character's glyph loaded and its advance summed, as a program without a
// glyph cache does it.
void BM_PlainFreetype(benchmark::State& state) {
    // Decoded before the loop, so the time covers only the character lookup and the glyph loading.
    const std::vector<std::uint32_t> codes = codesOf(paragraph(static_cast<int>(state.range(0))));
    PlainFace& plain = plainFace();
    float advance = 0.0f;
    for (auto _ : state) {
        FT_Pos sum = 0;
        for (const std::uint32_t code : codes) {
            // FreeType returns 0 on success; a glyph that fails to load adds nothing to the width.
            // A character the face lacks has index 0, and the advance of that substitute glyph is
            // counted.
            if (FT_Load_Glyph(plain.face, FT_Get_Char_Index(plain.face, code), FT_LOAD_DEFAULT) ==
                0) {
                sum += plain.face->glyph->metrics.horiAdvance;
            }
        }
        // FreeType's metrics are in 64ths of a pixel, so a sum of 832 is 13 pixels. Summing whole
        // numbers and dividing once keeps rounding out of the loop.
        advance = static_cast<float>(sum) / 64.0f;
        benchmark::DoNotOptimize(sum);
    }
    state.counters["advance"] = advance;
}
BENCHMARK(BM_PlainFreetype)->Arg(0)->Arg(1);

// Plain HarfBuzz: one buffer reused, the paragraph shaped in one direction, advances summed.
void BM_PlainHarfBuzz(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const std::string& text = paragraph(which);
    PlainFace& plain = plainFace();
    float advance = 0.0f;
    for (auto _ : state) {
        // Clearing keeps the buffer's memory but drops its text and direction, so both have to be
        // set again in each iteration.
        hb_buffer_clear_contents(plain.buffer);
        hb_buffer_add_utf8(plain.buffer, text.c_str(), static_cast<int>(text.size()), 0,
                           static_cast<int>(text.size()));
        hb_buffer_set_direction(plain.buffer, which == 0 ? HB_DIRECTION_LTR : HB_DIRECTION_RTL);
        // Fills in only what is still unset, here the script and language, so it must come after
        // the text and leaves the chosen direction alone.
        hb_buffer_guess_segment_properties(plain.buffer);
        hb_shape(plain.shaper, plain.buffer, nullptr, 0);
        unsigned count = 0;
        // The array belongs to the buffer and is valid only until the buffer next changes, so it
        // is summed before the next clear.
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(plain.buffer, &count);
        hb_position_t sum = 0;
        for (unsigned i = 0; i < count; ++i) {
            sum += positions[i].x_advance;
        }
        advance = static_cast<float>(sum) / 64.0f;
    }
    state.counters["advance"] = advance;
}
BENCHMARK(BM_PlainHarfBuzz)->Arg(0)->Arg(1);

// Registered beside the others so that its figure comes from the same run as theirs.
BENCHMARK(quorin::bench::BM_ProcessorClock);

} // namespace

// Supplies main, which reads the library's flags and runs the registered entries. A filter that
// leaves out both label benchmarks means no window or OpenGL context is made, since only they call
// surface().
BENCHMARK_MAIN();
