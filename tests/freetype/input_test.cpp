// Files that are not fonts, or no longer are: scanning leaves them out without a word, loading
// reports an exception, and neither crashes, hangs nor leaks.

#include "FontFixtures.h"
#include "FontSupport.h"

#include "quorin/freetype/FontFactory.h"
#include "quorin/freetype/FreetypeException.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

namespace quorin::freetype {
namespace {

using testing::descriptor;
using testing::FontPointer;
using testing::loadFile;
using testing::TemporaryDirectory;

std::vector<std::uint8_t> randomBytes(std::size_t count, unsigned seed) {
    // The standard fixes this generator's sequence, so a seed gives the same bytes on every
    // platform and a failure can be repeated.
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

// The first length bytes of a real font, so its header is genuine and the damage starts only at
// the cut. A length beyond the file's end would pad with zeros instead.
std::vector<std::uint8_t> truncated(std::size_t length) {
    std::vector<std::uint8_t> bytes = testing::readBytes(testing::DejaVuSans);
    bytes.resize(length);
    return bytes;
}

// Every record of a loaded font lies inside its atlas.
void expectConsistent(Font& font) {
    // The pitch serves as the atlas width, since rows carry no padding. Records of blank glyphs
    // must pass as well.
    const int width = font.getAtlas().getPitch();
    const int height = font.getAtlas().getHeight();
    for (int code = 0; code < Font::GlyphCount; ++code) {
        const FontGlyph& glyph = font.getGlyph(static_cast<std::uint8_t>(code));
        EXPECT_GE(glyph.x, 0);
        EXPECT_GE(glyph.y, 0);
        EXPECT_LE(glyph.x + glyph.width, width) << code;
        EXPECT_LE(glyph.y + glyph.height, height) << code;
    }
}

TEST(FontInputTest, ScanSkipsWhatIsNotAFont) {
    TemporaryDirectory fonts;
    fonts.copy(testing::DejaVuSans, "good.ttf");
    testing::writeBytes(fonts / "empty.ttf", {});
    testing::writeBytes(fonts / "random.ttf", randomBytes(4096, 1));
    // Both cuts keep the start of a valid TrueType file, so recognising the header is not enough
    // to accept one.
    testing::writeBytes(fonts / "header.ttf", truncated(400));
    testing::writeBytes(fonts / "half-table.ttf", truncated(1000));
#ifndef _WIN32
    // With no writer, a FIFO would block a plain open for good.
    ASSERT_EQ(std::system(("mkfifo '" + (fonts / "fifo.ttf").string() + "'").c_str()), 0);
    std::filesystem::create_symlink("/dev/null", fonts / "null.ttf");
    // This never reaches an end of file, so reading until the end would not finish. The null
    // device is the opposite case, empty at once, and the last link points to a file that does not
    // exist.
    std::filesystem::create_symlink("/dev/zero", fonts / "zero.ttf");
    std::filesystem::create_symlink(fonts / "gone.ttf", fonts / "dangling.ttf");
#endif
    std::filesystem::create_directory(fonts / "directory.ttf");

    FontFactory factory;
    factory.setDirectory(fonts.get().string().c_str());
    // Fatal, because the next line reads entry 0.
    ASSERT_EQ(factory.getFonts().getCount(), 1u);
    EXPECT_EQ(factory.getFonts()[0].path, (fonts.text() + "good.ttf").c_str());

    // Each of them, offered by name, is refused.
    for (const char* name : {"empty.ttf", "random.ttf", "header.ttf", "half-table.ttf",
#ifndef _WIN32
                             "fifo.ttf", "null.ttf", "zero.ttf", "dangling.ttf",
#endif
                             "directory.ttf"}) {
        // addFont takes the path directly, so each refusal here is independent of what the
        // directory listing filtered out.
        EXPECT_FALSE(factory.addFont((fonts / name).string().c_str())) << name;
    }
    EXPECT_EQ(factory.getFonts().getCount(), 1u);
}

TEST(FontInputTest, UnreadableFileIsSkipped) {
    TemporaryDirectory fonts;
    fonts.copy(testing::DejaVuSans, "good.ttf");
    const std::filesystem::path locked = fonts.copy(testing::DejaVuSansBold, "locked.ttf");
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    // Root can read the file whatever its mode, and the test would then prove nothing, so it
    // checks by opening the file first.
    if (std::ifstream(locked).good()) {
        GTEST_SKIP() << "this user reads files without read permission (root)";
    }
    FontFactory factory;
    factory.setDirectory(fonts.get().string().c_str());
    ASSERT_EQ(factory.getFonts().getCount(), 1u);
    EXPECT_EQ(factory.getFonts()[0].path, (fonts.text() + "good.ttf").c_str());
}

TEST(FontInputTest, LoadingWhatIsNotAFontThrows) {
    TemporaryDirectory fonts;
    testing::writeBytes(fonts / "empty.ttf", {});
    testing::writeBytes(fonts / "random.ttf", randomBytes(100000, 2));
    testing::writeBytes(fonts / "header.ttf", truncated(400));
    for (const char* name : {"empty.ttf", "random.ttf", "header.ttf"}) {
        SCOPED_TRACE(name);
        try {
            // Without a catalogue there is no matching step, so the failure has to come from
            // reading the file and carries the plain base class name.
            loadFile(fonts / name, Descriptor());
            FAIL() << "loaded";
        } catch (const FreetypeException& error) {
            EXPECT_EQ(error.getName(), "FreetypeException");
            EXPECT_EQ(error.getClassPath(), "Object:Exception:FreetypeException");
        }
    }
}

// Cut anywhere, a TrueType file either fails to open or gives a font whose glyphs past the
// cut are blank; flipped bytes likewise. Under the sanitizers this also checks every read.
TEST(FontInputTest, TruncatedAndCorruptedTrueTypeNeverBreaks) {
    TemporaryDirectory fonts;
    const std::vector<std::uint8_t> whole = testing::readBytes(testing::DejaVuSans);
    // The first cuts end within or just after the leading tables, the later ones deep in the file;
    // half the size and all but the last byte are added below, 11 cuts in total.
    std::vector<std::size_t> cuts = {0, 12, 100, 1000, 5000, 20000, 60000, 200000, 400000};
    cuts.push_back(whole.size() / 2);
    cuts.push_back(whole.size() - 1);
    int opened = 0;
    for (std::size_t cut : cuts) {
        SCOPED_TRACE(cut);
        testing::writeBytes(fonts / "cut.ttf", truncated(cut));
        try {
            FontPointer font = loadFile(fonts / "cut.ttf", descriptor("", "", 24, 24));
            // A cut that opens must give a font, so null fails here, while the spoilt files below
            // may yield null.
            ASSERT_NE(font, nullptr);
            expectConsistent(*font);
            ++opened;
        } catch (const FreetypeException&) {
        }
    }
    // Some cuts may load, but not all 11: the empty file, for one, cannot.
    EXPECT_LT(opened, static_cast<int>(cuts.size())) << "the short cuts must fail";

    std::mt19937 random(3);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::uint8_t> bytes = whole;
        // Spoil bytes in the table directory and the tables' headers, and some at random.
        for (int i = 0; i < 40; ++i) {
            // Half of the 40 writes hit the first 600 bytes, where damage affects how tables are
            // found, the rest fall anywhere. A position can repeat, so fewer than 40 bytes may
            // change.
            const std::size_t at = i < 20 ? random() % 600 : random() % bytes.size();
            bytes[at] = static_cast<std::uint8_t>(random());
        }
        testing::writeBytes(fonts / "spoilt.ttf", bytes);
        try {
            FontPointer font = loadFile(fonts / "spoilt.ttf", descriptor("", "", 24, 24));
            // Spoilt metrics can make glyphs too large for an atlas, and load then returns null
            // instead of throwing.
            if (font != nullptr) {
                expectConsistent(*font);
            }
        } catch (const FreetypeException&) {
        }
    }
}

} // namespace
} // namespace quorin::freetype
