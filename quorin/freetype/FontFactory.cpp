#include "quorin/freetype/FontFactory.h"

#include "quorin/container/Map.h"
#include "quorin/freetype/FreetypeException.h"
#include "quorin/io/Directory.h"
#include "quorin/io/File.h"
#include "quorin/io/SystemFile.h"
#include "quorin/object/Startup.h"
#include "quorin/system/Mutex.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <climits>
#include <cstdint>
#include <cstring>

namespace quorin::freetype {

namespace {

// The one FreeType library of the process. A failed initialisation leaves the handle null;
// the factory reports it on first use rather than handing FreeType a null library.
struct Library {
    FT_Library handle = nullptr;

    Library() noexcept {
        if (FT_Init_FreeType(&handle) != 0) {
            handle = nullptr;
        }
    }
    ~Library() {
        if (handle != nullptr) {
            FT_Done_FreeType(handle);
        }
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
};

Library library QUORIN_STARTUP(QUORIN_STARTUP_FREETYPE);
// Held around every sequence of FreeType calls: the library handle is shared by all faces.
system::Mutex fontLock QUORIN_STARTUP(QUORIN_STARTUP_FREETYPE);

constexpr int CellsPerRow = 16;
// No atlas side may exceed what OpenGL implementations commonly accept for one texture. A
// corrupt face can claim glyphs of any size; past this bound it gives no font instead of an
// allocation of gigabytes.
constexpr long AtlasSideLimit = 16384;

class FontLock {
public:
    FontLock() { fontLock.lock(); }
    ~FontLock() { fontLock.unlock(); }
    FontLock(const FontLock&) = delete;
    FontLock& operator=(const FontLock&) = delete;
};

FT_Library requireLibrary() {
    if (library.handle == nullptr) {
        throw FreetypeException(types::String("FreetypeException"));
    }
    return library.handle;
}

// Drops one reference when the scope ends, however it ends.
template <typename T>
class Reference {
public:
    explicit Reference(T* object) noexcept : object(object) {}
    ~Reference() {
        if (object != nullptr) {
            object->release();
        }
    }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    T* get() const noexcept { return object; }
    // Hands the reference on to the caller.
    T* take() noexcept {
        T* taken = object;
        object = nullptr;
        return taken;
    }

private:
    T* object;
};

// FreeType reads a File through this record: every read is a seek from the start followed by a
// read. The record must outlive the face opened on it. Closing does nothing; whoever opened
// the file releases it.
class FileStream {
public:
    explicit FileStream(io::File& file) noexcept {
        std::memset(&record, 0, sizeof record);
        record.descriptor.pointer = &file;
        record.read = &read;
        record.close = &close;
    }

    // Opens face 0; null when the file's size is unknown or FreeType cannot parse it.
    FT_Face openFace(FT_Library handle) noexcept {
        io::File* file = static_cast<io::File*>(record.descriptor.pointer);
        int size = -1;
        try {
            size = file->size();
        } catch (...) {
            return nullptr;
        }
        if (size < 0) {
            return nullptr;
        }
        record.size = static_cast<unsigned long>(size);
        record.pos = 0;
        FT_Open_Args arguments;
        std::memset(&arguments, 0, sizeof arguments);
        arguments.flags = FT_OPEN_STREAM;
        arguments.stream = &record;
        FT_Face face = nullptr;
        if (FT_Open_Face(handle, &arguments, 0, &face) != 0) {
            return nullptr;
        }
        return face;
    }

private:
    // A count of 0 is a seek, which answers 0 for success; a read answers the bytes read. An
    // exception must not unwind through FreeType, so a failure of the file becomes a failed
    // seek or a read of nothing.
    static unsigned long read(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                              unsigned long count) noexcept {
        const unsigned long failed = count == 0 ? 1 : 0;
        if (offset > static_cast<unsigned long>(INT_MAX)) {
            return failed;
        }
        io::File* file = static_cast<io::File*>(stream->descriptor.pointer);
        try {
            file->seek(static_cast<int>(offset), io::File::FromStart);
            if (count == 0) {
                return 0;
            }
            const int wanted =
                count > static_cast<unsigned long>(INT_MAX) ? INT_MAX : static_cast<int>(count);
            const int got = file->read(buffer, wanted);
            return got > 0 ? static_cast<unsigned long>(got) : 0;
        } catch (...) {
            return failed;
        }
    }

    static void close(FT_Stream) noexcept {}

    FT_StreamRec record;
};

class Face {
public:
    explicit Face(FT_Face face) noexcept : face(face) {}
    ~Face() { FT_Done_Face(face); }
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    FT_Face operator->() const noexcept { return face; }
    FT_Face get() const noexcept { return face; }

private:
    FT_Face face;
};

types::String textOf(const char* text) {
    return text != nullptr ? types::String(text) : types::String();
}

// Truncated to whole pixels; FreeType itself clamps what remains to 1..65535.
FT_UInt pixelsOf(float size) noexcept {
    if (!(size >= 1.0f)) {
        return 0;
    }
    return size >= 65535.0f ? 65535u : static_cast<FT_UInt>(size);
}

float pixelsOf26Dot6(FT_Pos value) noexcept {
    return static_cast<float>(value) * 0.015625f;
}

// Writes `width` × `rows` pixels of a rendered bitmap as 8-bit alpha. Modes without a
// conversion leave the destination blank.
void convertBitmap(const FT_Bitmap& bitmap, int width, int rows, std::uint8_t* target,
                   int targetPitch) noexcept {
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

// What the one render of a distinct glyph gave: its record without the position, which
// depends only on its cell.
struct Render {
    bool done = false;
    FontGlyph glyph;
};

// Builds the atlas and the records of an open face whose size and character map are set.
// Null when the atlas would be too large to allocate or draw.
Font* buildFont(FT_Face face, const Descriptor& descriptor) {
    // Codes that share a glyph share its cell: cells are numbered by first appearance.
    container::Map<int, int> cellOf;
    int cellOfCode[Font::GlyphCount];
    int cells = 0;
    FT_Pos maxWidth = 0;
    FT_Pos maxHeight = 0;
    for (unsigned code = 0; code < Font::GlyphCount; ++code) {
        const int glyph = static_cast<int>(FT_Get_Char_Index(face, code));
        container::Map<int, int>::Node* node = cellOf.find(glyph);
        if (node == nullptr) {
            node = cellOf.put(glyph, cells++);
            // A glyph's metrics are the same for every code that maps to it, so one load per
            // distinct glyph finds the same largest size.
            if (FT_Load_Glyph(face, static_cast<FT_UInt>(glyph), FT_LOAD_DEFAULT) == 0) {
                const FT_Glyph_Metrics& metrics = face->glyph->metrics;
                maxWidth = metrics.width > maxWidth ? metrics.width : maxWidth;
                maxHeight = metrics.height > maxHeight ? metrics.height : maxHeight;
            }
        }
        cellOfCode[code] = node->value;
    }

    if (maxWidth > (AtlasSideLimit << 6) || maxHeight > (AtlasSideLimit << 6)) {
        return nullptr;
    }
    // Whole pixels, plus a one-pixel gap so that sampling one cell never picks up its neighbour.
    const int cellWidth = static_cast<int>(((maxWidth + 63) >> 6) + 1);
    const int cellHeight = static_cast<int>(((maxHeight + 63) >> 6) + 1);
    const long atlasWidth = static_cast<long>(CellsPerRow) * cellWidth;
    const long atlasHeight =
        static_cast<long>(cellHeight) * ((cells + CellsPerRow - 1) / CellsPerRow);
    if (atlasWidth > AtlasSideLimit || atlasHeight > AtlasSideLimit) {
        return nullptr;
    }

    Reference<Font> font(
        new Font(descriptor, static_cast<int>(atlasWidth), static_cast<int>(atlasHeight)));
    graphics::Image& atlas = font.get()->getAtlas();
    std::uint8_t* pixels = static_cast<std::uint8_t*>(atlas.lockPixels());
    if (pixels == nullptr) {
        return nullptr;
    }
    const int pitch = atlas.getPitch();
    std::memset(pixels, 0, static_cast<std::size_t>(pitch) * static_cast<std::size_t>(atlasHeight));

    // Each distinct glyph is rendered once, in glyph-index order; every code that maps to it
    // takes its record from that render.
    container::Array<Render> renders;
    renders.setSize(static_cast<std::uint32_t>(cells));
    for (container::Map<int, int>::Node* node : cellOf) {
        const int cell = node->value;
        if (FT_Load_Glyph(face, static_cast<FT_UInt>(node->key), FT_LOAD_DEFAULT) != 0 ||
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
            continue;
        }
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        const int x = (cell % CellsPerRow) * cellWidth;
        const int y = (cell / CellsPerRow) * cellHeight;
        // A bitmap larger than the face's own metrics would run into the next cell; it is
        // clipped to its cell, and its record says what the atlas holds.
        const int width =
            static_cast<int>(bitmap.width) < cellWidth ? static_cast<int>(bitmap.width) : cellWidth;
        const int rows =
            static_cast<int>(bitmap.rows) < cellHeight ? static_cast<int>(bitmap.rows) : cellHeight;
        convertBitmap(bitmap, width, rows, pixels + static_cast<long>(y) * pitch + x, pitch);

        Render& render = renders[static_cast<std::uint32_t>(cell)];
        render.done = true;
        render.glyph.x = x;
        render.glyph.y = y;
        render.glyph.width = width;
        render.glyph.height = rows;
        render.glyph.advanceX = pixelsOf26Dot6(slot->metrics.horiAdvance);
        render.glyph.advanceY = pixelsOf26Dot6(slot->metrics.vertAdvance);
        render.glyph.bearingX = pixelsOf26Dot6(slot->metrics.horiBearingX);
        render.glyph.bearingY = pixelsOf26Dot6(slot->metrics.horiBearingY);
    }
    atlas.unlockPixels();

    for (int code = 0; code < Font::GlyphCount; ++code) {
        const Render& render = renders[static_cast<std::uint32_t>(cellOfCode[code])];
        if (render.done) {
            font.get()->getGlyph(static_cast<std::uint8_t>(code)) = render.glyph;
        }
    }
    return font.take();
}

} // namespace

FontFactory::FontFactory() {
    setDirectory(".");
}

void FontFactory::setDirectory(const char* path) {
    requireLibrary();
    directory = path;
    const std::uint32_t length = directory.getLength();
    if (length != 0 && directory.getText()[length - 1] != '/') {
        directory.append("/");
    }
    fonts.setSize(0);

    io::Directory listing;
    if (!listing.list(types::String::concat(directory, "*").getText())) {
        return;
    }
    for (std::uint32_t i = 0; i < listing.getCount(); ++i) {
        const io::DirectoryNode& node = listing.getNode(i);
        if ((node.getAttributes() & io::DirectoryNode::AttributeDirectory) != 0) {
            continue;
        }
        addFont(types::String::concat(directory, node.getName()).getText());
    }
}

bool FontFactory::addFont(const char* path) {
    const FT_Library handle = requireLibrary();
    io::SystemFile* opened = nullptr;
    try {
        opened = io::SystemFile::open(path, io::SystemFile::ForReading);
    } catch (...) {
        return false;
    }
    Reference<io::SystemFile> file(opened);

    FontLock lock;
    FileStream stream(*file.get());
    const FT_Face opening = stream.openFace(handle);
    if (opening == nullptr) {
        return false;
    }
    types::String style;
    types::String family;
    {
        Face face(opening);
        style = textOf(face->style_name).toLowerCase();
        family = textOf(face->family_name).toLowerCase();
    }
    const std::uint32_t count = fonts.getCount();
    fonts.setSize(count + 1);
    FontInfo& info = fonts[count];
    info.path = path;
    info.style = style;
    info.family = family;
    return true;
}

Font* FontFactory::getFont(const Descriptor& wanted) const {
    const types::String family = wanted.family.toLowerCase();
    const types::String style = wanted.style.toLowerCase();
    // The best score starts at 0 and ties go to the later entry: the last entry with the
    // highest score wins, even when that score is 0.
    const FontInfo* best = nullptr;
    int bestScore = 0;
    for (const FontInfo& info : fonts) {
        const int score = (info.family == family ? 100 : 0) + (info.style == style ? 50 : 0);
        if (score >= bestScore) {
            best = &info;
            bestScore = score;
        }
    }
    if (best == nullptr) {
        throw NoMatchException(types::String("NoMatchException"));
    }

    Font* font = nullptr;
    {
        Reference<io::SystemFile> file(
            io::SystemFile::open(best->path.getText(), io::SystemFile::ForReading));
        font = load(wanted, *file.get());
    }
    if (font == nullptr) {
        throw FormatException(types::String("FormatException"));
    }
    return font;
}

Font* FontFactory::load(const Descriptor& wanted, io::File& file) {
    Descriptor copy(wanted);
    FontLock lock;
    const FT_Library handle = requireLibrary();
    FileStream stream(file);
    const FT_Face opening = stream.openFace(handle);
    if (opening == nullptr) {
        throw FreetypeException(types::String("FreetypeException"));
    }
    Face face(opening);

    copy.family = textOf(face->family_name);
    copy.style = textOf(face->style_name);

    bool mapped = false;
    for (int i = 0; i < face->num_charmaps; ++i) {
        if (face->charmaps[i]->encoding_id == copy.encoding) {
            FT_Set_Charmap(face.get(), face->charmaps[i]);
            mapped = true;
            break;
        }
    }
    if (!mapped) {
        copy.encoding = 0;
    }

    // A bitmap-only face refuses sizes it has no strike for and keeps its own; its glyphs
    // load all the same.
    FT_Set_Pixel_Sizes(face.get(), pixelsOf(copy.size.width), pixelsOf(copy.size.height));
    return buildFont(face.get(), copy);
}

} // namespace quorin::freetype
