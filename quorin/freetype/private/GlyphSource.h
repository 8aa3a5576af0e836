#pragma once

// Private to the freetype library (not installed): it speaks FreeType's and HarfBuzz's types.

#include "quorin/freetype/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct hb_font_t;
struct hb_buffer_t;

namespace quorin::freetype {

// What a Font needs to draw characters beyond its atlas: its own face, opened again from a copy
// of its file's bytes, the fallback faces the system named for characters it lacks, each with
// its HarfBuzz font, and the atlas pages their glyphs are rendered into. Every operation runs
// under the font lock; the faces stay open until the font goes.
class GlyphSource {
public:
    // Gives `font` its source; empty bytes leave it without one.
    static void attach(Font& font, std::vector<std::uint8_t> bytes, int charmap, FT_UInt pixelWidth,
                       FT_UInt pixelHeight);

    GlyphSource(const Font& font, std::vector<std::uint8_t> bytes, int charmap, FT_UInt pixelWidth,
                FT_UInt pixelHeight);
    ~GlyphSource();
    GlyphSource(const GlyphSource&) = delete;
    GlyphSource& operator=(const GlyphSource&) = delete;

    // Whether the font's face opens from its bytes (tried once); without it only the atlas draws.
    bool ready() { return openMain(); }
    float layout(const char* text, Shaping shaping, std::vector<PlacedGlyph>& out);

    int pageCount() const noexcept { return static_cast<int>(pages.size()) + 1; }
    const graphics::Image* page(int index) const noexcept;
    std::uint32_t revision(int index) const noexcept;

private:
    struct Face {
        std::vector<std::uint8_t> bytes;
        FT_Face face = nullptr;
        hb_font_t* shaper = nullptr;
    };
    struct Entry {
        std::int32_t page = 0;
        FontGlyph glyph;
    };
    struct Page {
        std::unique_ptr<graphics::Image> image;
        std::uint32_t revision = 0;
    };
    // One character of the text: where its bytes start, and the face and level it is drawn in.
    struct Character {
        char32_t code = 0;
        std::uint32_t offset = 0;
        int face = 0;
        int level = 0;
    };

    bool openMain();
    Face* openFace(std::vector<std::uint8_t> bytes, int charmap);
    int faceFor(char32_t code);
    int searchFaceFor(char32_t code);
    const Entry& glyph(int face, FT_UInt index);
    const Entry& plainGlyph(int face, char32_t code);
    bool place(int width, int rows, int& x, int& y);
    void shapeRun(const std::vector<Character>& text, std::size_t begin, std::size_t end,
                  float& pen, std::vector<PlacedGlyph>& out);

    const Font& font;
    int charmap;
    FT_UInt pixelWidth;
    FT_UInt pixelHeight;
    bool mainTried = false;
    // Index 0: the font's own face; then the fallbacks, in the order they were first needed.
    std::vector<std::unique_ptr<Face>> faces;
    std::vector<std::uint8_t> pendingBytes;
    std::unordered_map<std::string, int> faceOfFile;
    // The face each character beyond the codes 0 to 255 was found in; -1: in none (the box).
    std::unordered_map<char32_t, int> faceOfCode;
    static constexpr int Unknown = -2;
    static constexpr std::size_t RecentSlots = 256;
    struct Recent {
        char32_t code = 0;
        int face = Unknown;
    };
    Recent recentFaces[RecentSlots];
    // Glyphs by face and glyph index; the atlas's own glyphs by their index in face 0.
    std::unordered_map<std::uint64_t, Entry> entries;
    std::unordered_map<FT_UInt, std::uint8_t> atlasCodeOf;
    // Whether the atlas's character map and the Unicode one give a code below 256 one glyph.
    bool atlasAgrees[Font::GlyphCount] = {};
    std::vector<Page> pages;
    int shelfX = 0;
    int shelfY = 0;
    int shelfHeight = 0;
    // A stretch of characters of one face and one level.
    struct Run {
        std::size_t begin;
        std::size_t end;
        int level;
    };
    // Kept from line to line, so that laying out allocates only for a line longer than before.
    std::vector<Character> characters;
    std::vector<int> strong;
    std::vector<Run> runs;
    hb_buffer_t* buffer = nullptr;
    std::vector<std::uint32_t> codes;
};

} // namespace quorin::freetype
