// Loading DejaVu Sans at 24 × 24 through the font factory, beside a plain FreeType program that
// renders the same 256 codes of the same character map into a buffer.
#include "bench/ProcessorClock.h"
#include "quorin/freetype/FontFactory.h"
#include "quorin/io/SystemFile.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using quorin::freetype::Descriptor;
using quorin::freetype::Font;
using quorin::freetype::FontFactory;

// A directory of 20 DejaVu fonts (DejaVu Sans among them), removed at exit.
class FontDirectory {
public:
    FontDirectory() {
        const std::filesystem::path source = "/usr/share/fonts/truetype/dejavu";
        std::random_device random;
        path = std::filesystem::temp_directory_path() /
               ("quorin-font-bench-" + std::to_string(random()));
        std::filesystem::create_directory(path);
        std::vector<std::filesystem::path> fonts;
        for (const auto& entry : std::filesystem::directory_iterator(source)) {
            if (entry.path().filename() != "DejaVuSans.ttf") {
                fonts.push_back(entry.path());
            }
        }
        std::sort(fonts.begin(), fonts.end());
        fonts.resize(std::min<std::size_t>(fonts.size(), 19));
        fonts.push_back(source / "DejaVuSans.ttf");
        if (fonts.size() != 20) {
            throw std::runtime_error("fonts-dejavu-core holds fewer than 20 fonts");
        }
        for (const std::filesystem::path& font : fonts) {
            std::filesystem::copy_file(font, path / font.filename());
        }
    }
    ~FontDirectory() { std::filesystem::remove_all(path); }

    std::filesystem::path path;
};

const FontDirectory& directory() {
    static const FontDirectory fonts;
    return fonts;
}

Descriptor dejaVuSans() {
    Descriptor wanted;
    wanted.family = "DejaVu Sans";
    wanted.style = "Book";
    wanted.size.width = 24.0f;
    wanted.size.height = 24.0f;
    return wanted;
}

// The whole request: catalogue the 20 fonts, match, load. (The factory is made once: its
// constructor catalogues the working directory, which is not part of the request.)
void BM_GetFont(benchmark::State& state) {
    const std::string fonts = directory().path.string();
    FontFactory factory;
    for (auto _ : state) {
        factory.setDirectory(fonts.c_str());
        Font* font = factory.getFont(dejaVuSans());
        benchmark::DoNotOptimize(font->getGlyphs());
        font->release();
    }
}
BENCHMARK(BM_GetFont)->Unit(benchmark::kMillisecond);

// The catalogue alone.
void BM_ScanDirectory(benchmark::State& state) {
    const std::string fonts = directory().path.string();
    FontFactory factory;
    for (auto _ : state) {
        factory.setDirectory(fonts.c_str());
        benchmark::DoNotOptimize(factory.getFonts().getCount());
    }
}
BENCHMARK(BM_ScanDirectory)->Unit(benchmark::kMillisecond);

// Loading alone, from a file already open.
void BM_Load(benchmark::State& state) {
    const std::string path = (directory().path / "DejaVuSans.ttf").string();
    quorin::io::SystemFile* file =
        quorin::io::SystemFile::open(path.c_str(), quorin::io::SystemFile::ForReading);
    for (auto _ : state) {
        Font* font = FontFactory::load(dejaVuSans(), *file);
        benchmark::DoNotOptimize(font->getGlyphs());
        font->release();
    }
    file->release();
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

constexpr int plainCell = 32;

// Plain FreeType: open the face by path, pick the same character map (encoding id 0), and load
// and render each of the 256 codes into a buffer of 16 × 16 cells. False when the face does not
// open.
bool renderCodes(FT_Library library, const std::string& path, std::vector<std::uint8_t>& buffer) {
    FT_Face face;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
        return false;
    }
    for (int i = 0; i < face->num_charmaps; ++i) {
        if (face->charmaps[i]->encoding_id == 0) {
            FT_Set_Charmap(face, face->charmaps[i]);
            break;
        }
    }
    FT_Set_Pixel_Sizes(face, 24, 24);
    std::memset(buffer.data(), 0, buffer.size());
    for (FT_ULong code = 0; code < 256; ++code) {
        const FT_UInt glyph = FT_Get_Char_Index(face, code);
        if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) != 0 ||
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
            continue;
        }
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        const int rows = std::min(static_cast<int>(bitmap.rows), plainCell);
        const int width = std::min(static_cast<int>(bitmap.width), plainCell);
        std::uint8_t* target =
            buffer.data() + (code / 16) * plainCell * (16 * plainCell) + (code % 16) * plainCell;
        for (int y = 0; y < rows; ++y) {
            std::memcpy(target + y * 16 * plainCell, bitmap.buffer + y * bitmap.pitch,
                        static_cast<std::size_t>(width));
        }
    }
    FT_Done_Face(face);
    return true;
}

void BM_PlainFreetype(benchmark::State& state) {
    const std::string path = (directory().path / "DejaVuSans.ttf").string();
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) {
        state.SkipWithError("FT_Init_FreeType");
        return;
    }
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(16 * plainCell * 16 * plainCell));
    for (auto _ : state) {
        if (!renderCodes(library, path, buffer)) {
            state.SkipWithError("FT_New_Face");
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    FT_Done_FreeType(library);
}
BENCHMARK(BM_PlainFreetype)->Unit(benchmark::kMillisecond);

std::vector<std::string> fontPaths() {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(directory().path)) {
        paths.push_back(entry.path().string());
    }
    return paths;
}

// Opens every face by path and reads its names, as a catalogue must; answers the path of the
// face with the given family and style, or an empty string.
std::string findFace(FT_Library library, const std::vector<std::string>& paths, const char* family,
                     const char* style) {
    std::string found;
    for (const std::string& path : paths) {
        FT_Face face;
        if (FT_New_Face(library, path.c_str(), 0, &face) == 0) {
            if (face->family_name != nullptr && face->style_name != nullptr &&
                std::strcmp(face->family_name, family) == 0 &&
                std::strcmp(face->style_name, style) == 0) {
                found = path;
            }
            FT_Done_Face(face);
        }
    }
    return found;
}

// Plain FreeType doing the factory's whole job: open the 20 faces by path to find the one whose
// family and style are asked for, then render the 256 codes from it.
void BM_PlainFindAndRender(benchmark::State& state) {
    const std::vector<std::string> paths = fontPaths();
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) {
        state.SkipWithError("FT_Init_FreeType");
        return;
    }
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(16 * plainCell * 16 * plainCell));
    for (auto _ : state) {
        const std::string found = findFace(library, paths, "DejaVu Sans", "Book");
        if (found.empty() || !renderCodes(library, found, buffer)) {
            state.SkipWithError("DejaVu Sans not found");
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    FT_Done_FreeType(library);
}
BENCHMARK(BM_PlainFindAndRender)->Unit(benchmark::kMillisecond);

// Plain FreeType opening the 20 faces by path and reading their names: what a catalogue costs
// without the framework's files.
void BM_PlainOpenFaces(benchmark::State& state) {
    const std::vector<std::string> paths = fontPaths();
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) {
        state.SkipWithError("FT_Init_FreeType");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(findFace(library, paths, "DejaVu Sans", "Book"));
    }
    FT_Done_FreeType(library);
}
BENCHMARK(BM_PlainOpenFaces)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
