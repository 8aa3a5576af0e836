#pragma once

// Font files for the tests: copies of Debian's DejaVu fonts, and small bitmap fonts in BDF
// written here with known glyph sizes, names and pixels.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace quorin::freetype::testing {

#ifdef _WIN32
// Wine's drive Z: is the root of the machine it runs on.
inline const std::filesystem::path DejaVuDirectory = "Z:/usr/share/fonts/truetype/dejavu";
#else
inline const std::filesystem::path DejaVuDirectory = "/usr/share/fonts/truetype/dejavu";
#endif
inline const std::filesystem::path DejaVuSans = DejaVuDirectory / "DejaVuSans.ttf";
inline const std::filesystem::path DejaVuSansBold = DejaVuDirectory / "DejaVuSans-Bold.ttf";

// A fresh directory under the system's temporary folder, removed with everything in it.
class TemporaryDirectory {
public:
    TemporaryDirectory() {
        std::random_device random;
        for (;;) {
            std::ostringstream name;
            name << "quorin-fonts-" << std::hex << random() << random();
            path = std::filesystem::temp_directory_path() / name.str();
            if (std::filesystem::create_directory(path)) {
                break;
            }
        }
    }
    ~TemporaryDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& get() const { return path; }
    std::filesystem::path operator/(const std::string& name) const { return path / name; }
    // The directory with a trailing "/", as a factory stores it.
    std::string text() const { return path.string() + "/"; }

    std::filesystem::path copy(const std::filesystem::path& from, const std::string& name) const {
        const std::filesystem::path to = path / name;
        std::filesystem::copy_file(from, to);
        return to;
    }

private:
    std::filesystem::path path;
};

inline std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// One glyph of a BDF font. Rows are hex strings of (width × bits per pixel + 7) / 8 bytes, the
// first pixel in the most significant bits; no rows means every pixel set.
struct BdfGlyph {
    std::string name;
    int encoding = 0;
    int width = 1;
    int height = 1;
    int xOffset = 0;
    int yOffset = 0;
    int advance = 1;
    std::vector<std::string> rows;
};

// A BDF font: FreeType's BDF driver takes the family from FAMILY_NAME and makes the style of
// WEIGHT_NAME and SLANT ("Regular" when neither says more). Glyph 0 of the face renders as
// the first glyph of the file.
struct BdfFont {
    std::string family = "Accidental Presidency";
    std::string weight = "Medium";
    std::string slant = "R";
    int bitsPerPixel = 1;
    // The strike's pixel size and line height; 0 takes the glyphs' full height, as a well-made
    // font states it.
    int size = 0;
    std::vector<BdfGlyph> glyphs;

    void write(const std::filesystem::path& path) const {
        int width = 1;
        int ascent = 1;
        int descent = 0;
        for (const BdfGlyph& glyph : glyphs) {
            width = std::max(width, glyph.width + std::max(glyph.xOffset, 0));
            ascent = std::max(ascent, glyph.height + glyph.yOffset);
            descent = std::max(descent, -glyph.yOffset);
        }
        const int pixels = size != 0 ? size : ascent + descent;
        std::ofstream out(path, std::ios::trunc);
        out << "STARTFONT 2.1\n"
            << "FONT -quorin-test-medium-r-normal--" << pixels << "-160-75-75-c-80-iso10646-1\n"
            << "SIZE " << pixels << " 75 75";
        if (bitsPerPixel != 1) {
            out << " " << bitsPerPixel;
        }
        out << "\nFONTBOUNDINGBOX " << width << " " << ascent + descent << " 0 " << -descent
            << "\n";
        std::vector<std::string> properties;
        if (!family.empty()) {
            properties.push_back("FAMILY_NAME \"" + family + "\"");
        }
        if (!weight.empty()) {
            properties.push_back("WEIGHT_NAME \"" + weight + "\"");
        }
        if (!slant.empty()) {
            properties.push_back("SLANT \"" + slant + "\"");
        }
        properties.push_back("CHARSET_REGISTRY \"ISO10646\"");
        properties.push_back("CHARSET_ENCODING \"1\"");
        // Appended rather than concatenated: GCC 12 at -O3 reports a false -Wrestrict on
        // `literal + std::to_string(...)`.
        properties.push_back(
            std::string("FONT_ASCENT ").append(std::to_string(size != 0 ? size : ascent)));
        properties.push_back(
            std::string("FONT_DESCENT ").append(std::to_string(size != 0 ? 0 : descent)));
        out << "STARTPROPERTIES " << properties.size() << "\n";
        for (const std::string& property : properties) {
            out << property << "\n";
        }
        out << "ENDPROPERTIES\nCHARS " << glyphs.size() << "\n";
        for (const BdfGlyph& glyph : glyphs) {
            out << "STARTCHAR " << glyph.name << "\nENCODING " << glyph.encoding
                << "\nSWIDTH 500 0\nDWIDTH " << glyph.advance << " 0\nBBX " << glyph.width << " "
                << glyph.height << " " << glyph.xOffset << " " << glyph.yOffset << "\nBITMAP\n";
            const int bytes = (glyph.width * bitsPerPixel + 7) / 8;
            for (int row = 0; row < glyph.height; ++row) {
                if (row < static_cast<int>(glyph.rows.size())) {
                    out << glyph.rows[static_cast<std::size_t>(row)] << "\n";
                } else {
                    out << fullRow(glyph.width, bytes) << "\n";
                }
            }
            out << "ENDCHAR\n";
        }
        out << "ENDFONT\n";
    }

private:
    // Every pixel of the row at its highest value; padding bits clear.
    std::string fullRow(int width, int bytes) const {
        std::string bits(static_cast<std::size_t>(bytes) * 8, '0');
        for (int i = 0; i < width * bitsPerPixel; ++i) {
            bits[static_cast<std::size_t>(i)] = '1';
        }
        std::ostringstream hex;
        for (int i = 0; i < bytes; ++i) {
            const int value =
                std::stoi(bits.substr(static_cast<std::size_t>(i) * 8, 8), nullptr, 2);
            hex << std::uppercase << std::hex << (value < 16 ? "0" : "") << value;
        }
        return hex.str();
    }
};

// A glyph of `width` × `height` fully set pixels for `encoding`, named after it.
inline BdfGlyph solidGlyph(int encoding, int width, int height, int advance = 0) {
    BdfGlyph glyph;
    glyph.name = std::string("g").append(std::to_string(encoding));
    glyph.encoding = encoding;
    glyph.width = width;
    glyph.height = height;
    glyph.advance = advance != 0 ? advance : width + 1;
    return glyph;
}

// The bytes of a TrueType file and its table directory.
struct TrueTypeFile {
    struct Table {
        std::string tag;
        std::size_t entry;  // where its directory entry is
        std::size_t offset; // where the table is
        std::size_t length;
    };

    std::vector<std::uint8_t> bytes;
    std::vector<Table> tables;

    explicit TrueTypeFile(const std::filesystem::path& path) : bytes(readBytes(path)) {
        const unsigned count = u16(4);
        for (unsigned i = 0; i < count; ++i) {
            const std::size_t entry = 12 + 16 * static_cast<std::size_t>(i);
            tables.push_back(Table{std::string(bytes.begin() + static_cast<long>(entry),
                                               bytes.begin() + static_cast<long>(entry) + 4),
                                   entry, u32(entry + 8), u32(entry + 12)});
        }
    }

    unsigned u16(std::size_t at) const {
        return static_cast<unsigned>(bytes[at] << 8 | bytes[at + 1]);
    }
    std::size_t u32(std::size_t at) const {
        return static_cast<std::size_t>(u16(at)) << 16 | static_cast<std::size_t>(u16(at + 2));
    }
    void put32(std::size_t at, std::size_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(value >> (24 - 8 * i));
        }
    }
    const Table& table(const std::string& tag) const {
        return *std::find_if(tables.begin(), tables.end(),
                             [&](const Table& t) { return t.tag == tag; });
    }
};

// DejaVu Sans with its style names renumbered out of the way: FreeType then finds a face with
// no style name at all (BDF faces always get one).
inline void writeStylelessFont(const std::filesystem::path& path) {
    TrueTypeFile font(DejaVuSans);
    const std::size_t table = font.table("name").offset;
    const unsigned records = font.u16(table + 2);
    for (unsigned r = 0; r < records; ++r) {
        const std::size_t record = table + 6 + 12 * static_cast<std::size_t>(r);
        const unsigned id = font.u16(record + 6);
        if (id == 2 || id == 17) { // subfamily, typographic subfamily
            font.bytes[record + 6] = 0x7f;
            font.bytes[record + 7] = 0xff;
        }
    }
    writeBytes(path, font.bytes);
}

// DejaVu Sans whose every glyph fails to load: each outline claims 0x7f7f contours, far more
// than its data holds. Every other table is whole, so FreeType opens the face.
inline void writeUnloadableGlyphsFont(const std::filesystem::path& path) {
    TrueTypeFile font(DejaVuSans);
    const TrueTypeFile::Table& glyf = font.table("glyf");
    std::fill_n(font.bytes.begin() + static_cast<long>(glyf.offset), static_cast<long>(glyf.length),
                std::uint8_t{0x7f});
    writeBytes(path, font.bytes);
}

// DejaVu Sans cut short where its outlines begin, as a partly copied file is: its tables moved
// so that the outlines come last, then the file ends before them. FreeType opens the face and
// loads every glyph as an empty one, without an error.
inline void writeCutShortFont(const std::filesystem::path& path) {
    const TrueTypeFile whole(DejaVuSans);
    TrueTypeFile font = whole;
    font.bytes.resize(12 + 16 * whole.tables.size());
    for (const TrueTypeFile::Table& table : whole.tables) {
        if (table.tag == "glyf") {
            continue;
        }
        font.bytes.resize((font.bytes.size() + 3) & ~std::size_t{3}, 0);
        font.put32(table.entry + 8, font.bytes.size());
        font.bytes.insert(font.bytes.end(), whole.bytes.begin() + static_cast<long>(table.offset),
                          whole.bytes.begin() + static_cast<long>(table.offset + table.length));
    }
    font.bytes.resize((font.bytes.size() + 3) & ~std::size_t{3}, 0);
    font.put32(whole.table("glyf").entry + 8, font.bytes.size());
    writeBytes(path, font.bytes);
}

} // namespace quorin::freetype::testing
