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
#include <cstdlib>
#include <cstring>
#include <vector>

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

// FreeType reads a File through this stream: every read of the file is a seek from the start
// followed by a read. FreeType asks for many small pieces, from places all over the file (a
// table field here, a glyph's metrics and outline there), so the stream keeps the pages of the
// file it has read, each in the slot its page number gives, and serves what they hold from
// memory. The record must outlive the face opened on it. Closing does nothing; whoever opened
// the file releases it.
class FileStream {
public:
    explicit FileStream(io::File& file) noexcept : file(file) {
        std::memset(&record, 0, sizeof record);
        record.descriptor.pointer = this;
        record.read = &read;
        record.close = &close;
    }
    ~FileStream() { std::free(memory); }
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Opens face 0; null when the file's size is unknown or FreeType cannot parse it.
    FT_Face openFace(FT_Library handle) noexcept {
        int size = -1;
        try {
            size = file.size();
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
    static constexpr unsigned long PageSize = 4096;
    static constexpr unsigned long PageSlots = 16;

    struct Page {
        unsigned long number = 0;
        unsigned long length = 0; // 0: the slot is empty
        unsigned char* bytes = nullptr;
    };

    // A count of 0 is a seek, which answers 0 for a position within the file (its end
    // included); a read answers the bytes read, fewer at the end of the file or on a failure.
    static unsigned long read(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                              unsigned long count) noexcept {
        FileStream* self = static_cast<FileStream*>(stream->descriptor.pointer);
        if (count == 0) {
            return offset <= stream->size ? 0 : 1;
        }
        if (count >= PageSize * 4) {
            return self->readFile(offset, buffer, count); // a whole table: past the pages
        }
        unsigned long done = 0;
        while (done < count) {
            const Page* page = self->page((offset + done) / PageSize);
            if (page == nullptr) {
                break;
            }
            const unsigned long start = (offset + done) % PageSize;
            if (start >= page->length) {
                break; // the end of the file
            }
            unsigned long piece = page->length - start;
            piece = piece < count - done ? piece : count - done;
            std::memcpy(buffer + done, page->bytes + start, piece);
            done += piece;
        }
        return done;
    }

    // The page of that number, read on first use; null when it cannot be read.
    const Page* page(unsigned long number) noexcept {
        if (memory == nullptr) {
            memory = static_cast<unsigned char*>(std::malloc(PageSlots * PageSize));
            if (memory == nullptr) {
                return nullptr;
            }
            for (unsigned long i = 0; i < PageSlots; ++i) {
                pages[i].bytes = memory + i * PageSize;
            }
        }
        Page& slot = pages[number % PageSlots];
        if (slot.length == 0 || slot.number != number) {
            slot.number = number;
            slot.length = readFile(number * PageSize, slot.bytes, PageSize);
            if (slot.length == 0) {
                return nullptr;
            }
        }
        return &slot;
    }

    // An exception must not unwind through FreeType: a failure of the file reads nothing.
    unsigned long readFile(unsigned long offset, unsigned char* buffer,
                           unsigned long count) noexcept {
        if (offset > static_cast<unsigned long>(INT_MAX)) {
            return 0;
        }
        try {
            file.seek(static_cast<int>(offset), io::File::FromStart);
            const int wanted =
                count > static_cast<unsigned long>(INT_MAX) ? INT_MAX : static_cast<int>(count);
            const int got = file.read(buffer, wanted);
            return got > 0 ? static_cast<unsigned long>(got) : 0;
        } catch (...) {
            return 0;
        }
    }

    static void close(FT_Stream) noexcept {}

    FT_StreamRec record;
    io::File& file;
    Page pages[PageSlots];
    unsigned char* memory = nullptr;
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

// Pixel loops give a coverage-guided fuzzer nothing to learn from, and tracing their every
// comparison made them most of a fuzzing run's time.
#if defined(__clang__)
#define QUORIN_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define QUORIN_NO_COVERAGE
#endif

// Writes `width` × `rows` pixels of a rendered bitmap as 8-bit alpha. Modes without a
// conversion leave the destination blank.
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

// Whether any of the codes 0 to 255 gives a glyph with an extent, at a middling size (a face
// of bitmaps keeps its own). FreeType loads a glyph whose data lies past the end of a cut-short
// file as an empty one, without an error, so an empty glyph counts as a failure here: a face
// that loads nothing but those, or nothing at all, would draw blank text.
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
            face->glyph->metrics.height > 0) {
            return true;
        }
    }
    return false;
}

// Builds the atlas and the records of an open face whose size and character map are set. Null
// when the atlas would be too large to allocate or draw; FreetypeException when not one glyph
// of the codes 0 to 255 loads and renders to any pixels (the face is as good as broken).
//
// Codes that share a glyph share its cell; cells are numbered by the first appearance of their
// glyph. Each distinct glyph is loaded and rendered once: its metrics give the cell size, its
// bitmap waits in memory until the atlas of that size exists, and every code of the glyph takes
// its record from that one render.
Font* buildFont(FT_Face face, const Descriptor& descriptor) {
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
        if (FT_Load_Glyph(face, static_cast<FT_UInt>(glyph), FT_LOAD_DEFAULT) != 0) {
            continue;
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

    Reference<Font> font(
        new Font(descriptor, static_cast<int>(layout.width), static_cast<int>(layout.height)));
    graphics::Image& atlas = font.get()->getAtlas();
    std::uint8_t* pixels = static_cast<std::uint8_t*>(atlas.lockPixels());
    if (pixels == nullptr) {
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
            font.get()->getGlyph(static_cast<std::uint8_t>(code)) = glyphs[cellOfCode[code]];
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
        if (!yieldsGlyphs(face.get())) {
            return false;
        }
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
