/*
 * Draws a flat, pixel-addressed pass with immediate-mode OpenGL, batching vertices for as long as
 * the kind of shape stays the same. The begin() call sets up projection and state, the drawing
 * calls emit vertices, and end() closes what is open and restores the matrices. The shared state
 * is the primitive field, which records what the open glBegin draws; OpenGL accepts few calls
 * inside one, so code that binds a texture or starts another shape closes the run first. Plain
 * ASCII text goes straight from glyph table to quads, while other text is laid out by the font and
 * may span several atlas pages.
 */
#include "quorin/gui3d/Context.h"

#include "quorin/freetype/Font.h"
#include "quorin/freetype/Utf8.h"
#include "quorin/graphics3d/Context.h"
#include "quorin/graphics3d/Texture2D.h"
#include "quorin/gui3d/FontMap.h"

#include "quorin/graphics3d/GL.h"

#include <algorithm>
#include <limits>

namespace quorin::gui3d {

// The two stacks and the frame buffer are plain pointers into the rendering context, so the
// reference taken here is what keeps them valid. The size is read through frameBuffer, which works
// because that member is declared ahead of width and height.
Context::Context(graphics3d::Context* renderContext)
    : renderContext(renderContext), matrixStack(&renderContext->getMatrixStack()),
      modeStack(&renderContext->getModeStack()), frameBuffer(&renderContext->getFrameBuffer()),
      width(frameBuffer->width()), height(frameBuffer->height()) {
    renderContext->retain();
}

Context::~Context() {
    // The maps' textures go while the rendering context is still held.
    fontCache.clear();
    renderContext->release();
}

void Context::begin() {
    primitive = NoPrimitive;
    // The size is read again for each pass, so a resized frame buffer is picked up here.
    width = frameBuffer->width();
    height = frameBuffer->height();

    matrixStack->setMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Bottom is the height and top is 0, which turns y downwards: in an 800 by 600 buffer (0, 0)
    // is the top left corner and (800, 600) the bottom right.
    glOrtho(0.0, width, height, 0.0, -1.0, 1.0);
    matrixStack->setMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);

    // OpenGL counts scissor rows from the bottom. The height was just read from the same buffer,
    // so the offset is 0 and the box covers it all.
    glScissor(0, frameBuffer->height() - height, width, height);
    glEnable(GL_SCISSOR_TEST);

    glShadeModel(GL_FLAT);
    // Only the blend function is set here; blending itself is switched on by a text run and off
    // again by flush(), so filled shapes are drawn opaque.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // The next 3D pass applies its material, shader and mode again.
    if (graphics3d::Context* current = graphics3d::Context::current()) {
        current->getMaterialStack().reset();
        current->getShaderStack().reset();
        current->getModeStack().reset();
    }
}

void Context::end() {
    // Matrix calls are not allowed between glBegin and glEnd, so the open run has to close before
    // the pops.
    flush();
    glDisable(GL_SCISSOR_TEST);
    glShadeModel(GL_SMOOTH);
    matrixStack->setMode(GL_MODELVIEW);
    // The pops mirror the pushes in begin(); each works on the stack of the matrix mode selected
    // just before it.
    glPopMatrix();
    matrixStack->setMode(GL_PROJECTION);
    glPopMatrix();
}

void Context::flush() {
    if (primitive == NoPrimitive) {
        return;
    }
    glEnd();
    // Texturing and blending were enabled by startText(). Left on, they would carry over into the
    // next filled rectangle.
    if (primitive == TextQuads) {
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
    }
    primitive = NoPrimitive;
}

// A colour may change inside an open glBegin, so this does not flush: rectangles of different
// colours still share one run.
void Context::setColor(const Color& newColor) {
    color = newColor;
    glColor3f(color.red, color.green, color.blue);
}

// The map is not retained here, so it must stay alive for as long as it is set.
void Context::setFontMap(FontMap* map) {
    flush();
    fontMap = map;
}

void Context::fillRect(const graphics::Rect& r) {
    // A run of rectangles is left open for the next one; flush(), or a shape of another kind, ends
    // it.
    if (primitive != FilledQuads) {
        flush();
        glBegin(GL_QUADS);
        primitive = FilledQuads;
    }
    glVertex2f(r.x, r.y);
    glVertex2f(r.x, r.y + r.height);
    glVertex2f(r.x + r.width, r.y + r.height);
    glVertex2f(r.x + r.width, r.y);
}

void Context::strokeRect(const graphics::Rect& r) {
    // A line loop joins its last vertex to its first, so two outlines cannot share a glBegin. This
    // one closes its own, and primitive stays at NoPrimitive as flush() left it.
    flush();
    glBegin(GL_LINE_LOOP);
    glVertex2f(r.x, r.y);
    glVertex2f(r.x, r.y + r.height);
    glVertex2f(r.x + r.width, r.y + r.height);
    glVertex2f(r.x + r.width, r.y);
    glEnd();
}

// Opens a text run with the atlas (page 0) bound, or keeps the one already open on whatever page
// it last used. The caller has checked that a font map is set.
void Context::startText() {
    if (primitive == TextQuads) {
        return;
    }
    flush();
    primitive = TextQuads;
    textPage = 0;
    if (graphics3d::Context* current = graphics3d::Context::current()) {
        current->getTextureStack().bind(fontMap->getTexture());
    }
    glEnable(GL_TEXTURE_2D);
    glColor3f(color.red, color.green, color.blue);
    glEnable(GL_BLEND);
    glBegin(GL_QUADS);
}

// Quads of one page share a glBegin; another page's texture needs a new one.
bool Context::usePage(std::int32_t page) {
    if (page == textPage) {
        return true;
    }
    graphics3d::Texture2D* texture = fontMap->getPageTexture(page);
    // The open run is untouched when a page has no texture, so the caller can skip this glyph and
    // go on with the next.
    if (texture == nullptr) {
        return false;
    }
    // A texture cannot be bound inside glBegin, hence the close, bind and reopen. The primitive
    // remains TextQuads throughout.
    glEnd();
    if (graphics3d::Context* current = graphics3d::Context::current()) {
        current->getTextureStack().bind(texture);
    }
    textPage = page;
    glBegin(GL_QUADS);
    return true;
}

void Context::drawText(graphics::Point point, const char* text) {
    if (fontMap == nullptr || text == nullptr) {
        return;
    }
    if (shaping == freetype::Shaping::Always || !freetype::utf8::isAscii(text)) {
        const float far = std::numeric_limits<float>::infinity();
        // Infinite limits make the cutting tests false for finite positions, so whole glyphs are
        // drawn.
        drawLaidOut(point, text, -far, far);
        return;
    }
    // ASCII is its own code: one atlas glyph per byte, nothing to look up or lock.
    startText();
    // An open run may have been left on another page by earlier laid-out text; ASCII glyphs lie on
    // the atlas.
    usePage(0);
    float pen = point.x;
    const float baseline = point.y;
    for (const char* each = text; *each != '\0'; ++each) {
        const Glyph& g = fontMap->getGlyph(static_cast<std::uint8_t>(*each));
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
}

void Context::drawText(graphics::Point point, const char* text, float left, float right) {
    if (fontMap == nullptr || text == nullptr) {
        return;
    }
    drawLaidOut(point, text, left, right);
}

void Context::drawLaidOut(graphics::Point point, const char* text, float left, float right) {
    // The glyphs go into the shared member vector, so the result lasts only until the next layout.
    fontMap->getFont()->layout(text, shaping, placed);
    bool beyondAtlas = false;
    for (const freetype::PlacedGlyph& each : placed) {
        beyondAtlas = beyondAtlas || each.page != 0;
    }
    // Textures are filled outside glBegin: a page that grew closes the open run first.
    if (beyondAtlas && fontMap->needsUpload()) {
        flush();
        fontMap->uploadPages();
    }
    startText();
    for (const freetype::PlacedGlyph& each : placed) {
        if (each.glyph.width == 0 || each.glyph.height == 0) {
            continue; // nothing to draw, a space for one
        }
        if (!usePage(each.page)) {
            continue;
        }
        const Glyph g = fontMap->glyphOf(each);
        float x0 = point.x + each.x + g.left;
        float x1 = x0 + g.width;
        const float y0 = point.y - each.y - g.top;
        const float y1 = point.y - each.y + g.bottom;
        if (x1 <= left || x0 >= right) {
            continue;
        }
        // Cutting moves the texture coordinate in proportion to the edge. With x 10 to 20, s 0.2
        // to 0.4 and left 15, s0 becomes 0.3 and x0 15. A right limit of 18 then takes 0.1 * 2 / 5
        // off s1, giving 0.36. The second cut works on the already shortened quad, where the ratio
        // of s to x is unchanged.
        float s0 = g.s0;
        float s1 = g.s1;
        if (x0 < left) {
            s0 += (s1 - s0) * (left - x0) / (x1 - x0);
            x0 = left;
        }
        if (x1 > right) {
            s1 -= (s1 - s0) * (x1 - right) / (x1 - x0);
            x1 = right;
        }
        glTexCoord2f(s0, g.t0);
        glVertex2f(x0, y0);
        glTexCoord2f(s1, g.t0);
        glVertex2f(x1, y0);
        glTexCoord2f(s1, g.t1);
        glVertex2f(x1, y1);
        glTexCoord2f(s0, g.t1);
        glVertex2f(x0, y1);
    }
}

// Chooses between table and layout by the same test as the unclipped drawText(), so a measured
// line matches the drawn one.
graphics::Rect Context::measureText(const char* text) const {
    if (fontMap == nullptr || text == nullptr) {
        return {};
    }
    if (shaping == freetype::Shaping::Always || !freetype::utf8::isAscii(text)) {
        const freetype::TextExtent extent = fontMap->getFont()->measure(text, shaping);
        return {0.0f, -extent.ascent, extent.width, extent.height};
    }
    float sum = 0.0f;
    // Both extremes start at 0, so the box reaches the baseline even if no glyph does. Tops 9 and
    // 7, bottoms 0 and 3 and advances 8 and 6 give (0, -9, 14, 12).
    float maxTop = 0.0f;
    float maxBottom = 0.0f;
    for (const char* each = text; *each != '\0'; ++each) {
        const Glyph& g = fontMap->getGlyph(static_cast<std::uint8_t>(*each));
        sum += g.advance;
        maxTop = std::max(maxTop, g.top);
        maxBottom = std::max(maxBottom, g.bottom);
    }
    return {0.0f, -maxTop, sum, maxTop + maxBottom};
}

} // namespace quorin::gui3d
