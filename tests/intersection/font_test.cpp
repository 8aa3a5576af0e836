// The program's interface font without a display: the working directory first, then the
// system's narrow sans face through fontconfig, and one line on the standard error stream when
// neither has one. Fontconfig sees a configuration of the test's own (copies of real fonts).

#include "quorin/freetype/Font.h"
#include "samples/intersection/InterfaceFont.h"
#include "tests/freetype/FontconfigSetting.h"
#include "tests/intersection/ProgramSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace quorin::testing {
namespace {

using freetype::testing::FontconfigSetting;
using intersection::InterfaceFont;

constexpr const char* Liberation = "/usr/share/fonts/truetype/liberation";
constexpr const char* DejaVu = "/usr/share/fonts/truetype/dejavu";

// A font is given back with release() instead of delete. unique_ptr skips its deleter when it
// holds null, so a failed load needs no check here.
struct ReleaseFont {
    void operator()(freetype::Font* font) const { font->release(); }
};
using FontPointer = std::unique_ptr<freetype::Font, ReleaseFont>;

// Null becomes "(none)", so a test may compare the family without first asserting that a font came
// back; a failed load then shows up as an ordinary mismatch.
std::string familyOf(const FontPointer& font) {
    return font != nullptr ? font->getDescriptor().family.getText() : "(none)";
}

// How many times `text` occurs in `said`.
int count(const std::string& said, const std::string& text) {
    int found = 0;
    // The search resumes one character after the start of the last match, so overlapping matches
    // count too: "aa" occurs twice in "aaa".
    for (std::size_t at = said.find(text); at != std::string::npos; at = said.find(text, at + 1)) {
        ++found;
    }
    return found;
}

TEST(InterfaceFontTest, WithoutFontsInTheWorkingDirectoryItTakesTheSystemsNarrowSansFace) {
    if (!std::filesystem::exists(std::filesystem::path(Liberation) /
                                 "LiberationSansNarrow-Regular.ttf")) {
        GTEST_SKIP() << "fonts-liberation is not installed";
    }
    // Each case lists the files put into the test's fontconfig setting, then the family and style
    // that load() must pick from them.
    const struct {
        const char* what;
        std::vector<std::filesystem::path> installed;
        const char* family;
        const char* style;
    } cases[] = {
        {"the narrow face among others",
         {std::filesystem::path(DejaVu) / "DejaVuSans.ttf",
          std::filesystem::path(Liberation) / "LiberationSans-Regular.ttf",
          std::filesystem::path(Liberation) / "LiberationSansNarrow-Regular.ttf",
          std::filesystem::path(Liberation) / "LiberationSansNarrow-Bold.ttf"},
         "Liberation Sans Narrow",
         "Regular"},
        {"no narrow face: the plain one",
         {std::filesystem::path(DejaVu) / "DejaVuSans.ttf"},
         "DejaVu Sans",
         "Book"},
    };
    for (const auto& each : cases) {
        // A new setting for each case keeps the first case's narrow face out of the second, which
        // expects the plain one.
        FontconfigSetting system;
        for (const std::filesystem::path& font : each.installed) {
            system.add(font, font.filename().string());
        }
        test::TempDirectory empty;
        // Declared after the temporary directory and so destroyed before it: the process is back
        // in its previous directory by the time that object goes.
        WorkingDirectory inEmpty(empty.path());
        ::testing::internal::CaptureStderr();
        FontPointer font(InterfaceFont::load());
        // Finding a face through the system must be silent. The capture also has to end before the
        // assertion below, which leaves the function on failure and would otherwise leave stderr
        // captured.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << each.what;
        ASSERT_NE(font, nullptr) << each.what;
        EXPECT_EQ(familyOf(font), each.family) << each.what;
        EXPECT_EQ(std::string(font->getDescriptor().style.getText()), each.style) << each.what;
        EXPECT_EQ(font->getDescriptor().size.height, 24.0f);
        EXPECT_GT(font->getGlyph('R').width, 0) << each.what;
    }
}

TEST(InterfaceFontTest, TheWorkingDirectoryComesBeforeTheSystem) {
    FontconfigSetting system;
    // The system offers the regular face and the working directory the bold one, so the style
    // alone tells which of the two was used.
    system.add(std::filesystem::path(DejaVu) / "DejaVuSans.ttf", "DejaVuSans.ttf");
    test::TempDirectory local;
    std::filesystem::copy_file(std::filesystem::path(DejaVu) / "DejaVuSans-Bold.ttf",
                               local.path("bold.ttf"));
    WorkingDirectory inLocal(local.path());
    FontPointer font(InterfaceFont::load());
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(std::string(font->getDescriptor().style.getText()), "Bold");
}

// Neither the working directory nor the system has a font: one search, one line, however
// the font was asked for.
TEST(InterfaceFontTest, WithNoFontAnywhereItSaysSoOnce) {
    FontconfigSetting nothing(false);
    test::TempDirectory empty;
    WorkingDirectory inEmpty(empty.path());
    // The whole captured text is compared with this, so a repeated message or any extra output
    // fails the test.
    const std::string line = "intersection: no interface font in the working directory "
                             "(NoMatchException) nor on the system (none found); the buttons "
                             "and the label are not drawn\n";
    const struct {
        const char* what;
        bool ahead;
    } cases[] = {{"loaded ahead, then taken", true}, {"taken without a load ahead", false}};
    for (const auto& each : cases) {
        auto* source = new InterfaceFont();
        ::testing::internal::CaptureStderr();
        // The capture already runs here, so it covers both calls. When loadAhead() finds nothing,
        // take() must return null without a second search, which would print the line again.
        if (each.ahead) {
            source->loadAhead();
        }
        EXPECT_EQ(source->take(), nullptr) << each.what;
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, line) << each.what;
        EXPECT_EQ(count(said, "NoMatchException"), 1) << each.what;
        // The checks above are all EXPECTs, which carry on after a failure, so this release is
        // always reached.
        source->release();
    }
}

// A font loaded ahead is the one taken, and nothing is loaded again.
TEST(InterfaceFontTest, TheFontLoadedAheadIsTheOneTaken) {
    FontconfigSetting nothing(false);
    test::TempDirectory local;
    std::filesystem::copy_file(std::filesystem::path(DejaVu) / "DejaVuSans.ttf",
                               local.path("sans.ttf"));
    WorkingDirectory inLocal(local.path());
    auto* source = new InterfaceFont();
    // The file is removed right after this call, so the face must already have been found when it
    // returns.
    source->loadAhead();
    // Gone from the directory: a second search would find nothing and say so.
    std::filesystem::remove(local.path("sans.ttf"));
    ::testing::internal::CaptureStderr();
    FontPointer font(source->take());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(familyOf(font), "DejaVu Sans");
    // The source is released while the taken font is still held; FontPointer releases the font
    // separately at the end of the scope.
    source->release();
}

} // namespace
} // namespace quorin::testing
