/*
 * Draws the flat interface in immediate-mode OpenGL, collecting shapes of one kind in an open
 * glBegin that the primitive field keeps track of. Fills and text either continue the batch or
 * have flush() close it first, because OpenGL accepts little besides vertex data between glBegin
 * and glEnd. begin() and end() must be paired, since one pops the matrices the other pushed. Text
 * takes its texture and glyph rectangles from the font map set beforehand.
 */
#include "quorin/gui3d/Context.h"

#include "quorin/graphics3d/Context.h"
#include "quorin/graphics3d/Texture2D.h"
#include "quorin/gui3d/FontMap.h"

#include "quorin/graphics3d/GL.h"

#include <algorithm>

namespace quorin::gui3d {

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
    width = frameBuffer->width();
    height = frameBuffer->height();

    matrixStack->setMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Passing the height as bottom and 0 as top turns y downwards: in a 600-pixel frame buffer y =
    // 0 is the top edge and y = 600 the bottom one.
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

    glScissor(0, frameBuffer->height() - height, width, height);
    glEnable(GL_SCISSOR_TEST);

    glShadeModel(GL_FLAT);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // The next 3D pass applies its material, shader and mode again.
    if (graphics3d::Context* current = graphics3d::Context::current()) {
        current->getMaterialStack().reset();
        current->getShaderStack().reset();
        current->getModeStack().reset();
    }
}

void Context::end() {
    // The batch must be closed first: disabling state or popping a matrix between glBegin and
    // glEnd is an OpenGL error.
    flush();
    glDisable(GL_SCISSOR_TEST);
    glShadeModel(GL_SMOOTH);
    matrixStack->setMode(GL_MODELVIEW);
    glPopMatrix();
    matrixStack->setMode(GL_PROJECTION);
    glPopMatrix();
}

void Context::flush() {
    if (primitive == NoPrimitive) {
        return;
    }
    glEnd();
    // Only a text run switches texturing and blending on, so only its end switches them off; fills
    // that follow would otherwise be textured.
    if (primitive == TextQuads) {
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
    }
    primitive = NoPrimitive;
}

void Context::setColor(const Color& newColor) {
    color = newColor;
    // glColor3f is allowed inside an open batch, so rectangles of different colours can share one
    // glBegin.
    glColor3f(color.red, color.green, color.blue);
}

void Context::setFontMap(FontMap* map) {
    flush();
    fontMap = map;
}

void Context::fillRect(const graphics::Rect& r) {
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
    // A line loop joins its vertices into one outline, so each rectangle needs a glBegin of its
    // own and leaves no batch open.
    flush();
    glBegin(GL_LINE_LOOP);
    glVertex2f(r.x, r.y);
    glVertex2f(r.x, r.y + r.height);
    glVertex2f(r.x + r.width, r.y + r.height);
    glVertex2f(r.x + r.width, r.y);
    glEnd();
}

void Context::drawText(graphics::Point point, const char* text) {
    if (fontMap == nullptr || text == nullptr) {
        return;
    }
    if (primitive != TextQuads) {
        flush();
        primitive = TextQuads;
        if (graphics3d::Context* current = graphics3d::Context::current()) {
            current->getTextureStack().bind(fontMap->getTexture());
        }
        glEnable(GL_TEXTURE_2D);
        glColor3f(color.red, color.green, color.blue);
        glEnable(GL_BLEND);
        glBegin(GL_QUADS);
    }
    float pen = point.x;
    const float baseline = point.y;
    for (const char* each = text; *each != '\0'; ++each) {
        const Glyph& g = fontMap->getGlyph(static_cast<std::uint8_t>(*each));
        const float x0 = pen + g.left;
        glTexCoord2f(g.s0, g.t0);
        // With the baseline at 20, a top of 9 and a bottom of 3 put the quad between y = 11 and y
        // = 23.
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

graphics::Rect Context::measureText(const char* text) const {
    if (fontMap == nullptr || text == nullptr) {
        return {};
    }
    float sum = 0.0f;
    // Both extremes start at the baseline, so a glyph lying wholly above it adds no negative
    // depth. Advances 8 and 6, tops 9 and 7 and bottoms 0 and 3 give (0, -9, 14, 12).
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
