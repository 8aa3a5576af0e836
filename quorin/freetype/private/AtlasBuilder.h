#pragma once

// Private to the freetype library (not installed): it speaks FreeType's own types.

#include "quorin/freetype/Descriptor.h"
#include "quorin/freetype/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>

namespace quorin::freetype {

// The glyphs of an open face, turned into a Font: one 8-bit alpha atlas of cells, 16 to a row,
// and a record per character code. Both run under the font lock, as every FreeType call does.

// A glyph more than 16 ems wide or tall at the face's size counts as one that fails to load:
// corrupt metrics of that kind would otherwise size every cell of the atlas by them.

// Whether any of the codes 0 to 255 gives a glyph with an extent, at a middling size (a face of
// bitmaps keeps its own). FreeType loads a glyph whose data lies past the end of a cut-short
// file as an empty one, without an error, so an empty glyph counts as a failure here: a face
// that loads nothing but those, or nothing at all, would draw blank text. Changes the face's
// size.
bool yieldsGlyphs(FT_Face face) noexcept;

// Builds the atlas and the records of an open face whose size and character map are set, into
// a new Font with `descriptor`. Null when the atlas would be too large to allocate or draw
// (a side above 16384 pixels); throws FreetypeException when not one glyph of the codes 0 to
// 255 loads and renders to any pixels (the face is as good as broken).
//
// Codes that share a glyph share its cell; cells are numbered by the first appearance of their
// glyph. Each distinct glyph is loaded and rendered once: its metrics give the cell size, its
// bitmap waits in memory until the atlas of that size exists, and every code of the glyph takes
// its record from that one render.
Font* buildAtlas(FT_Face face, const Descriptor& descriptor);

// Writes `width` × `rows` pixels of a rendered bitmap as 8-bit alpha, `targetPitch` bytes a
// row. Modes without a conversion leave the destination blank.
void convertBitmap(const FT_Bitmap& bitmap, int width, int rows, std::uint8_t* target,
                   int targetPitch) noexcept;

} // namespace quorin::freetype
