/*
 * Rasterises the first 256 character codes with FreeType into an atlas of equal cells, 16 to a
 * row, and fills one record per code. The distinct glyphs are numbered and the largest metrics
 * found first, because cell size and atlas size must be known before a glyph can be drawn or a
 * record placed. On the way into the atlas, referencePixel turns the bitmap formats it knows into
 * one byte per pixel. The result holds no FreeType handle, so the face and the library are closed
 * before it is returned.
 */
#pragma once

// The loading steps done literally and independently, straight on FreeType: three passes over
// the codes 0 to 255, every glyph loaded and rendered again in the third pass. The factory
// renders each distinct glyph once; its atlas and records must match these byte for byte.

#include "quorin/freetype/FontGlyph.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <vector>

namespace quorin::freetype::testing {

struct ReferenceFont {
    int width = 0;
    int height = 0;
    int cellWidth = 0;
    int cellHeight = 0;
    // Counts distinct glyph indices, not codes; a glyph that fails to load still takes a cell.
    int cells = 0;
    // The requested encoding if a character map carried it, otherwise 0.
    int encoding = 0;
    std::vector<std::uint8_t> atlas;
    FontGlyph glyphs[256];
    // Whether some rendered bitmap was larger than its cell.
    bool overflow = false;
};

// The packed formats keep their leftmost pixel in the highest bits of a byte, hence the shifts
// that fall as x rises. Other pixel modes read as 0.
inline std::uint8_t referencePixel(const FT_Bitmap& bitmap, int x, int y) {
    const std::uint8_t* row = bitmap.buffer + y * bitmap.pitch;
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO:
        // For x = 10 this tests bit 7 - 2 = 5 of byte 1.
        return ((row[x / 8] >> (7 - x % 8)) & 1) ? 255 : 0;
    case FT_PIXEL_MODE_GRAY:
        // Integer division drops the remainder: with 256 levels a full 255 gives 255 * 255 / 256 =
        // 254.
        return static_cast<std::uint8_t>(row[x] * 255 / bitmap.num_grays);
    case FT_PIXEL_MODE_GRAY2:
        // For x = 5 this shifts byte 1 right by 4. The factor spreads 0 to 3 over the full range,
        // 3 * 85 = 255, as 15 * 17 = 255 does for four bits.
        return static_cast<std::uint8_t>(((row[x / 4] >> (2 * (3 - x % 4))) & 3) * 85);
    case FT_PIXEL_MODE_GRAY4:
        return static_cast<std::uint8_t>(((row[x / 2] >> (4 * (1 - x % 2))) & 15) * 17);
    default:
        return 0;
    }
}

inline ReferenceFont referenceLoad(const std::filesystem::path& path, unsigned pixelWidth,
                                   unsigned pixelHeight, int encoding) {
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) {
        throw std::runtime_error("FT_Init_FreeType");
    }
    FT_Face face;
    if (FT_New_Face(library, path.string().c_str(), 0, &face) != 0) {
        FT_Done_FreeType(library);
        throw std::runtime_error("FT_New_Face");
    }
    ReferenceFont font;
    font.encoding = 0;
    // The first map with the wanted id wins. With none, whatever map FreeType selected on opening
    // stays in use.
    for (int i = 0; i < face->num_charmaps; ++i) {
        if (face->charmaps[i]->encoding_id == encoding) {
            FT_Set_Charmap(face, face->charmaps[i]);
            font.encoding = encoding;
            break;
        }
    }
    FT_Set_Pixel_Sizes(face, pixelWidth, pixelHeight);

    std::map<FT_UInt, int> cellOf;
    FT_Pos maxWidth = 0;
    FT_Pos maxHeight = 0;
    for (FT_ULong code = 0; code < 256; ++code) {
        const FT_UInt glyph = FT_Get_Char_Index(face, code);
        // Cells are numbered in order of first use. Codes the font lacks all map to glyph 0 and so
        // share one cell.
        if (cellOf.find(glyph) == cellOf.end()) {
            const int next = static_cast<int>(cellOf.size());
            cellOf[glyph] = next;
        }
        if (FT_Load_Glyph(face, glyph, 0) == 0) {
            maxWidth = std::max(maxWidth, face->glyph->metrics.width);
            maxHeight = std::max(maxHeight, face->glyph->metrics.height);
        }
    }
    font.cells = static_cast<int>(cellOf.size());
    // Metrics are in 1/64 pixel, rounded up, plus one spare pixel: 1056 is 16.5 pixels, (1056 +
    // 63) >> 6 = 17, so the cell is 18 wide.
    font.cellWidth = static_cast<int>(((maxWidth + 63) >> 6) + 1);
    font.cellHeight = static_cast<int>(((maxHeight + 63) >> 6) + 1);
    font.width = 16 * font.cellWidth;
    // A started row counts in full: 17 cells give (17 + 15) / 16 = 2 rows.
    font.height = font.cellHeight * ((font.cells + 15) / 16);
    font.atlas.assign(static_cast<std::size_t>(font.width) * static_cast<std::size_t>(font.height),
                      0);

    for (const auto& [glyph, cell] : cellOf) {
        if (FT_Load_Glyph(face, glyph, 0) != 0 ||
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
            continue;
        }
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        // Cells are sized from metrics, not from rendered bitmaps. A larger bitmap is left out
        // whole, since drawing it would run into the neighbouring cells.
        if (static_cast<int>(bitmap.width) > font.cellWidth ||
            static_cast<int>(bitmap.rows) > font.cellHeight) {
            font.overflow = true;
            continue;
        }
        const int left = cell % 16 * font.cellWidth;
        const int top = cell / 16 * font.cellHeight;
        for (int y = 0; y < static_cast<int>(bitmap.rows); ++y) {
            for (int x = 0; x < static_cast<int>(bitmap.width); ++x) {
                font.atlas[static_cast<std::size_t>((top + y) * font.width + left + x)] =
                    referencePixel(bitmap, x, y);
            }
        }
    }

    for (FT_ULong code = 0; code < 256; ++code) {
        const FT_UInt glyph = FT_Get_Char_Index(face, code);
        // A code whose glyph fails keeps the record it was constructed with.
        if (FT_Load_Glyph(face, glyph, 0) != 0 ||
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
            continue;
        }
        const int cell = cellOf[glyph];
        const FT_GlyphSlot slot = face->glyph;
        FontGlyph& record = font.glyphs[code];
        record.x = cell % 16 * font.cellWidth;
        record.y = cell / 16 * font.cellHeight;
        // Taken from the rendered bitmap, even for a glyph that was too large to be drawn above.
        record.width = static_cast<int>(slot->bitmap.width);
        record.height = static_cast<int>(slot->bitmap.rows);
        // The factor is 1/64: an advance of 672 becomes 10.5 pixels.
        record.advanceX = static_cast<float>(slot->metrics.horiAdvance) * 0.015625f;
        record.advanceY = static_cast<float>(slot->metrics.vertAdvance) * 0.015625f;
        record.bearingX = static_cast<float>(slot->metrics.horiBearingX) * 0.015625f;
        record.bearingY = static_cast<float>(slot->metrics.horiBearingY) * 0.015625f;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return font;
}

} // namespace quorin::freetype::testing
