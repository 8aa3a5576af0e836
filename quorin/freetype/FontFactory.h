#pragma once

#include "quorin/Export.h"
#include "quorin/container/Array.h"
#include "quorin/freetype/Descriptor.h"
#include "quorin/freetype/Font.h"
#include "quorin/object/Object.h"
#include "quorin/object/Ref.h"

namespace quorin::io {
class File;
}

namespace quorin::freetype {

// The font catalogue of one directory: the family and style of every file in it that FreeType
// can open, with any files added one by one (by path, or as fontconfig's match for a pattern),
// and the loading of the best match for a wanted descriptor into a Font.
//
// Every FreeType call runs under the process-wide font lock, so factories on different threads
// may load at the same time; one factory belongs to one thread. If FreeType itself could not be
// initialised, every operation that needs it throws FreetypeException.
class QUORIN_EXPORT FontFactory : public object::Object {
    QUORIN_CLASS_PATH(Object, "FontFactory")

public:
    // One catalogued file. Style and family are lower case (letters A to Z only); the style is
    // empty when the face has none.
    struct FontInfo {
        // The file's path and the face's style and family names.
        types::String path;
        types::String style;
        types::String family;
    };

    // Catalogues the current working directory.
    FontFactory();
    FontFactory(const FontFactory&) = delete;
    FontFactory& operator=(const FontFactory&) = delete;

    // Forgets the catalogue and rebuilds it from every entry of `path` that is not a directory,
    // in listing order. Entries that cannot be opened or are not fonts are left out silently;
    // a directory that cannot be listed gives an empty catalogue.
    void setDirectory(const char* path);
    // Catalogues one file; false (and nothing changed) if it cannot be opened or parsed, or if
    // not one of the codes 0 to 255 gives a glyph with an extent (a cut-short or damaged font,
    // whose text would be blank).
    bool addFont(const char* path);
    // Catalogues the file that fontconfig matches best to `pattern` (see findSystemFont), as
    // addFont does; false, and nothing changed, when there is none or it cannot be used.
    bool addSystemFont(const char* pattern);

    // The file of the system's best match for a fontconfig pattern: families in order of
    // preference and properties, as "Liberation Sans Narrow,sans-serif:width=75:style=Regular".
    // Fontconfig answers the nearest font it has, so a family it lacks still gives a file.
    // Empty when there is none: a pattern fontconfig cannot read, a configuration without
    // fonts, or a system without fontconfig (Windows). The configuration is read anew for each
    // call (a few milliseconds), as the environment and the installed fonts are then. Only
    // face 0 of the file is ever loaded, so a match inside a collection gives its first face.
    static types::String findSystemFont(const char* pattern);

    // Loads the catalogued font that matches best: 100 points for the family, 50 for the style
    // (both compared without letter case), ties to the later entry, so some font is found
    // whenever the catalogue is not empty. The new font belongs to the caller.
    // Throws NoMatchException for an empty catalogue, the I/O exception of opening the file,
    // FreetypeException if FreeType cannot open it and FormatException if it gives no font.
    Font* getFont(const Descriptor& wanted) const;
    // The same, in a handle that releases the font when it goes.
    object::Ref<Font> getFontRef(const Descriptor& wanted) const {
        return object::Ref<Font>::adopt(getFont(wanted));
    }

    // Loads face 0 of an open file at the wanted size and character map, reading the file
    // through its seek and read. Returns a new font with the face's own family and style
    // names, the wanted size, and the wanted encoding or 0 when no character map of the face
    // has it. Returns null when no atlas can be made: its glyphs would need an atlas side of
    // more than 16384 pixels, or its memory cannot be had. A glyph more than 16 ems wide or
    // tall at the face's size is corrupt and counts as one that does not load: its record and
    // cell stay blank. Throws FreetypeException if FreeType cannot open the face, or if not one
    // glyph of the codes 0 to 255 loads and renders to any pixels: such a face is refused like
    // a broken file.
    static Font* load(const Descriptor& wanted, io::File& file);
    // The same, in a handle (empty where load() answers null).
    static object::Ref<Font> loadRef(const Descriptor& wanted, io::File& file) {
        return object::Ref<Font>::adopt(load(wanted, file));
    }

    // Empty, or ends in "/".
    const types::String& getDirectory() const noexcept { return directory; }
    // The catalogue, in the order the files were added.
    const container::Array<FontInfo>& getFonts() const noexcept { return fonts; }

private:
    types::String directory;
    container::Array<FontInfo> fonts;
};

} // namespace quorin::freetype
