#include "quorin/freetype/private/GlyphSource.h"

#include "quorin/freetype/Utf8.h"
#include "quorin/freetype/private/AtlasBuilder.h"
#include "quorin/freetype/private/FileStream.h"
#include "quorin/freetype/private/Library.h"
#include "quorin/freetype/private/SystemFont.h"
#include "quorin/graphics/PixelFormat.h"
#include "quorin/io/SystemFile.h"

#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <utility>

namespace quorin::freetype {

namespace {

float pixelsOf26Dot6(long value) noexcept {
    return static_cast<float>(value) * 0.015625f;
}

bool within(char32_t code, char32_t first, char32_t last) noexcept {
    return code >= first && code <= last;
}

// The right-to-left scripts: Hebrew, Arabic, Syriac, Thaana, N'Ko, Samaritan, Mandaic and their
// presentation forms, and the historic ones of the supplementary planes.
bool isRightToLeft(char32_t code) noexcept {
    return within(code, 0x0590, 0x08FF) || within(code, 0xFB1D, 0xFDFF) ||
           within(code, 0xFE70, 0xFEFF) || within(code, 0x10800, 0x10FFF) ||
           within(code, 0x1E800, 0x1EFFF);
}

// Combining marks: they belong to the character before them.
bool isMark(char32_t code) noexcept {
    return within(code, 0x0300, 0x036F) || within(code, 0x0483, 0x0489) ||
           within(code, 0x0591, 0x05C7) || within(code, 0x0610, 0x061A) ||
           within(code, 0x064B, 0x065F) || code == 0x0670 || within(code, 0x06D6, 0x06ED) ||
           within(code, 0x1AB0, 0x1AFF) || within(code, 0x1DC0, 0x1DFF) ||
           within(code, 0x20D0, 0x20FF) || within(code, 0xFE20, 0xFE2F);
}

// Characters that read left to right whatever surrounds them: the letters of the scripts that
// are not right to left. Digits, spaces, punctuation and symbols are neutral.
bool isStrongLeft(char32_t code) noexcept {
    if (within(code, 'A', 'Z') || within(code, 'a', 'z')) {
        return true;
    }
    if (code < 0x00C0 || code == 0x00D7 || code == 0x00F7 || isMark(code) || isRightToLeft(code)) {
        return false;
    }
    return within(code, 0x00C0, 0x02AF) || within(code, 0x0370, 0x058F) ||
           within(code, 0x0900, 0x1FFF) || within(code, 0x2C00, 0x2DFF) ||
           within(code, 0x3040, 0xD7FF) || within(code, 0xF900, 0xFB1C) ||
           within(code, 0x10000, 0x107FF) || code >= 0x20000;
}

// Text whose look depends on its neighbours: marks, right-to-left and joining scripts, the
// Indic and South-East Asian scripts, Hangul jamo, the joiners and variation selectors.
bool needsShaping(char32_t code) noexcept {
    return isMark(code) || isRightToLeft(code) || within(code, 0x0900, 0x109F) ||
           within(code, 0x1100, 0x11FF) || within(code, 0x1780, 0x18AF) ||
           within(code, 0x200C, 0x200F) || within(code, 0xFE00, 0xFE0F) ||
           within(code, 0xE0100, 0xE01EF);
}

std::uint64_t keyOf(int face, FT_UInt index) noexcept {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(face)) << 32 | index;
}

// The whole of a file through the framework's file class; empty when it cannot be read.
std::vector<std::uint8_t> readFile(const char* path) noexcept {
    std::vector<std::uint8_t> bytes;
    io::SystemFile* file = nullptr;
    try {
        file = openFontFile(path);
        const int size = file->size();
        if (size > 0) {
            bytes.resize(static_cast<std::size_t>(size));
            int done = 0;
            while (done < size) {
                const int got = file->read(bytes.data() + done, size - done);
                if (got <= 0) {
                    bytes.clear();
                    break;
                }
                done += got;
            }
        }
    } catch (...) {
        bytes.clear();
    }
    if (file != nullptr) {
        file->release();
    }
    return bytes;
}

} // namespace

void GlyphSource::attach(Font& font, std::vector<std::uint8_t> bytes, int charmap,
                         FT_UInt pixelWidth, FT_UInt pixelHeight) {
    if (bytes.empty()) {
        return;
    }
    font.source =
        std::make_unique<GlyphSource>(font, std::move(bytes), charmap, pixelWidth, pixelHeight);
}

GlyphSource::GlyphSource(const Font& font, std::vector<std::uint8_t> bytes, int charmap,
                         FT_UInt pixelWidth, FT_UInt pixelHeight)
    : font(font), charmap(charmap), pixelWidth(pixelWidth), pixelHeight(pixelHeight),
      pendingBytes(std::move(bytes)) {}

GlyphSource::~GlyphSource() {
    if (buffer != nullptr) {
        hb_buffer_destroy(buffer);
    }
    for (std::unique_ptr<Face>& face : faces) {
        if (face == nullptr) {
            continue;
        }
        if (face->shaper != nullptr) {
            hb_font_destroy(face->shaper); // drops its own reference to the face
        }
        if (face->face != nullptr) {
            FT_Done_Face(face->face);
        }
    }
}

GlyphSource::Face* GlyphSource::openFace(std::vector<std::uint8_t> bytes, int map) {
    const FT_Library library = libraryHandle();
    if (library == nullptr || bytes.empty()) {
        return nullptr;
    }
    auto face = std::make_unique<Face>();
    face->bytes = std::move(bytes);
    if (FT_New_Memory_Face(library, face->bytes.data(), static_cast<FT_Long>(face->bytes.size()), 0,
                           &face->face) != 0) {
        return nullptr;
    }
    if (map >= 0 && map < face->face->num_charmaps) {
        FT_Set_Charmap(face->face, face->face->charmaps[map]);
    } else if (map < 0 && face->face->charmap == nullptr) {
        FT_Select_Charmap(face->face, FT_ENCODING_UNICODE);
    }
    FT_Set_Pixel_Sizes(face->face, pixelWidth, pixelHeight);
    faces.push_back(std::move(face));
    return faces.back().get();
}

bool GlyphSource::openMain() {
    if (!mainTried) {
        mainTried = true;
        Face* main = openFace(std::move(pendingBytes), charmap);
        pendingBytes.clear();
        if (main == nullptr) {
            faces.clear();
            return false;
        }
        FT_UInt atlasIndex[Font::GlyphCount];
        for (unsigned code = 0; code < Font::GlyphCount; ++code) {
            atlasIndex[code] = FT_Get_Char_Index(main->face, code);
            atlasCodeOf.emplace(atlasIndex[code], static_cast<std::uint8_t>(code));
        }
        // The descriptor's character map serves the codes 0 to 255 (the atlas); text is
        // Unicode, so the face's Unicode map finds its glyphs where it has one (a Mac Roman map,
        // which an encoding id of 0 picks in many faces, knows no Cyrillic, and its code 0xE9 is
        // a capital E grave). A character below 256 takes its atlas cell only where both maps
        // agree on its glyph.
        FT_Select_Charmap(main->face, FT_ENCODING_UNICODE);
        for (unsigned code = 0; code < Font::GlyphCount; ++code) {
            atlasAgrees[code] = FT_Get_Char_Index(main->face, code) == atlasIndex[code];
        }
    }
    return !faces.empty();
}

int GlyphSource::faceFor(char32_t code) {
    // The last answer for each slot of a small table: a character map look-up costs more than
    // the shaping of the character itself.
    Recent& recent = recentFaces[code % RecentSlots];
    if (recent.code == code && recent.face != Unknown) {
        return recent.face;
    }
    recent.code = code;
    recent.face = searchFaceFor(code);
    return recent.face;
}

int GlyphSource::searchFaceFor(char32_t code) {
    if (FT_Get_Char_Index(faces[0]->face, code) != 0) {
        return 0;
    }
    if (auto found = faceOfCode.find(code); found != faceOfCode.end()) {
        return found->second;
    }
    // A fallback already open may have it: one look-up of the system's fonts serves a whole
    // script.
    int chosen = -1;
    for (std::size_t i = 1; i < faces.size() && chosen < 0; ++i) {
        if (FT_Get_Char_Index(faces[i]->face, code) != 0) {
            chosen = static_cast<int>(i);
        }
    }
    if (chosen < 0) {
        const types::String path = systemFontFor(code);
        if (!path.isEmpty()) {
            const std::string file(path.getText());
            if (auto known = faceOfFile.find(file); known != faceOfFile.end()) {
                chosen = known->second; // the file is open, yet fontconfig's face 0 lacks it
                if (chosen >= 0 &&
                    FT_Get_Char_Index(faces[static_cast<std::size_t>(chosen)]->face, code) == 0) {
                    chosen = -1;
                }
            } else if (Face* opened = openFace(readFile(path.getText()), -1)) {
                const int index = static_cast<int>(faces.size()) - 1;
                faceOfFile.emplace(file, index);
                if (FT_Get_Char_Index(opened->face, code) != 0) {
                    chosen = index;
                }
            } else {
                faceOfFile.emplace(file, -1);
            }
        }
    }
    faceOfCode.emplace(code, chosen);
    return chosen;
}

bool GlyphSource::place(int width, int rows, int& x, int& y) {
    const auto newPage = [this] {
        Page page;
        page.image = std::make_unique<graphics::Image>(graphics::pixelformat::Alpha8,
                                                       Font::PageSize, Font::PageSize);
        if (page.image->lockPixels() == nullptr) {
            return false;
        }
        page.image->unlockPixels();
        pages.push_back(std::move(page));
        shelfX = 0;
        shelfY = 0;
        shelfHeight = 0;
        return true;
    };
    if (pages.empty() && !newPage()) {
        return false;
    }
    // Shelves of glyphs, a one-pixel gap between neighbours so that sampling never bleeds.
    if (shelfX + width + 1 > Font::PageSize) {
        shelfY += shelfHeight + 1;
        shelfX = 0;
        shelfHeight = 0;
    }
    if (shelfY + rows + 1 > Font::PageSize && !newPage()) {
        return false;
    }
    x = shelfX;
    y = shelfY;
    shelfX += width + 1;
    shelfHeight = std::max(shelfHeight, rows);
    return true;
}

const GlyphSource::Entry& GlyphSource::glyph(int face, FT_UInt index) {
    const std::uint64_t key = keyOf(face, index);
    if (auto found = entries.find(key); found != entries.end()) {
        return found->second;
    }
    Entry entry;
    if (face == 0) {
        if (auto atlas = atlasCodeOf.find(index); atlas != atlasCodeOf.end()) {
            entry.glyph = font.glyphs[atlas->second];
            return entries.emplace(key, entry).first->second;
        }
    }
    const FT_Face handle = faces[static_cast<std::size_t>(face)]->face;
    if (FT_Load_Glyph(handle, index, FT_LOAD_DEFAULT) == 0 &&
        FT_Render_Glyph(handle->glyph, FT_RENDER_MODE_NORMAL) == 0) {
        const FT_GlyphSlot slot = handle->glyph;
        entry.glyph.advanceX = pixelsOf26Dot6(slot->metrics.horiAdvance);
        entry.glyph.advanceY = pixelsOf26Dot6(slot->metrics.vertAdvance);
        entry.glyph.bearingX = pixelsOf26Dot6(slot->metrics.horiBearingX);
        entry.glyph.bearingY = pixelsOf26Dot6(slot->metrics.horiBearingY);
        // A glyph larger than a page is clipped to it, record included.
        const int width = std::min(static_cast<int>(slot->bitmap.width), Font::PageSize - 1);
        const int rows = std::min(static_cast<int>(slot->bitmap.rows), Font::PageSize - 1);
        int x = 0;
        int y = 0;
        if (width > 0 && rows > 0 && place(width, rows, x, y)) {
            Page& page = pages.back();
            auto* pixels = static_cast<std::uint8_t*>(page.image->lockPixels());
            const int pitch = page.image->getPitch();
            convertBitmap(slot->bitmap, width, rows, pixels + static_cast<long>(y) * pitch + x,
                          pitch);
            page.image->unlockPixels();
            ++page.revision;
            entry.page = static_cast<std::int32_t>(pages.size());
            entry.glyph.x = x;
            entry.glyph.y = y;
            entry.glyph.width = width;
            entry.glyph.height = rows;
        }
    }
    return entries.emplace(key, entry).first->second;
}

const GlyphSource::Entry& GlyphSource::plainGlyph(int face, char32_t code) {
    if (face == 0 && code < static_cast<char32_t>(Font::GlyphCount) && atlasAgrees[code]) {
        const std::uint64_t key = keyOf(-1, static_cast<FT_UInt>(code));
        if (auto found = entries.find(key); found != entries.end()) {
            return found->second;
        }
        Entry entry;
        entry.glyph = font.glyphs[code];
        return entries.emplace(key, entry).first->second;
    }
    return glyph(face, FT_Get_Char_Index(faces[static_cast<std::size_t>(face)]->face, code));
}

void GlyphSource::shapeRun(const std::vector<Character>& text, std::size_t begin, std::size_t end,
                           float& pen, std::vector<PlacedGlyph>& out) {
    Face& face = *faces[static_cast<std::size_t>(text[begin].face)];
    if (face.shaper == nullptr) {
        face.shaper = hb_ft_font_create_referenced(face.face);
        hb_ft_font_set_load_flags(face.shaper, FT_LOAD_DEFAULT);
    }
    if (buffer == nullptr) {
        buffer = hb_buffer_create();
    }
    hb_buffer_clear_contents(buffer);
    // The whole line is the context, so that letters join across a change of face.
    hb_buffer_add_utf32(buffer, codes.data(), static_cast<int>(codes.size()),
                        static_cast<unsigned>(begin), static_cast<int>(end - begin));
    hb_buffer_set_direction(buffer,
                            (text[begin].level & 1) != 0 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(face.shaper, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    for (unsigned i = 0; i < count; ++i) {
        const Entry& entry = glyph(text[begin].face, infos[i].codepoint);
        PlacedGlyph placed;
        placed.page = entry.page;
        placed.glyph = entry.glyph;
        placed.x = pen + pixelsOf26Dot6(positions[i].x_offset);
        placed.y = pixelsOf26Dot6(positions[i].y_offset);
        const std::size_t cluster = std::min<std::size_t>(infos[i].cluster, text.size() - 1);
        placed.cluster = text[cluster].offset;
        out.push_back(placed);
        pen += pixelsOf26Dot6(positions[i].x_advance);
    }
}

float GlyphSource::layout(const char* text, Shaping shaping, std::vector<PlacedGlyph>& out) {
    out.clear();
    characters.clear();
    if (text == nullptr || !openMain()) {
        return 0.0f;
    }
    bool shape = shaping == Shaping::Always;
    for (const char* at = text;;) {
        const auto offset = static_cast<std::uint32_t>(at - text);
        const char32_t code = utf8::next(at);
        if (code == 0) {
            break;
        }
        Character character;
        character.code = code;
        character.offset = offset;
        if (code >= static_cast<char32_t>(Font::GlyphCount)) {
            const int previous = characters.empty() ? -1 : characters.back().face;
            // A mark stays in its base's face where that face has it.
            if (isMark(code) && previous > 0 &&
                FT_Get_Char_Index(faces[static_cast<std::size_t>(previous)]->face, code) != 0) {
                character.face = previous;
            } else {
                character.face = std::max(faceFor(code), 0); // none: face 0's missing box
            }
        }
        shape = shape || (shaping == Shaping::Automatic && needsShaping(code));
        characters.push_back(character);
    }
    if (characters.empty()) {
        return 0.0f;
    }

    // Directions by runs: the first strong character sets the line's direction; a neutral
    // takes the direction of the strong characters on both sides when they agree, else the
    // line's. Right-to-left runs in a left-to-right line get level 1, left-to-right runs in a
    // right-to-left line level 2, and the runs are then reordered as the bidirectional
    // algorithm's last step does (each sequence at or above a level reversed, highest first).
    if (shaping != Shaping::Never) {
        int base = 0;
        strong.assign(characters.size(), -1);
        for (std::size_t i = 0; i < characters.size(); ++i) {
            const char32_t code = characters[i].code;
            strong[i] = isRightToLeft(code) && !isMark(code) ? 1 : isStrongLeft(code) ? 0 : -1;
        }
        for (const int each : strong) {
            if (each >= 0) {
                base = each;
                break;
            }
        }
        int previous = base;
        for (std::size_t i = 0; i < characters.size(); ++i) {
            int direction = strong[i];
            if (direction < 0 && isMark(characters[i].code) && i > 0) {
                direction = (characters[i - 1].level & 1) != 0 ? 1 : 0; // as its base
            }
            if (direction < 0) {
                int next = base;
                for (std::size_t j = i + 1; j < characters.size(); ++j) {
                    if (strong[j] >= 0) {
                        next = strong[j];
                        break;
                    }
                }
                direction = previous == next ? previous : base;
            } else if (strong[i] >= 0) {
                previous = strong[i];
            }
            characters[i].level = base == 0 ? direction : (direction == 1 ? 1 : 2);
        }
    }

    runs.clear();
    for (std::size_t i = 0; i < characters.size(); ++i) {
        if (runs.empty() || characters[i].face != characters[runs.back().begin].face ||
            characters[i].level != runs.back().level) {
            runs.push_back(Run{i, i + 1, characters[i].level});
        } else {
            runs.back().end = i + 1;
        }
    }
    int highest = 0;
    for (const Run& run : runs) {
        highest = std::max(highest, run.level);
    }
    for (int level = highest; level >= 1; --level) {
        for (std::size_t i = 0; i < runs.size();) {
            if (runs[i].level < level) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < runs.size() && runs[j].level >= level) {
                ++j;
            }
            std::reverse(runs.begin() + static_cast<long>(i), runs.begin() + static_cast<long>(j));
            i = j;
        }
    }

    if (shape) {
        codes.resize(characters.size());
        for (std::size_t i = 0; i < characters.size(); ++i) {
            codes[i] = static_cast<std::uint32_t>(characters[i].code);
        }
    }
    float pen = 0.0f;
    for (const Run& run : runs) {
        if (shape) {
            shapeRun(characters, run.begin, run.end, pen, out);
            continue;
        }
        const bool reversed = (run.level & 1) != 0;
        for (std::size_t k = 0; k < run.end - run.begin; ++k) {
            const Character& character = characters[reversed ? run.end - 1 - k : run.begin + k];
            const Entry& entry = plainGlyph(character.face, character.code);
            PlacedGlyph placed;
            placed.page = entry.page;
            placed.glyph = entry.glyph;
            placed.x = pen;
            placed.cluster = character.offset;
            out.push_back(placed);
            pen += entry.glyph.advanceX;
        }
    }
    return pen;
}

const graphics::Image* GlyphSource::page(int index) const noexcept {
    if (index == 0) {
        return &font.atlas;
    }
    if (index < 1 || index > static_cast<int>(pages.size())) {
        return nullptr;
    }
    return pages[static_cast<std::size_t>(index - 1)].image.get();
}

std::uint32_t GlyphSource::revision(int index) const noexcept {
    if (index < 1 || index > static_cast<int>(pages.size())) {
        return 0;
    }
    return pages[static_cast<std::size_t>(index - 1)].revision;
}

} // namespace quorin::freetype
