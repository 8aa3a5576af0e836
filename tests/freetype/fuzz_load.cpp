// libFuzzer target: arbitrary bytes, offered as a font file, through FontFactory::load. Loading
// may refuse them (FreetypeException) or give a font; it must never crash, leak or give records
// outside the atlas.

#include "quorin/freetype/FontFactory.h"
#include "quorin/freetype/FreetypeException.h"
#include "quorin/io/File.h"
#include "quorin/io/IOException.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using namespace quorin;

// A read-only file over the fuzzer's bytes, positioned like a SystemFile: past the end is
// allowed, before the start is an error.
class MemoryFile : public io::File {
public:
    MemoryFile(const std::uint8_t* data, std::size_t size) noexcept
        : data(data), length(size > 0x7fffffff ? 0x7fffffff : static_cast<int>(size)) {}

    int write(const void*, int) override { return 0; }
    int read(void* buffer, int count) override {
        if (count <= 0 || position >= length) {
            return 0;
        }
        const int n = count < length - position ? count : length - position;
        std::memcpy(buffer, data + position, static_cast<std::size_t>(n));
        position += n;
        return n;
    }
    int seek(int offset, int mode) override {
        const long base = mode == FromStart ? 0 : mode == FromCurrent ? position : length;
        const long target = base + offset;
        if (target < 0 || target > 0x7fffffff) {
            throw io::IOException();
        }
        position = static_cast<int>(target);
        return position;
    }
    int tell() override { return position; }
    bool rewind() override {
        position = 0;
        return true;
    }
    bool flush() override { return true; }
    int size() override { return length; }
    int truncate(int) override { return 0; }
    bool isWritable() override { return false; }
    bool isReadable() override { return true; }
    system::Timestamp creationTime() override { return system::Timestamp(); }
    system::Timestamp lastWriteTime() override { return system::Timestamp(); }
    system::Timestamp lastAccessTime() override { return system::Timestamp(); }

private:
    const std::uint8_t* data;
    int length;
    int position = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    freetype::Descriptor wanted;
    wanted.size.width = 24.0f;
    wanted.size.height = 24.0f;
    // The last byte picks the wanted character map, so the encoding fallback is fuzzed too.
    static const int encodings[] = {0, 1, 3, 10};
    wanted.encoding = size == 0 ? 0 : encodings[data[size - 1] % 4];

    MemoryFile file(data, size);
    freetype::Font* font = nullptr;
    try {
        font = freetype::FontFactory::load(wanted, file);
    } catch (const freetype::FreetypeException&) {
        return 0;
    }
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
