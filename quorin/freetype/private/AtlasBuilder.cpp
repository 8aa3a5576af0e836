#include "quorin/freetype/private/AtlasBuilder.h"

#include "quorin/container/Map.h"
#include "quorin/freetype/FreetypeException.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quorin::freetype {

namespace {

constexpr int CellsPerRow = 16;
// No atlas side may exceed what OpenGL implementations commonly accept for one texture. A
// corrupt face can claim glyphs of any size; past this bound it gives no font instead of an
// allocation of gigabytes.
constexpr long AtlasSideLimit = 16384;
// No real face draws a glyph more than a few ems across; one that claims more than this many is
// corrupt, and would make every cell of the atlas that large.
constexpr long EmsPerGlyphLimit = 16;

float pixelsOf26Dot6(FT_Pos value) noexcept {
    return static_cast<float>(value) * 0.015625f;
}

// The one render of a distinct glyph, kept until the atlas exists: its bitmap as 8-bit alpha
// (width × rows bytes at `offset` in the pixel store) and its metrics in pixels.
struct Render {
    bool done = false;
    int width = 0;
    int rows = 0;
    std::size_t offset = 0;
    float advanceX = 0.0f;
    float advanceY = 0.0f;
    float bearingX = 0.0f;
    float bearingY = 0.0f;
};

// Cells of the largest glyph metrics, 16 to a row.
struct Layout {
    int cellWidth = 0;
    int cellHeight = 0;
    long width = 0;
    long height = 0;

    // False when the atlas would pass the side limit.
    bool measure(FT_Pos maxWidth, FT_Pos maxHeight, int cells) noexcept {
        if (maxWidth > (AtlasSideLimit << 6) || maxHeight > (AtlasSideLimit << 6)) {
            return false;
        }
        // Whole pixels, plus a one-pixel gap so that sampling a cell never picks up its
        // neighbour.
        cellWidth = static_cast<int>(((maxWidth + 63) >> 6) + 1);
        cellHeight = static_cast<int>(((maxHeight + 63) >> 6) + 1);
        width = static_cast<long>(CellsPerRow) * cellWidth;
        height = static_cast<long>(cellHeight) * ((cells + CellsPerRow - 1) / CellsPerRow);
        return width <= AtlasSideLimit && height <= AtlasSideLimit;
    }
};

// Pixels per em at the face's current size or, for a face of bitmaps, its largest strike (a
// bitmap face keeps its strike when the size asked for is none of them): the larger of the
// strike's em and its line height, so that a face whose em is stated small is not refused for
// glyphs of its own line's size. 0 when unknown.
long pixelsPerEm(FT_Face face) noexcept {
    const FT_Size_Metrics& size = face->size->metrics;
    long ppem = std::max<long>(size.x_ppem, size.y_ppem);
    if (ppem != 0) {
        return ppem;
    }
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
        const FT_Bitmap_Size& strike = face->available_sizes[i];
        const long em = (std::max(strike.x_ppem, strike.y_ppem) + 32) >> 6; // 26.6 to pixels
        ppem = std::max({ppem, em, long{strike.height}, long{strike.width}});
    }
    return ppem;
}

// Whether the glyph just loaded into the face's slot lies within the glyph size limit. Without
// a size (no pixels per em known) only the atlas limit holds.
bool inProportion(FT_Face face) noexcept {
    const long ppem = pixelsPerEm(face);
    if (ppem == 0) {
        return true;
    }
    const FT_Pos limit = static_cast<FT_Pos>(ppem * EmsPerGlyphLimit) << 6;
    return face->glyph->metrics.width <= limit && face->glyph->metrics.height <= limit;
}

} // namespace

// Pixel loops give a coverage-guided fuzzer nothing to learn from, and tracing their every
// comparison made them most of a fuzzing run's time.
#if defined(__clang__)
#define QUORIN_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define QUORIN_NO_COVERAGE
#endif

QUORIN_NO_COVERAGE void convertBitmap(const FT_Bitmap& bitmap, int width, int rows,
                                      std::uint8_t* target, int targetPitch) noexcept {
    const int pitch = bitmap.pitch;
    const std::uint8_t* top = bitmap.buffer;
    if (top == nullptr) {
        return;
    }
    if (pitch < 0) {
        // An upward-flowing bitmap starts with its bottom row; the top row is the last one.
        top -= static_cast<long>(pitch) * (static_cast<long>(bitmap.rows) - 1);
    }
    const unsigned grays = bitmap.num_grays;
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* source = top + static_cast<long>(y) * pitch;
        std::uint8_t* out = target + static_cast<long>(y) * targetPitch;
        switch (bitmap.pixel_mode) {
        case FT_PIXEL_MODE_MONO:
            for (int x = 0; x < width; ++x) {
                out[x] = (source[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0;
            }
            break;
        case FT_PIXEL_MODE_GRAY:
            if (grays == 0) {
                return;
            }
            for (int x = 0; x < width; ++x) {
                const unsigned value = source[x] * 255u / grays;
                out[x] = static_cast<std::uint8_t>(value > 255 ? 255 : value);
            }
            break;
        case FT_PIXEL_MODE_GRAY2:
            for (int x = 0; x < width; ++x) {
                out[x] =
                    static_cast<std::uint8_t>(((source[x >> 2] >> (6 - 2 * (x & 3))) & 3) * 85);
            }
            break;
        case FT_PIXEL_MODE_GRAY4:
            for (int x = 0; x < width; ++x) {
                out[x] =
                    static_cast<std::uint8_t>(((source[x >> 1] >> (4 - 4 * (x & 1))) & 15) * 17);
            }
            break;
        default:
            return;
        }
    }
}

bool yieldsGlyphs(FT_Face face) noexcept {
    FT_Set_Pixel_Sizes(face, 0, 16);
    std::vector<bool> tried;
    for (unsigned code = 0; code < Font::GlyphCount; ++code) {
        const FT_UInt glyph = FT_Get_Char_Index(face, code);
        if (glyph < tried.size() && tried[glyph]) {
            continue;
        }
        if (glyph >= tried.size()) {
            tried.resize(glyph + 1u, false);
        }
        tried[glyph] = true;
        if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) == 0 && face->glyph->metrics.width > 0 &&
            face->glyph->metrics.height > 0 && inProportion(face)) {
            return true;
        }
    }
    return false;
}

//
// Codes that share a glyph share its cell; cells are numbered by the first appearance of their
// glyph. Each distinct glyph is loaded and rendered once: its metrics give the cell size, its
// bitmap waits in memory until the atlas of that size exists, and every code of the glyph takes
// its record from that one render.
Font* buildAtlas(FT_Face face, const Descriptor& descriptor) {
    container::Map<int, int> cellOf;
    int cellOfCode[Font::GlyphCount];
    Render renders[Font::GlyphCount];
    std::vector<std::uint8_t> store;
    Layout layout;
    int cells = 0;
    FT_Pos maxWidth = 0;
    FT_Pos maxHeight = 0;
    for (unsigned code = 0; code < Font::GlyphCount; ++code) {
        const int glyph = static_cast<int>(FT_Get_Char_Index(face, code));
        container::Map<int, int>::Node* node = cellOf.find(glyph);
        if (node != nullptr) {
            cellOfCode[code] = node->value;
            continue;
        }
        const int cell = cells++;
        cellOf.put(glyph, cell);
        cellOfCode[code] = cell;
        if (FT_Load_Glyph(face, static_cast<FT_UInt>(glyph), FT_LOAD_DEFAULT) != 0 ||
            !inProportion(face)) {
            continue; // a glyph that does not load, or is out of all proportion, stays blank
        }
        const FT_GlyphSlot slot = face->glyph;
        maxWidth = slot->metrics.width > maxWidth ? slot->metrics.width : maxWidth;
        maxHeight = slot->metrics.height > maxHeight ? slot->metrics.height : maxHeight;
        // The atlas only grows from here: once past the limit there will be no font, so
        // nothing that large is ever rendered.
        if (!layout.measure(maxWidth, maxHeight, cells)) {
            return nullptr;
        }
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
            continue;
        }
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.width > static_cast<unsigned>(AtlasSideLimit) ||
            bitmap.rows > static_cast<unsigned>(AtlasSideLimit)) {
            return nullptr;
        }
        Render& render = renders[cell];
        render.done = true;
        render.width = static_cast<int>(bitmap.width);
        render.rows = static_cast<int>(bitmap.rows);
        render.offset = store.size();
        render.advanceX = pixelsOf26Dot6(slot->metrics.horiAdvance);
        render.advanceY = pixelsOf26Dot6(slot->metrics.vertAdvance);
        render.bearingX = pixelsOf26Dot6(slot->metrics.horiBearingX);
        render.bearingY = pixelsOf26Dot6(slot->metrics.horiBearingY);
        const std::size_t bytes =
            static_cast<std::size_t>(render.width) * static_cast<std::size_t>(render.rows);
        if (bytes != 0) {
            store.resize(store.size() + bytes);
            convertBitmap(bitmap, render.width, render.rows, store.data() + render.offset,
                          render.width);
        }
    }
    if (!layout.measure(maxWidth, maxHeight, cells)) {
        return nullptr;
    }
    bool yielded = false;
    for (int cell = 0; cell < cells && !yielded; ++cell) {
        yielded = renders[cell].done && renders[cell].width > 0 && renders[cell].rows > 0;
    }
    if (!yielded) {
        throw FreetypeException(types::String("FreetypeException"));
    }

    Font* font =
        new Font(descriptor, static_cast<int>(layout.width), static_cast<int>(layout.height));
    graphics::Image& atlas = font->getAtlas();
    std::uint8_t* pixels = static_cast<std::uint8_t*>(atlas.lockPixels());
    if (pixels == nullptr) {
        font->release();
        return nullptr;
    }
    const int pitch = atlas.getPitch(); // a new image is all zero: blank cells stay blank
    FontGlyph glyphs[Font::GlyphCount];
    for (int cell = 0; cell < cells; ++cell) {
        Render& render = renders[cell];
        if (!render.done) {
            continue;
        }
        FontGlyph& glyph = glyphs[cell];
        glyph.x = (cell % CellsPerRow) * layout.cellWidth;
        glyph.y = (cell / CellsPerRow) * layout.cellHeight;
        // A bitmap larger than the face's own metrics would run into the next cell: it is
        // clipped to its cell, and its record says what the atlas holds.
        glyph.width = render.width < layout.cellWidth ? render.width : layout.cellWidth;
        glyph.height = render.rows < layout.cellHeight ? render.rows : layout.cellHeight;
        glyph.advanceX = render.advanceX;
        glyph.advanceY = render.advanceY;
        glyph.bearingX = render.bearingX;
        glyph.bearingY = render.bearingY;
        if (glyph.width == 0 || glyph.height == 0) {
            continue; // a blank glyph, a space for example: nothing is stored for it
        }
        const std::uint8_t* source = store.data() + render.offset;
        std::uint8_t* target = pixels + static_cast<long>(glyph.y) * pitch + glyph.x;
        for (int y = 0; y < glyph.height; ++y) {
            std::memcpy(target + static_cast<long>(y) * pitch,
                        source + static_cast<long>(y) * render.width,
                        static_cast<std::size_t>(glyph.width));
        }
    }
    atlas.unlockPixels();

    for (int code = 0; code < Font::GlyphCount; ++code) {
        if (renders[cellOfCode[code]].done) {
            font->getGlyph(static_cast<std::uint8_t>(code)) = glyphs[cellOfCode[code]];
        }
    }
    return font;
}

} // namespace quorin::freetype
