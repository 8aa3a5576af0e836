// The system's fonts through fontconfig: the match for a pattern and its place in the
// catalogue, each case under a fontconfig configuration of its own (FONTCONFIG_FILE) that
// lists copies of the DejaVu fonts in a directory of the test's own.

#include "FontFixtures.h"
#include "FontSupport.h"

#include "quorin/freetype/FontFactory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#if !defined(_WIN32)
#include "FontconfigSetting.h"
#endif

namespace quorin::freetype {
namespace {

using testing::descriptor;
using testing::FontPointer;
using testing::TemporaryDirectory;

#if defined(_WIN32)

TEST(SystemFontTest, WithoutFontconfigTheSystemOffersNone) {
    EXPECT_TRUE(FontFactory::findSystemFont("sans-serif").isEmpty());
    FontFactory factory;
    const std::uint32_t before = factory.getFonts().getCount();
    EXPECT_FALSE(factory.addSystemFont("sans-serif"));
    EXPECT_EQ(factory.getFonts().getCount(), before);
}

#else

using Fontconfig = testing::FontconfigSetting;

TEST(SystemFontTest, AnswersTheNearestFileOfTheConfiguration) {
    Fontconfig system;
    const std::string sans = system.add(testing::DejaVuSans, "sans.ttf");
    const std::string bold = system.add(testing::DejaVuSansBold, "bold.ttf");
    const struct {
        const char* pattern;
        const std::string& file;
    } cases[] = {
        {"DejaVu Sans", sans},
        {"DejaVu Sans:bold", bold},
        {"DejaVu Sans:weight=200", bold},
        // A family the system lacks still gives its nearest font.
        {"Accidental Presidency", sans},
        {"Accidental Presidency,DejaVu Sans:style=Bold", bold},
        {"", sans},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(std::string(FontFactory::findSystemFont(each.pattern).getText()), each.file)
            << '"' << each.pattern << '"';
    }
}

TEST(SystemFontTest, AnswersNoneForAnUnreadablePatternOrAConfigurationWithoutFonts) {
    {
        Fontconfig system;
        system.add(testing::DejaVuSans, "sans.ttf");
        EXPECT_TRUE(FontFactory::findSystemFont(":weight=heavyish").isEmpty());
        EXPECT_TRUE(FontFactory::findSystemFont(nullptr).isEmpty());
    }
    Fontconfig empty(false);
    EXPECT_TRUE(FontFactory::findSystemFont("sans-serif").isEmpty());
    EXPECT_TRUE(FontFactory::findSystemFont("DejaVu Sans").isEmpty());
}

// The system's match joins the catalogue after the working directory's fonts, like addFont's
// files, and loads as they do.
TEST(SystemFontTest, AddSystemFontCataloguesTheMatch) {
    Fontconfig system;
    system.add(testing::DejaVuSans, "sans.ttf");
    const std::string bold = system.add(testing::DejaVuSansBold, "bold.ttf");
    TemporaryDirectory directory;
    directory.copy(testing::DejaVuSans, "local.ttf");
    FontFactory factory;
    factory.setDirectory(directory.get().string().c_str());
    ASSERT_EQ(factory.getFonts().getCount(), 1u);

    ASSERT_TRUE(factory.addSystemFont("DejaVu Sans:bold"));
    ASSERT_EQ(factory.getFonts().getCount(), 2u);
    const FontFactory::FontInfo& added = factory.getFonts()[1];
    EXPECT_EQ(std::string(added.path.getText()), bold);
    EXPECT_EQ(added.family, "dejavu sans");
    EXPECT_EQ(added.style, "bold");

    FontPointer font(factory.getFont(descriptor("DejaVu Sans", "Bold", 20.0f, 20.0f)));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getDescriptor().style, "Bold");
    EXPECT_GT(font->getGlyph('A').width, 0);
}

TEST(SystemFontTest, AddSystemFontChangesNothingWithoutAUsableMatch) {
    Fontconfig system;
    const std::string sans = system.add(testing::DejaVuSans, "sans.ttf");
    FontFactory factory;
    factory.setDirectory("");
    const std::uint32_t before = factory.getFonts().getCount();

    // Fontconfig lists the file from its cache (the directory itself is unchanged) after it
    // was overwritten with what FreeType cannot open.
    ASSERT_EQ(std::string(FontFactory::findSystemFont("DejaVu Sans").getText()), sans);
    std::ofstream(sans, std::ios::trunc) << "not a font";
    ASSERT_EQ(std::string(FontFactory::findSystemFont("DejaVu Sans").getText()), sans);
    EXPECT_FALSE(factory.addSystemFont("DejaVu Sans"));
    EXPECT_EQ(factory.getFonts().getCount(), before);

    EXPECT_FALSE(factory.addSystemFont(":weight=heavyish"));
    Fontconfig empty(false);
    EXPECT_FALSE(factory.addSystemFont("sans-serif"));
    EXPECT_EQ(factory.getFonts().getCount(), before);
}

#endif

} // namespace
} // namespace quorin::freetype
