// libFuzzer target: arbitrary bytes, offered as a font file, through FontFactory::load. Loading
// may refuse them (FreetypeException) or give a font; it must never crash, leak or give records
// outside the atlas.
//
// The bytes reach FreeType as a real file through SystemFile, as a catalogued font does: one
// in-memory file (a memfd), rewritten for every input and opened by its /proc path. Nothing
// touches a disk and no directory is listed.

#include "quorin/freetype/FontFactory.h"
#include "quorin/freetype/FreetypeException.h"
#include "quorin/io/SystemFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using namespace quorin;

// The in-memory file every input is written to, and its path.
struct InputFile {
    int descriptor = -1;
    std::string path;

    InputFile() {
        descriptor = memfd_create("quorin-fuzz-font", MFD_CLOEXEC);
        if (descriptor < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        path = "/proc/self/fd/" + std::to_string(descriptor);
    }

    void write(const std::uint8_t* data, std::size_t size) const {
        if (ftruncate(descriptor, 0) != 0) {
            std::abort();
        }
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n =
                pwrite(descriptor, data + done, size - done, static_cast<off_t>(done));
            if (n <= 0) {
                std::abort();
            }
            done += static_cast<std::size_t>(n);
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const InputFile input;
    input.write(data, size);

    // The last byte picks the wanted character map, so the encoding fallback is fuzzed too, and
    // the pixel size. Small sizes only: a mutated face's glyph metrics grow with the size, and
    // every cell takes the largest of them: at 5 to 12 pixels one loaded font in nine still got
    // an atlas of 16 to 256 MB, and mapping, poisoning and unmapping those took most of the run.
    // The layout, the clipping and the atlas limit are reached all the same.
    static const int encodings[] = {0, 1, 3, 10};
    static const float sizes[] = {2.0f, 3.0f, 4.0f, 6.0f};
    const std::uint8_t last = size == 0 ? 0 : data[size - 1];
    freetype::Descriptor wanted;
    wanted.encoding = encodings[last % 4];
    wanted.size.width = sizes[(last >> 2) % 4];
    wanted.size.height = wanted.size.width;

    io::SystemFile* file = io::SystemFile::open(input.path.c_str(), io::SystemFile::ForReading);
    freetype::Font* font = nullptr;
    try {
        font = freetype::FontFactory::load(wanted, *file);
    } catch (const freetype::FreetypeException&) {
        file->release();
        return 0;
    }
    file->release();
    if (font == nullptr) {
        return 0; // glyphs too large for an atlas
    }
    const int width = font->getAtlas().getWidth();
    const int height = font->getAtlas().getHeight();
    for (int code = 0; code < freetype::Font::GlyphCount; ++code) {
        const freetype::FontGlyph& glyph = font->getGlyph(static_cast<std::uint8_t>(code));
        if (glyph.x < 0 || glyph.y < 0 || glyph.width < 0 || glyph.height < 0 ||
            glyph.x + glyph.width > width || glyph.y + glyph.height > height) {
            std::abort();
        }
    }
    font->release();
    return 0;
}
