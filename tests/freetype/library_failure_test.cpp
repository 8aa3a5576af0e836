// A FreeType library that failed to initialise is reported by the factory, not handed on.
//
// This program's own FT_Init_FreeType takes the place of FreeType's, and fails the way FreeType
// does when it cannot allocate.

#include "FontFixtures.h"
#include "FontSupport.h"

#include "quorin/freetype/FontFactory.h"
#include "quorin/freetype/FreetypeException.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

extern "C" FT_Error FT_Init_FreeType(FT_Library* library) {
    *library = nullptr;
    return FT_Err_Out_Of_Memory;
}

namespace quorin::freetype {
namespace {

TEST(FontLibraryFailureTest, EveryUseThrowsFreetypeException) {
    try {
        FontFactory factory;
        FAIL() << "a factory was built without FreeType";
    } catch (const FreetypeException& error) {
        EXPECT_EQ(error.getName(), "FreetypeException");
        EXPECT_EQ(error.toString(), "FreetypeException");
    }
    testing::TemporaryDirectory fonts;
    EXPECT_THROW(testing::loadFile(fonts.copy(testing::DejaVuSans, "sans.ttf"), Descriptor()),
                 FreetypeException);
}

} // namespace
} // namespace quorin::freetype
