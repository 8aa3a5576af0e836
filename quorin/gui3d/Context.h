#pragma once

#include "quorin/Export.h"
#include "quorin/freetype/PlacedGlyph.h"
#include "quorin/freetype/Shaping.h"
#include "quorin/graphics/Point.h"
#include "quorin/graphics/Rect.h"
#include "quorin/gui3d/Color.h"
#include "quorin/gui3d/FontCache.h"
#include "quorin/object/Object.h"

#include <cstdint>
#include <vector>

namespace quorin::graphics3d {
class Context;
class FrameBuffer;
class MatrixStack;
class ModeStack;
} // namespace quorin::graphics3d

namespace quorin::gui3d {

class FontMap;

// The interface's drawing context: a two-dimensional pass in window pixels (origin top left,
// y down) over the 3D state of a rendering context, with filled rectangles, outlines and text.
// Consecutive shapes of one kind share one glBegin, and a text run binds its texture once.
// Everything runs on the thread where the rendering context is current.
class QUORIN_EXPORT Context : public object::Object {
    QUORIN_CLASS_PATH(Object, "Context")

public:
    // What the open glBegin draws.
    enum Primitive : std::int32_t {
        NoPrimitive = 0,
        FilledQuads = 1,
        TextQuads = 6,
    };

    // Holds a reference to the rendering context.
    explicit Context(graphics3d::Context* renderContext);
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    // Releases the cached font maps, then the rendering context.
    ~Context() override;

    // Starts a pass over the whole frame buffer: pixel projection, no depth, culling, lighting
    // or textures, scissored to the frame buffer. The matrices are saved for end().
    void begin();
    // Closes the open primitive and restores both matrices. Depth, culling and lighting stay
    // off: the next 3D pass sets what it needs.
    void end();
    // Closes the open primitive.
    void flush();

    // The colour of the next shapes, and of the next text run when it starts.
    void setColor(const Color& newColor);
    // The font of drawText. Closes the open primitive, so runs of two fonts never share one.
    void setFontMap(FontMap* map);

    // Fills `rect` in the current colour.
    void fillRect(const graphics::Rect& rect);
    // A one-pixel outline.
    void strokeRect(const graphics::Rect& rect);
    // One line of UTF-8 text whose baseline starts at `point` (ill-formed sequences draw as
    // U+FFFD). Text of the codes 0 to 127 takes one atlas glyph per byte; other text is laid out
    // by its font (see setShaping), its glyphs beyond the atlas uploaded first. Needs a font
    // map; without one it draws nothing.
    void drawText(graphics::Point point, const char* text);
    // The same, with every glyph cut at the vertical lines x = `left` and x = `right`: what lies
    // outside them is not drawn, a glyph across one is drawn up to it.
    void drawText(graphics::Point point, const char* text, float left, float right);
    // The line's box relative to its start on the baseline: (0, -highest top, advance sum,
    // highest top + deepest bottom). (0, 0, 0, 0) for the empty text or without a font map.
    graphics::Rect measureText(const char* text) const;

    // How text becomes glyphs (freetype::Shaping): by default only the runs that need it are
    // shaped, so Latin text draws glyph by glyph as it always has.
    void setShaping(freetype::Shaping newShaping) noexcept { shaping = newShaping; }
    freetype::Shaping getShaping() const noexcept { return shaping; }

    // The font cache, the current font map and colour, the primitive being drawn, the
    // viewport size, and the rendering context drawn in.
    FontCache& getFontCache() noexcept { return fontCache; }
    FontMap* getFontMap() const noexcept { return fontMap; }
    const Color& getColor() const noexcept { return color; }
    Primitive getPrimitive() const noexcept { return primitive; }
    std::int32_t getWidth() const noexcept { return width; }
    std::int32_t getHeight() const noexcept { return height; }
    graphics3d::Context* getRenderContext() const noexcept { return renderContext; }

private:
    void startText();
    bool usePage(std::int32_t page);
    void drawLaidOut(graphics::Point point, const char* text, float left, float right);

    graphics3d::Context* renderContext;
    graphics3d::MatrixStack* matrixStack;
    graphics3d::ModeStack* modeStack;
    graphics3d::FrameBuffer* frameBuffer;
    Primitive primitive = NoPrimitive;
    std::int32_t width;
    std::int32_t height;
    FontCache fontCache;
    FontMap* fontMap = nullptr;
    Color color;
    freetype::Shaping shaping = freetype::Shaping::Automatic;
    // The atlas page whose texture the open text run has bound.
    std::int32_t textPage = 0;
    // The glyphs of the last line laid out, kept so that drawing allocates only when a line is
    // longer than any before it.
    mutable std::vector<freetype::PlacedGlyph> placed;
};

} // namespace quorin::gui3d
