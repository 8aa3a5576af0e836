#include "quorin/freetype/FontFactory.h"

#include "quorin/freetype/FreetypeException.h"
#include "quorin/freetype/private/AtlasBuilder.h"
#include "quorin/freetype/private/FileStream.h"
#include "quorin/freetype/private/GlyphSource.h"
#include "quorin/freetype/private/Library.h"
#include "quorin/freetype/private/SystemFont.h"
#include "quorin/io/Directory.h"
#include "quorin/io/File.h"
#include "quorin/io/SystemFile.h"
#include "quorin/object/Startup.h"
#include "quorin/system/Mutex.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstddef>
#include <cstdint>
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
            handle = nullptr; // a font that outlives this closes no face of its own
        }
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
};

Library library QUORIN_STARTUP(QUORIN_STARTUP_FREETYPE);
// Held around every sequence of FreeType calls: the library handle is shared by all faces.
system::Mutex lock QUORIN_STARTUP(QUORIN_STARTUP_FREETYPE);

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
    // Takes over the reference the caller already holds; no further one is added.
    explicit Reference(T* object) noexcept : object(object) {}
    ~Reference() {
        if (object != nullptr) {
            object->release();
        }
    }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    T* get() const noexcept { return object; }

private:
    T* object;
};

// Closes the face at scope end. FreeType still uses the face's stream while closing it, so a Face
// must be declared after its FileStream and after the lock. The constructor expects an opened
// face, never null.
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

// The whole file, for the font to open its face again when text needs glyphs beyond the atlas;
// empty when it cannot be read whole. Exceptions stay here: the caller holds the font lock.
std::vector<std::uint8_t> contentsOf(io::File& file) noexcept {
    std::vector<std::uint8_t> bytes;
    try {
        const int size = file.size();
        if (size <= 0) {
            return bytes;
        }
        bytes.resize(static_cast<std::size_t>(size));
        file.seek(0, io::File::FromStart);
        int done = 0;
        while (done < size) {
            const int got = file.read(bytes.data() + done, size - done);
            if (got <= 0) {
                bytes.clear();
                return bytes;
            }
            done += got;
        }
    } catch (...) {
        bytes.clear();
    }
    return bytes;
}

// FreeType leaves a name null when the face has none; that becomes an empty string.
types::String textOf(const char* text) {
    return text != nullptr ? types::String(text) : types::String();
}

// Truncated to whole pixels; FreeType itself clamps what remains to 1..65535.
FT_UInt pixelsOf(float size) noexcept {
    // Written as a negation so that NaN also gives 0. FreeType takes a 0 in one dimension to mean
    // the same as the other.
    if (!(size >= 1.0f)) {
        return 0;
    }
    // The cap comes before the cast because converting a float beyond the integer's range is
    // undefined. 16.9 gives 16.
    return size >= 65535.0f ? 65535u : static_cast<FT_UInt>(size);
}

} // namespace

FT_Library libraryHandle() noexcept {
    return library.handle;
}

system::Mutex& fontLock() noexcept {
    return lock;
}

FontFactory::FontFactory() {
    setDirectory(".");
}

void FontFactory::setDirectory(const char* path) {
    // Throws before the directory or the catalogue has changed.
    requireLibrary();
    directory = path;
    const std::uint32_t length = directory.getLength();
    // Names are appended directly to the directory, so "fonts" becomes "fonts/". An empty path
    // stays empty, since a slash would turn it into the root.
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
        // The result is ignored on purpose: a file that is no font must not stop the scan.
        addFont(types::String::concat(directory, node.getName()).getText());
    }
}

bool FontFactory::addFont(const char* path) {
    const FT_Library handle = requireLibrary();
    io::SystemFile* opened = nullptr;
    try {
        opened = openFontFile(path);
    } catch (...) {
        return false;
    }
    Reference<io::SystemFile> file(opened);

    system::Mutex::Guard guard(lock);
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

bool FontFactory::addSystemFont(const char* pattern) {
    const types::String path = findSystemFont(pattern);
    return !path.isEmpty() && addFont(path.getText());
}

types::String FontFactory::findSystemFont(const char* pattern) {
    return systemFontPath(pattern);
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
        Reference<io::SystemFile> file(openFontFile(best->path.getText()));
        font = load(wanted, *file.get());
    }
    if (font == nullptr) {
        throw FormatException(types::String("FormatException"));
    }
    return font;
}

Font* FontFactory::load(const Descriptor& wanted, io::File& file) {
    Descriptor copy(wanted);
    system::Mutex::Guard guard(lock);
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
    int charmap = -1;
    for (int i = 0; i < face->num_charmaps; ++i) {
        if (face->charmaps[i]->encoding_id == copy.encoding) {
            FT_Set_Charmap(face.get(), face->charmaps[i]);
            mapped = true;
            charmap = i;
            break;
        }
    }
    if (!mapped) {
        copy.encoding = 0;
    }

    // A bitmap-only face refuses sizes it has no strike for and keeps its own; its glyphs
    // load all the same.
    const FT_UInt width = pixelsOf(copy.size.width);
    const FT_UInt height = pixelsOf(copy.size.height);
    FT_Set_Pixel_Sizes(face.get(), width, height);
    Font* font = buildAtlas(face.get(), copy);
    if (font != nullptr) {
        // Glyphs beyond the atlas come from the same face, opened again from these bytes when
        // text first needs one.
        GlyphSource::attach(*font, contentsOf(file), charmap, width, height);
    }
    return font;
}

} // namespace quorin::freetype
