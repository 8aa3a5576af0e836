#pragma once

// Private to the freetype library (not installed): it speaks FreeType's own types.

#include <ft2build.h>
#include FT_FREETYPE_H

namespace quorin::io {
class File;
class SystemFile;
} // namespace quorin::io

namespace quorin::freetype {

// Opens a font file for reading, as io::SystemFile::open does (and throws as it does), except
// that while another open holds the file (opens share nothing: a second program loading the
// same system font, say) it tries again for up to two seconds: a font file is held only while
// it is read.
io::SystemFile* openFontFile(const char* path);

// FreeType reads a File through this stream: every read of the file is a seek from the start
// followed by a read. FreeType asks for many small pieces, from places all over the file (a
// table field here, a glyph's metrics and outline there), so the stream keeps the pages of the
// file it has read, each in the slot its page number gives, and serves what they hold from
// memory. The record must outlive the face opened on it. Closing does nothing; whoever opened
// the file releases it. Runs under the font lock, as every FreeType call does.
class FileStream {
public:
    explicit FileStream(io::File& file) noexcept;
    ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Opens face 0; null when the file's size is unknown or FreeType cannot parse it.
    FT_Face openFace(FT_Library handle) noexcept;

private:
    static constexpr unsigned long PageSize = 4096;
    static constexpr unsigned long PageSlots = 16;

    struct Page {
        unsigned long number = 0;
        unsigned long length = 0; // 0: the slot is empty
        unsigned char* bytes = nullptr;
    };

    static unsigned long read(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                              unsigned long count) noexcept;
    const Page* page(unsigned long number) noexcept;
    unsigned long readFile(unsigned long offset, unsigned char* buffer,
                           unsigned long count) noexcept;
    static void close(FT_Stream) noexcept {}

    FT_StreamRec record;
    io::File& file;
    Page pages[PageSlots];
    unsigned char* memory = nullptr;
};

} // namespace quorin::freetype
