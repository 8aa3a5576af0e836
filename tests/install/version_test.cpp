// The run-time version query against the headers' macros and the version the build was
// configured with.
#include "quorin/Version.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Version, TheLibraryAnswersTheVersionItWasBuiltAs) {
    EXPECT_STREQ(quorin::version(), QUORIN_EXPECTED_VERSION);
    EXPECT_STREQ(quorin::version(), QUORIN_VERSION_STRING);
    EXPECT_EQ(quorin::versionNumber(), QUORIN_VERSION);
    const std::string parts = std::to_string(QUORIN_VERSION_MAJOR) + "." +
                              std::to_string(QUORIN_VERSION_MINOR) + "." +
                              std::to_string(QUORIN_VERSION_PATCH);
    EXPECT_EQ(parts, quorin::version());
}

} // namespace
