// The catalogue of a directory and the matching of descriptors against it.

#include "FontFixtures.h"
#include "FontSupport.h"

#include "quorin/freetype/FontFactory.h"
#include "quorin/freetype/FreetypeException.h"
#include "quorin/io/FileNotFoundException.h"
#include "quorin/io/SystemFile.h"
#include "quorin/object/Ref.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace quorin::freetype {
namespace {

using testing::BdfFont;
using testing::descriptor;
using testing::FontPointer;
using testing::solidGlyph;
using testing::TemporaryDirectory;

// A one-glyph BDF font whose glyph width tells fonts of equal names apart.
void writeBdf(const std::filesystem::path& path, const std::string& family,
              const std::string& weight, int glyphWidth = 4) {
    // The glyph is 5 rows tall in each font, so only its width varies. A cell is one pixel wider
    // than the widest glyph and 16 cells make a row, so the default width of 4 gives an atlas
    // pitch of 16 * 5 = 80.
    BdfFont font;
    font.family = family;
    font.weight = weight;
    font.glyphs = {solidGlyph('A', glyphWidth, 5)};
    font.write(path);
}

// Turned into a std::string so that paths can be compared with, and keyed by, the strings the
// tests build.
std::string pathOf(const FontFactory::FontInfo& info) {
    return info.path.getText();
}

// Opens share nothing, so a font file another open holds (a second program loading the same
// system font at that moment) cannot be opened for a while: the factory waits for it instead of
// giving the font up. Without the wait the catalogue refused the file.
TEST(FontFactoryTest, AFontFileHeldByAnotherOpenIsWaitedFor) {
    if (!std::filesystem::exists(testing::DejaVuSans)) {
        GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
    }
    const std::string path = testing::DejaVuSans.string();
    // The handle takes over the reference that open returns, so resetting it is what lets the file
    // go.
    auto held = object::adopt(io::SystemFile::open(path.c_str(), io::SystemFile::ForReading));
    // The 200 ms must outlast the building of the factory below. If the file were free again
    // before addFont reached it, the test would pass without any waiting. The main thread leaves
    // the handle alone until the join, so the two threads never touch it at once.
    std::thread holder([&held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        held.reset();
    });
    FontFactory factory;
    const bool added = factory.addFont(path.c_str());
    // Joined before the handle and the thread go out of scope: the lambda refers to the handle,
    // and destroying a std::thread that is still joinable ends the program.
    holder.join();
    EXPECT_TRUE(added);
}

TEST(FontFactoryTest, DescriptorDefaultsAndCopy) {
    Descriptor defaults;
    EXPECT_TRUE(defaults.family.isEmpty());
    EXPECT_EQ(defaults.style, "regular");
    EXPECT_EQ(defaults.size.width, 16.0f);
    EXPECT_EQ(defaults.size.height, 16.0f);
    EXPECT_EQ(defaults.encoding, 0);
    // The name is the family, a space and the style, so an empty family leaves the leading space.
    EXPECT_EQ(defaults.getName(), " regular");
    EXPECT_EQ(defaults.getClassPath(), "Object:Descriptor");

    Descriptor wanted = descriptor("Accidental Presidency", "bold", 24.0f, 30.0f, 3);
    Descriptor copy(wanted);
    EXPECT_EQ(copy.getName(), "Accidental Presidency bold");
    EXPECT_EQ(copy.size.width, 24.0f);
    EXPECT_EQ(copy.size.height, 30.0f);
    EXPECT_EQ(copy.encoding, 3);
    EXPECT_EQ(copy.getCount(), 1);
}

TEST(FontFactoryTest, ExceptionsCarryTheirClassNames) {
    // A class path runs from Object down to the class itself, one name for each level of
    // inheritance, joined by colons.
    EXPECT_EQ(FreetypeException(types::String("FreetypeException")).getClassPath(),
              "Object:Exception:FreetypeException");
    EXPECT_EQ(NoMatchException(types::String("NoMatchException")).getClassPath(),
              "Object:Exception:FreetypeException:NoMatchException");
    EXPECT_EQ(FormatException(types::String("FormatException")).getClassPath(),
              "Object:Exception:FreetypeException:FormatException");

    FontFactory factory;
    TemporaryDirectory empty;
    // Pointing the factory at an empty directory keeps fonts that happen to lie in the working
    // directory, its default, from matching.
    factory.setDirectory(empty.get().string().c_str());
    try {
        factory.getFont(Descriptor());
        FAIL() << "an empty catalogue matched";
    } catch (const FreetypeException& error) {
        // The handler names the base class, yet the name and class path are still those of the
        // derived exception that was thrown.
        EXPECT_EQ(error.getName(), "NoMatchException");
        EXPECT_EQ(error.toString(), "NoMatchException");
        EXPECT_EQ(error.getClassPath(), "Object:Exception:FreetypeException:NoMatchException");
    }
    EXPECT_EQ(factory.getClassPath(), "Object:FontFactory");
}

// Fonts that FreeType opens but whose glyphs give nothing, so that text drawn in them is blank:
// refused by load like a broken file and left out of the catalogue, so that a usable font of
// the directory serves instead, or, with none, the request finds no match and says so.
TEST(FontFactoryTest, FontsWhoseGlyphsGiveNothingAreRefused) {
    const struct {
        const char* name;
        void (*write)(const std::filesystem::path&);
    } cases[] = {
        {"unloadable.ttf", testing::writeUnloadableGlyphsFont},
        {"cut-short.ttf", testing::writeCutShortFont},
    };
    const Descriptor wanted = descriptor("DejaVu Sans", "book", 24.0f, 24.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory fonts;
        const std::filesystem::path broken = fonts / c.name;
        c.write(broken);
        // The refusal is checked at three levels: here in load itself, then in the directory scan,
        // then in addFont.
        EXPECT_THROW(testing::loadFile(broken, wanted), FreetypeException);

        FontFactory factory;
        factory.setDirectory(fonts.get().string().c_str());
        EXPECT_EQ(factory.getFonts().getCount(), 0u);
        EXPECT_FALSE(factory.addFont(broken.string().c_str()));
        EXPECT_THROW(factory.getFont(wanted), NoMatchException);

        // The whole font joins the broken one, which stays in the directory. The catalogue is
        // filled by a scan and does not follow the disk, so setDirectory has to be called again to
        // see the new file.
        fonts.copy(testing::DejaVuSans, "whole.ttf");
        factory.setDirectory(fonts.get().string().c_str());
        EXPECT_EQ(factory.getFonts().getCount(), 1u);
        for (const FontFactory::FontInfo& info : factory.getFonts()) {
            EXPECT_EQ(pathOf(info), fonts.text() + "whole.ttf");
        }
        // The pointer takes over the reference that getFont hands out.
        FontPointer font(factory.getFont(wanted));
        EXPECT_GT(font->getGlyph('R').width, 0);
        // The handle sibling answers a font of its own, held once.
        const auto held = factory.getFontRef(wanted);
        ASSERT_TRUE(held);
        EXPECT_NE(held.get(), font.get());
        EXPECT_EQ(held->getCount(), 1);
        EXPECT_GT(held->getGlyph('R').width, 0);
    }
}

TEST(FontFactoryTest, CataloguesEveryFontOfTheDirectoryInLowerCase) {
    TemporaryDirectory fonts;
    fonts.copy(testing::DejaVuSans, "DejaVuSans.ttf");
    fonts.copy(testing::DejaVuSansBold, "DejaVuSans-Bold.ttf");
    writeBdf(fonts / "presidency.bdf", "Accidental Presidency", "Bold");
    testing::writeStylelessFont(fonts / "styleless.ttf");
    // Content decides what is catalogued, not the extension: this BDF font is named .txt and is
    // still found. Its empty weight is read back as the style "regular".
    writeBdf(fonts / "named like a font.txt", "Other Family", "");
    // A directory named like a font must not become an entry, nor may the scan descend into it and
    // find the font inside.
    std::filesystem::create_directory(fonts / "nested.ttf");
    fonts.copy(testing::DejaVuSans, "nested.ttf/Inner.ttf");

    FontFactory factory;
    factory.setDirectory(fonts.get().string().c_str());
    // The directory was given without a trailing separator and is kept with one, so that a file
    // name can be appended directly.
    EXPECT_EQ(factory.getDirectory(), fonts.text().c_str());

    // Keyed by path, so the comparison does not depend on the order in which the directory is
    // listed. A path listed twice would collapse into one key here, which is why the count is
    // compared separately below.
    std::map<std::string, std::pair<std::string, std::string>> found;
    for (const FontFactory::FontInfo& info : factory.getFonts()) {
        found[pathOf(info)] = {info.family.getText(), info.style.getText()};
    }
    const std::map<std::string, std::pair<std::string, std::string>> expected = {
        {fonts.text() + "DejaVuSans.ttf", {"dejavu sans", "book"}},
        {fonts.text() + "DejaVuSans-Bold.ttf", {"dejavu sans", "bold"}},
        {fonts.text() + "presidency.bdf", {"accidental presidency", "bold"}},
        {fonts.text() + "styleless.ttf", {"dejavu sans", ""}},
        {fonts.text() + "named like a font.txt", {"other family", "regular"}},
    };
    EXPECT_EQ(found, expected);
    EXPECT_EQ(factory.getFonts().getCount(), expected.size()) << "an entry was catalogued twice";

    // A rescan rebuilds the catalogue from what the directory holds now.
    std::filesystem::remove(fonts / "DejaVuSans-Bold.ttf");
    factory.setDirectory(fonts.text().c_str());
    EXPECT_EQ(factory.getDirectory(), fonts.text().c_str()) << "a second separator was added";
    EXPECT_EQ(factory.getFonts().getCount(), expected.size() - 1);
}

TEST(FontFactoryTest, FindsFontsInTheWorkingDirectoryByDefault) {
    TemporaryDirectory fonts;
    writeBdf(fonts / "presidency.bdf", "Accidental Presidency", "Medium");
    // The default directory is relative, so the working directory has to be changed before the
    // factory looks for fonts.
    std::filesystem::current_path(fonts.get());

    FontFactory factory;
    EXPECT_EQ(factory.getDirectory(), "./");
    ASSERT_EQ(factory.getFonts().getCount(), 1u);
    // An entry's path is the directory text followed by the file name, here "./" and
    // "presidency.bdf"; with the empty text below, the bare name is left.
    EXPECT_EQ(factory.getFonts()[0].path, "./presidency.bdf");

    // An empty directory text stays empty: the listing pattern is then "*" alone.
    factory.setDirectory("");
    EXPECT_EQ(factory.getDirectory(), "");
    ASSERT_EQ(factory.getFonts().getCount(), 1u);
    EXPECT_EQ(factory.getFonts()[0].path, "presidency.bdf");
    FontPointer font(factory.getFont(descriptor("accidental presidency")));
    // The loaded font reports the family as the face spells it, while the catalogue holds it in
    // lower case for matching.
    EXPECT_EQ(font->getDescriptor().family, "Accidental Presidency");
}

TEST(FontFactoryTest, MissingDirectoryGivesAnEmptyCatalogue) {
    TemporaryDirectory fonts;
    FontFactory factory;
    factory.setDirectory((fonts / "missing").string().c_str());
    EXPECT_TRUE(factory.getFonts().isEmpty());
    EXPECT_THROW(factory.getFont(descriptor("DejaVu Sans")), NoMatchException);
    EXPECT_THROW((void)factory.getFontRef(descriptor("DejaVu Sans")), NoMatchException);
}

TEST(FontFactoryTest, AddFontAppendsWhatFreetypeOpens) {
    TemporaryDirectory fonts;
    FontFactory factory;
    // Set while the directory is still empty, so each entry found below comes from addFont and not
    // from a scan.
    factory.setDirectory(fonts.get().string().c_str());
    writeBdf(fonts / "a.bdf", "Accidental Presidency", "Bold");
    testing::writeBytes(fonts / "b.ttf", {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'});

    EXPECT_TRUE(factory.addFont((fonts / "a.bdf").string().c_str()));
    EXPECT_FALSE(factory.addFont((fonts / "b.ttf").string().c_str()));
    // A missing file makes addFont answer false, unlike getFont, which passes the open error on
    // when a catalogued file has gone.
    EXPECT_FALSE(factory.addFont((fonts / "missing.ttf").string().c_str()));
    const std::filesystem::path sans = fonts.copy(testing::DejaVuSans, "c.ttf");
    EXPECT_TRUE(factory.addFont(sans.string().c_str()));
    ASSERT_EQ(factory.getFonts().getCount(), 2u);
    // Entries keep the order in which they were added, and the two refused files leave no gap: the
    // second entry is c.ttf.
    EXPECT_EQ(factory.getFonts()[0].family, "accidental presidency");
    EXPECT_EQ(factory.getFonts()[1].path, sans.string().c_str());
}

// The catalogue, in this order, for the matching cases below. Entries 3 and 4 have equal
// names and differ in their glyph's width.
class MatchingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Scanned while empty, then filled one file at a time, because the matching cases depend
        // on the order of entries and a directory listing promises none.
        factory.setDirectory(fonts.get().string().c_str());
        writeBdf(fonts / "0.bdf", "Accidental Presidency", "Bold", 3);
        writeBdf(fonts / "1.bdf", "Other Family", "Medium", 4);
        fonts.copy(testing::DejaVuSans, "2.ttf");
        writeBdf(fonts / "3.bdf", "Twin", "Medium", 5);
        writeBdf(fonts / "4.bdf", "Twin", "Medium", 6);
        testing::writeStylelessFont(fonts / "5.ttf");
        fonts.copy(testing::DejaVuSansBold, "6.ttf");
        for (int i = 0; i < 7; ++i) {
            // Files 2, 5 and 6 are TrueType, the others BDF. The number in the name is the entry's
            // index in the catalogue.
            const std::string name = std::to_string(i) + (i == 2 || i >= 5 ? ".ttf" : ".bdf");
            ASSERT_TRUE(factory.addFont((fonts / name).string().c_str())) << name;
        }
    }

    TemporaryDirectory fonts;
    FontFactory factory;
};

TEST_F(MatchingTest, PicksTheLastEntryWithTheBestScore) {
    struct Case {
        const char* family;
        const char* style;
        const char* loadedFamily;
        const char* loadedStyle;
        int atlasWidth; // 0: not checked
    };
    // Take "twin" with "bold": entries 0 and 6 score 50 for the style, 3 and 4 score 100 for the
    // family. Entry 4 wins as the later of the best two, although 6 comes after it. The BDF weight
    // "Medium" reads back as "Regular", so "regular" matches entries 1, 3 and 4.
    const Case cases[] = {
        // Family alone (100) beats style alone (50): letter case does not count.
        {"ACCIDENTAL presidency", "regular", "Accidental Presidency", "Bold", 16 * (3 + 1)},
        // Family and style (150).
        {"dejavu sans", "BOLD", "DejaVu Sans", "Bold", 0},
        {"DejaVu Sans", "Book", "DejaVu Sans", "Book", 0},
        // Equal scores: the later entry wins.
        {"twin", "regular", "Twin", "Regular", 16 * (6 + 1)},
        {"twin", "bold", "Twin", "Regular", 16 * (6 + 1)},
        // No family matches: the last entry with the style.
        {"nothing", "regular", "Twin", "Regular", 16 * (6 + 1)},
        {"nothing", "bold", "DejaVu Sans", "Bold", 0},
        // Nothing matches at all: the last entry, at score 0.
        {"nothing", "nothing", "DejaVu Sans", "Bold", 0},
        // An empty style matches the face without one.
        {"nothing", "", "DejaVu Sans", "", 0},
        {"dejavu sans", "", "DejaVu Sans", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " / " + c.style);
        FontPointer font(factory.getFont(descriptor(c.family, c.style, 12.0f, 12.0f)));
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->getCount(), 1);
        EXPECT_EQ(font->getDescriptor().family, c.loadedFamily);
        EXPECT_EQ(font->getDescriptor().style, c.loadedStyle);
        if (c.atlasWidth != 0) {
            // The pitch is what tells the twins apart: entry 4 gives 16 * 7 = 112, entry 3 would
            // give 16 * 6 = 96.
            EXPECT_EQ(font->getAtlas().getPitch(), c.atlasWidth);
        }
    }
}

TEST_F(MatchingTest, FileGoneSinceTheScanPassesTheOpenError) {
    // The entry outlives its file. Matching goes by the catalogued names, so entry 6 is still
    // chosen and the failure shows when it is opened; the factory does not fall back to the next
    // best entry.
    std::filesystem::remove(fonts / "6.ttf");
    try {
        factory.getFont(descriptor("DejaVu Sans", "bold"));
        FAIL() << "a vanished file loaded";
    } catch (const io::FileNotFoundException& error) {
        EXPECT_EQ(error.toString(), "The system cannot find the file specified.");
    }
    // Others still load.
    FontPointer font(factory.getFont(descriptor("DejaVu Sans", "book")));
    EXPECT_EQ(font->getDescriptor().style, "Book");
}

TEST_F(MatchingTest, FileReplacedSinceTheScanIsReported) {
    // An empty file first, then 5000 bytes of garbage: both can be opened and read, so it is the
    // parsing that has to refuse them.
    testing::writeBytes(fonts / "6.ttf", {});
    EXPECT_THROW(factory.getFont(descriptor("DejaVu Sans", "bold")), FreetypeException);

    testing::writeBytes(fonts / "6.ttf", std::vector<std::uint8_t>(5000, 0x5a));
    try {
        factory.getFont(descriptor("DejaVu Sans", "bold"));
        FAIL() << "garbage loaded";
    } catch (const FreetypeException& error) {
        // The plain base exception is expected, not NoMatchException, since an entry did match and
        // only its content was unusable.
        EXPECT_EQ(error.getName(), "FreetypeException");
        EXPECT_EQ(error.toString(), "FreetypeException");
    }

#ifndef _WIN32
    // A FIFO in its place must neither block the open nor the reads.
    std::filesystem::remove(fonts / "6.ttf");
    // The quotes keep the shell from splitting the path. The assertion stops the test if no FIFO
    // was made, as the missing file would throw as well and hide what is tested.
    ASSERT_EQ(std::system(("mkfifo '" + (fonts / "6.ttf").string() + "'").c_str()), 0);
    // Any exception of the library will do here: what matters is that the call returns, whether
    // the open or a read refuses the FIFO.
    EXPECT_THROW(factory.getFont(descriptor("DejaVu Sans", "bold")), object::Exception);
#endif
}

TEST_F(MatchingTest, GlyphsTooLargeForAnAtlasGiveFormatException) {
    try {
        // At 3000 pixels, 16 cells in a row come to tens of thousands of pixels. Here the font is
        // sound and matched, and just the requested size is at fault, so getFont answers with an
        // exception type of its own.
        factory.getFont(descriptor("DejaVu Sans", "book", 3000.0f, 3000.0f));
        FAIL() << "a 3000-pixel font was made";
    } catch (const FormatException& error) {
        EXPECT_EQ(error.toString(), "FormatException");
    }
}

} // namespace
} // namespace quorin::freetype
