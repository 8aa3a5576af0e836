// The intersection program's picture drawn the most direct way, as a peer for the start-up and
// frame figures of bench/startup_bench.sh: one thread, one X connection, one GLX context, the
// glyphs of the text rendered by FreeType into one texture, a frame every 20 ms. No part of
// the framework: it is the baseline the framework's program is measured against, which is why
// it talks to Xlib, GLX and FreeType itself.
//
//   bench_bare_intersection <font file>
//
// It draws what the program shows after its setup: the three lit solids where the program's
// generators first place them, the three buttons and the label with the intersecting pairs
// (re-tested every frame). It runs until its window is closed.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

// The program's generators: never seeded, a linear congruential step, uniform in a range.
struct Uniform {
    // Both bounds can be reached: a masked state of 0 gives minimum and 0x7FFFFFFF gives maximum.
    float minimum, maximum;
    std::uint32_t state = 0;
    float sample() {
        // Unsigned arithmetic wraps modulo 2^32, which the step relies on. From state 0 the first
        // value is 2531011, so every fresh generator starts with the same u of about 0.00118.
        state = state * 214013u + 2531011u;
        // The mask drops the top bit, so the quotient lies between 0 and 1 inclusive. With a range
        // of -200 to 200 the first sample is about -199.53; with 50 to 200 it is about 50.18.
        const double u = static_cast<double>(state & 0x7FFFFFFFu) * (1.0 / 2147483647.0);
        return static_cast<float>(minimum + u * (maximum - minimum));
    }
};

struct V3 {
    float x, y, z;
};

struct Solids {
    V3 cubeCentre;
    float cubeHalf;
    V3 low, high;     // aligned box
    // Each u[j] is a half edge: it runs from the centre to the middle of a face, so its length is
    // the half size and its direction the face normal.
    V3 centre, u[3];  // box
    float lengths[3]; // |uj|²
};

// Fills m with the rotation by angle (radians) about the axis (ax, ay, az), for column vectors.
// The axis must have unit length, otherwise the matrix also scales and shears.
void rotation(double angle, double ax, double ay, double az, double m[3][3]) {
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    const double r[3][3] = {{c + t * ax * ax, t * ax * ay - s * az, t * ax * az + s * ay},
                            {t * ax * ay + s * az, c + t * ay * ay, t * ay * az - s * ax},
                            {t * ax * az - s * ay, t * ay * az + s * ax, c + t * az * az}};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            m[i][j] = r[i][j];
        }
    }
}

// Places the solids from three separate generators. Every sample advances its generator, so the
// order of the calls below decides the scene: swapping two draws of the same generator moves the
// solids.
Solids place() {
    Uniform position{-200, 200}, size{50, 200}, angle{0, 360};
    Solids s{};
    // The coordinates are drawn z first, then y, then x; the box's centre further down follows the
    // same order.
    s.cubeCentre.z = position.sample();
    s.cubeCentre.y = position.sample();
    s.cubeCentre.x = position.sample();
    s.cubeHalf = size.sample();
    float a[6];
    for (float& v : a) {
        v = position.sample();
    }
    // The six samples are two arbitrary opposite corners. Sorting them on each axis guarantees low
    // <= high, which the overlap tests and the winding in drawAligned depend on.
    s.low = {std::fmin(a[0], a[3]), std::fmin(a[1], a[4]), std::fmin(a[2], a[5])};
    s.high = {std::fmax(a[0], a[3]), std::fmax(a[1], a[4]), std::fmax(a[2], a[5])};
    const double degrees = M_PI / 180;
    // The declarators are evaluated from left to right, so t1 takes the first sample, about 0.42
    // degrees, and t2 the second.
    const double t1 = angle.sample() * degrees, t2 = angle.sample() * degrees;
    const double k = static_cast<float>(1 / std::sqrt(2.0));
    double r1[3][3], r2[3][3], m[3][3];
    rotation(t1, k, 0, k, r1);
    rotation(t2, 0, 1, 0, r2);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // The product r1 * r2 turns a column vector about the y axis by t2 first, and then
            // about the diagonal (k, 0, k) by t1.
            m[i][j] = r1[i][0] * r2[0][j] + r1[i][1] * r2[1][j] + r1[i][2] * r2[2][j];
        }
    }
    s.centre.z = position.sample();
    s.centre.y = position.sample();
    s.centre.x = position.sample();
    for (int j = 0; j < 3; ++j) {
        const float h = size.sample();
        // Column j of the rotation is the box's j-th axis in world coordinates; scaled by h it
        // becomes the half edge. The three stay perpendicular and right-handed, which drawBox
        // needs for its outward normals.
        s.u[j] = {static_cast<float>(h * m[0][j]), static_cast<float>(h * m[1][j]),
                  static_cast<float>(h * m[2][j])};
        s.lengths[j] = s.u[j].x * s.u[j].x + s.u[j].y * s.u[j].y + s.u[j].z * s.u[j].z;
    }
    return s;
}

float at(const V3& v, int i) {
    return i == 0 ? v.x : i == 1 ? v.y : v.z;
}
float dot(const V3& a, const V3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float norm1(const V3& a) {
    return std::fabs(a.x) + std::fabs(a.y) + std::fabs(a.z);
}

// The separating-axis tests in plain float: the box's extent w(a) along an axis a, the other
// solid's half widths h (a cube's half size on every axis), the centres' offset d.
bool overlapAlong(const Solids& s, const V3& d, const V3& h) {
    const V3* u = s.u;
    // Compares the centres' distance along a with the sum of both half extents. Both sides grow
    // with the length of a, so axes need no normalising. With a = (1, 0, 0), d.x = 100, a cube
    // half size of 50 and a box extent of 30, r is 80 and the solids are apart. Equality counts as
    // apart, so solids that merely touch do not overlap.
    auto apart = [&](const V3& a) {
        const float r = std::fabs(dot(a, u[0])) + std::fabs(dot(a, u[1])) +
                        std::fabs(dot(a, u[2])) + std::fabs(a.x) * h.x + std::fabs(a.y) * h.y +
                        std::fabs(a.z) * h.z;
        return std::fabs(dot(d, a)) >= r;
    };
    const V3 world[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // One separating axis is enough to prove the solids apart, so each loop returns at the first
    // one found. The face normals of the aligned solid come first, then those of the box, then the
    // nine edge pairs: fifteen axes at most.
    for (const V3& a : world) {
        if (apart(a)) {
            return false;
        }
    }
    for (const V3& a : s.u) {
        if (apart(a)) {
            return false;
        }
    }
    for (const V3& v : s.u) {
        // The cross products of the half edge v with the x, y and z axes, written out with their
        // zeros.
        const V3 edges[3] = {{0, v.z, -v.y}, {-v.z, 0, v.x}, {v.y, -v.x, 0}};
        for (const V3& a : edges) {
            // When v is parallel to a world axis the cross product is zero. Both sides of the test
            // in apart would then be 0, and 0 >= 0 would report a separation that does not exist,
            // so such an axis is skipped.
            if (norm1(a) != 0 && apart(a)) {
                return false;
            }
        }
    }
    return true;
}

// Builds the label from the pairs that overlap, in a fixed order. The text is empty when none do,
// and drawText then draws nothing.
std::string report(const Solids& s) {
    std::string text;
    bool alignedCube = true;
    for (int i = 0; i < 3; ++i) {
        const float p = at(s.cubeCentre, i);
        // Two aligned solids overlap only if their intervals meet on all three axes, so one gap
        // settles it. The comparisons are strict: faces that touch exactly count as meeting here.
        if (p - s.cubeHalf > at(s.high, i) || p + s.cubeHalf < at(s.low, i)) {
            alignedCube = false;
        }
    }
    if (alignedCube) {
        text += "Cube+AlignedBox  ";
    }
    // The sign of the offset does not matter, as overlapAlong takes the absolute value of its
    // projections.
    const V3 d{s.cubeCentre.x - s.centre.x, s.cubeCentre.y - s.centre.y,
               s.cubeCentre.z - s.centre.z};
    if (overlapAlong(s, d, {s.cubeHalf, s.cubeHalf, s.cubeHalf})) {
        text += "Cube+Box  ";
    }
    // The aligned box is passed as a centre and half widths. For low.x = -100 and high.x = 60 the
    // middle is -20 and the half width 80.
    const V3 middle{(s.low.x + s.high.x) / 2 - s.centre.x, (s.low.y + s.high.y) / 2 - s.centre.y,
                    (s.low.z + s.high.z) / 2 - s.centre.z};
    if (overlapAlong(
            s, middle,
            {(s.high.x - s.low.x) / 2, (s.high.y - s.low.y) / 2, (s.high.z - s.low.z) / 2})) {
        text += "AlignedBox+Box  ";
    }
    return text;
}

// Sets the material for whatever is drawn next; it stays in force until the next call, so it must
// precede the solid it colours.
void material(const float diffuse[4], const float specular[4]) {
    const float ambient[4] = {0.2f, 0.2f, 0.2f, 0};
    const float none[4] = {0, 0, 0, 0};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, none);
    // With exponent 0 the specular factor is 1 on every face turned to the light, so the specular
    // colour is added evenly, without a highlight.
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0);
}

// Each face is wound counter-clockwise seen from outside, in agreement with its normal. Two-sided
// lighting flips the normal of faces it takes for back faces, so reversed winding, or l greater
// than h on an axis, would light them wrongly.
void drawAligned(const V3& l, const V3& h) {
    glBegin(GL_QUADS);
    glNormal3f(-1, 0, 0);
    glVertex3f(l.x, l.y, l.z), glVertex3f(l.x, l.y, h.z), glVertex3f(l.x, h.y, h.z),
        glVertex3f(l.x, h.y, l.z);
    glNormal3f(1, 0, 0);
    glVertex3f(h.x, l.y, l.z), glVertex3f(h.x, h.y, l.z), glVertex3f(h.x, h.y, h.z),
        glVertex3f(h.x, l.y, h.z);
    glNormal3f(0, -1, 0);
    glVertex3f(l.x, l.y, l.z), glVertex3f(h.x, l.y, l.z), glVertex3f(h.x, l.y, h.z),
        glVertex3f(l.x, l.y, h.z);
    glNormal3f(0, 1, 0);
    glVertex3f(l.x, h.y, l.z), glVertex3f(l.x, h.y, h.z), glVertex3f(h.x, h.y, h.z),
        glVertex3f(h.x, h.y, l.z);
    glNormal3f(0, 0, -1);
    glVertex3f(l.x, l.y, l.z), glVertex3f(l.x, h.y, l.z), glVertex3f(h.x, h.y, l.z),
        glVertex3f(h.x, l.y, l.z);
    glNormal3f(0, 0, 1);
    glVertex3f(l.x, l.y, h.z), glVertex3f(h.x, l.y, h.z), glVertex3f(h.x, h.y, h.z),
        glVertex3f(l.x, h.y, h.z);
    glEnd();
}

void drawBox(const Solids& s) {
    // The arguments are signs, -1 or 1, that choose a corner: (1, 1, -1) is the centre plus u[0]
    // plus u[1] minus u[2].
    auto corner = [&](int a, int b, int c) {
        const V3* u = s.u;
        glVertex3f(s.centre.x + a * u[0].x + b * u[1].x + c * u[2].x,
                   s.centre.y + a * u[0].y + b * u[1].y + c * u[2].y,
                   s.centre.z + a * u[0].z + b * u[1].z + c * u[2].z);
    };
    // The order of the arguments gives the side: normal(u[0], u[1]) points along u[2],
    // normal(u[1], u[0]) against it. The half edges are perpendicular and at least 50 long, so the
    // length is never zero.
    auto normal = [&](const V3& a, const V3& b) {
        V3 n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
        const float length = std::sqrt(dot(n, n));
        glNormal3f(n.x / length, n.y / length, n.z / length);
    };
    const V3* u = s.u;
    glBegin(GL_QUADS);
    normal(u[1], u[0]);
    corner(-1, -1, -1), corner(-1, 1, -1), corner(1, 1, -1), corner(1, -1, -1);
    normal(u[2], u[1]);
    corner(-1, -1, -1), corner(-1, -1, 1), corner(-1, 1, 1), corner(-1, 1, -1);
    normal(u[0], u[2]);
    corner(-1, -1, -1), corner(1, -1, -1), corner(1, -1, 1), corner(-1, -1, 1);
    normal(u[1], u[2]);
    corner(1, 1, 1), corner(1, -1, 1), corner(1, -1, -1), corner(1, 1, -1);
    normal(u[2], u[0]);
    corner(1, 1, 1), corner(1, 1, -1), corner(-1, 1, -1), corner(-1, 1, 1);
    normal(u[0], u[1]);
    corner(1, 1, 1), corner(-1, 1, 1), corner(-1, -1, 1), corner(1, -1, 1);
    glEnd();
}

// The glyphs of the printable ASCII codes in one alpha texture.
struct Glyph {
    // Texture coordinates run from 0 to 1; the rest is in pixels. top is measured upwards from the
    // baseline, and advance is the pen's step to the next glyph.
    float s0, t0, s1, t1, left, top, width, height, advance;
};

struct GlyphTexture {
    GLuint texture = 0;
    // Indexed by character code. A code that was not loaded keeps its zeros: it draws an empty
    // quad and does not move the pen.
    Glyph glyphs[128] = {};
};

// Needs a current GL context, because it ends by creating the texture. It answers false only when
// the library or the face does not open; a glyph that fails to load is just left empty.
bool loadFont(const char* path, GlyphTexture& font) {
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0) {
        return false;
    }
    if (FT_New_Face(library, path, 0, &face) != 0) {
        FT_Done_FreeType(library);
        return false;
    }
    FT_Set_Pixel_Sizes(face, 24, 24);
    constexpr int side = 256;
    std::vector<unsigned char> atlas(side * side);
    // Glyphs are packed in rows from left to right: (x, y) is the next free corner and row the
    // height of the tallest glyph in the current row.
    int x = 0, y = 0, row = 0;
    for (int code = 32; code < 127; ++code) {
        if (FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER) != 0) {
            continue;
        }
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        const int w = static_cast<int>(bitmap.width), h = static_cast<int>(bitmap.rows);
        // At x = 250 a glyph 14 wide would end at 264, past 256, so it starts a new row one pixel
        // below the tallest glyph of the last.
        if (x + w > side) {
            x = 0;
            y += row + 1;
            row = 0;
        }
        // The texture is full: this code and the ones after it stay empty.
        if (y + h > side) {
            break;
        }
        for (int r = 0; r < h; ++r) {
            for (int c = 0; c < w; ++c) {
                // The rows of the bitmap are pitch bytes apart, which may differ from its width.
                // The pixels are copied now because the next FT_Load_Char reuses the glyph slot.
                atlas[static_cast<std::size_t>((y + r) * side + x + c)] =
                    bitmap.buffer[r * bitmap.pitch + c];
            }
        }
        Glyph& g = font.glyphs[code];
        g = {static_cast<float>(x) / side,
             static_cast<float>(y) / side,
             static_cast<float>(x + w) / side,
             static_cast<float>(y + h) / side,
             static_cast<float>(face->glyph->bitmap_left),
             static_cast<float>(face->glyph->bitmap_top),
             static_cast<float>(w),
             static_cast<float>(h),
             static_cast<float>(face->glyph->advance.x) / 64};
        x += w + 1;
        row = std::max(row, h);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    glGenTextures(1, &font.texture);
    glBindTexture(GL_TEXTURE_2D, font.texture);
    // The default minifying filter expects mipmaps, and without them the texture would be
    // incomplete and not applied. Glyphs are drawn one texel to a pixel, so nearest sampling keeps
    // them exact.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // An alpha texture carries only the coverage; the colour of the text comes from the glColor3f
    // call before drawText.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, side, side, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
                 atlas.data());
    return true;
}

float textWidth(const GlyphTexture& font, const char* text) {
    float width = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        // The mask keeps the index within the table even where char is signed and the byte
        // negative.
        width += font.glyphs[*c & 127].advance;
    }
    return width;
}

void drawText(const GlyphTexture& font, float x, float baseline, const char* text) {
    glBindTexture(GL_TEXTURE_2D, font.texture);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBegin(GL_QUADS);
    for (const char* c = text; *c != '\0'; ++c) {
        const Glyph& g = font.glyphs[*c & 127];
        // y grows downwards in the interface's projection, so top is subtracted: with the baseline
        // at 100 and top 17 the quad starts at y = 83.
        const float x0 = x + g.left, y0 = baseline - g.top;
        glTexCoord2f(g.s0, g.t0), glVertex2f(x0, y0);
        glTexCoord2f(g.s1, g.t0), glVertex2f(x0 + g.width, y0);
        glTexCoord2f(g.s1, g.t1), glVertex2f(x0 + g.width, y0 + g.height);
        glTexCoord2f(g.s0, g.t1), glVertex2f(x0, y0 + g.height);
        x += g.advance;
    }
    glEnd();
    // Both must be off again. The solids' materials have alpha 0, so blending would make them
    // vanish in the next frame, and texturing would affect the next button's rectangle.
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
}

void frame(const Solids& s, const GlyphTexture& font, int width, int height) {
    glViewport(0, 0, width, height);
    // Depth writes on before the clear: the interface pass of the last frame turned them off.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The near plane reaches as far sideways as it is distant, so the view spans 90 degrees both
    // ways whatever the window's shape. At the scene's origin, 400 in front of the eye, it shows
    // 400 units to each side.
    glFrustum(-10, 10, -10, 10, 10, 2000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -400);
    const float red[4] = {1.0f, 0.2f, 0.2f, 0}, redSpecular[4] = {1.0f, 0.8f, 0.7f, 0};
    const float green[4] = {0.2f, 1.0f, 0.2f, 0}, greenSpecular[4] = {0.8f, 1.0f, 0.7f, 0};
    const float blue[4] = {0.2f, 0.2f, 1.0f, 0}, blueSpecular[4] = {0.7f, 0.8f, 1.0f, 0};
    material(red, redSpecular);
    const float e = s.cubeHalf;
    const V3& c = s.cubeCentre;
    drawAligned({c.x - e, c.y - e, c.z - e}, {c.x + e, c.y + e, c.z + e});
    material(green, greenSpecular);
    drawAligned(s.low, s.high);
    material(blue, blueSpecular);
    drawBox(s);
    const std::string label = report(s);

    // The interface: flat, over the scene, in window pixels.
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Puts the origin at the top left with y downwards, one unit to a pixel.
    glOrtho(0, width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const char* captions[3] = {"Rand Cube", "Rand Aligned Box", "Rand Box"};
    for (int b = 0; b < 3; ++b) {
        const float x = 10, y = 10 + 50.0f * b, w = 170, h = 40;
        glColor3f(0.2f, 0.2f, 0.2f);
        glBegin(GL_QUADS);
        glVertex2f(x, y), glVertex2f(x, y + h), glVertex2f(x + w, y + h), glVertex2f(x + w, y);
        glEnd();
        glColor3f(0.3f, 0.3f, 0.3f);
        glBegin(GL_LINE_LOOP);
        glVertex2f(x, y), glVertex2f(x, y + h), glVertex2f(x + w, y + h), glVertex2f(x + w, y);
        glEnd();
        glColor3f(0.9f, 0.9f, 0.9f);
        // Centres the caption: one 100 pixels wide starts at 10 + (170 - 100) / 2 = 45. The
        // baseline lies about a third of the font size below the button's middle, at 37.92 for the
        // first button.
        drawText(font, x + (w - textWidth(font, captions[b])) / 2, y + h / 2 + 24 * 0.33f,
                 captions[b]);
    }
    glColor3f(1, 1, 1);
    drawText(font, 10, static_cast<float>(height) - 10, label.c_str());
}

// Seconds on the monotonic clock, which setting the time of day does not move. Only differences
// between two calls mean anything.
double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <font file>\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "bench_bare_intersection: cannot open the display\n");
        return 1;
    }
    // GLX_RGBA and GLX_DOUBLEBUFFER stand alone, the others are followed by their minimum, and
    // None ends the list.
    int attributes[] = {GLX_RGBA,
                        GLX_DOUBLEBUFFER,
                        GLX_RED_SIZE,
                        8,
                        GLX_GREEN_SIZE,
                        8,
                        GLX_BLUE_SIZE,
                        8,
                        GLX_ALPHA_SIZE,
                        8,
                        GLX_DEPTH_SIZE,
                        24,
                        GLX_STENCIL_SIZE,
                        8,
                        None};
    XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
    if (visual == nullptr) {
        std::fprintf(stderr, "bench_bare_intersection: no suitable visual\n");
        return 1;
    }
    const Window root = RootWindow(display, visual->screen);
    XSetWindowAttributes set{};
    // The colormap has to belong to the chosen visual, which need not be the root window's.
    set.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    // StructureNotifyMask brings the ConfigureNotify events from which the loop learns the
    // window's size.
    set.event_mask = ExposureMask | StructureNotifyMask;
    int width = 300, height = 300;
    const Window window = XCreateWindow(
        display, root, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
        visual->depth, InputOutput, visual->visual, CWColormap | CWEventMask, &set);
    XStoreName(display, window, "Quorin");
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    // Asks the window manager to send a message when the user closes the window, so that the loop
    // can end and clean up.
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XMapWindow(display, window);
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    // GL calls act on the current context, so this comes before loadFont and the light settings.
    glXMakeCurrent(display, window, context);

    GlyphTexture font;
    if (!loadFont(argv[1], font)) {
        std::fprintf(stderr, "bench_bare_intersection: cannot load %s\n", argv[1]);
        return 1;
    }
    const float direction[4] = {0.1f, 0.2f, 1.0f, 0}, none[4] = {0, 0, 0, 0},
                white[4] = {1, 1, 1, 0}, specular[4] = {0.3f, 0.3f, 0.3f, 0};
    glLightfv(GL_LIGHT0, GL_AMBIENT, none);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
    // A fourth component of 0 makes this a direction, not a place. It is transformed by the
    // modelview matrix in force now, still the identity, so the light stays fixed relative to the
    // eye.
    glLightfv(GL_LIGHT0, GL_POSITION, direction);
    glEnable(GL_LIGHT0);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glDepthFunc(GL_LESS);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0, 0, 0, 0);
    const Solids solids = place();

    // The first frame is due at once.
    double next = now();
    for (bool open = true; open;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ConfigureNotify) {
                width = event.xconfigure.width;
                height = event.xconfigure.height;
            } else if (event.type == ClientMessage &&
                       static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) {
                open = false;
            }
        }
        const double wait = next - now();
        if (wait > 0) {
            pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
            // Waiting on the connection lets an event end the sleep early. The timeout is rounded
            // up, 3.2 ms to 4, because rounding down would spin through zero timeouts in the last
            // millisecond. Either way the loop starts over, to handle events and look at the clock
            // again.
            poll(&descriptor, 1, static_cast<int>(std::ceil(wait * 1000)));
            continue;
        }
        // A frame every 20 ms; one that came late moves the next ones, as a timer would.
        next = std::max(next + 0.020, now());
        frame(solids, font, width, height);
        glXSwapBuffers(display, window);
    }
    // The context is released before it is destroyed, and the window and the connection go after
    // it.
    glXMakeCurrent(display, None, nullptr);
    glXDestroyContext(display, context);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return 0;
}
