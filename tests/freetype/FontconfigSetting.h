#pragma once

// A fontconfig configuration of a test's own, for the look-ups of the system's fonts.

#include "tests/support/TempDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace quorin::freetype::testing {

// While it lives, FONTCONFIG_FILE names a configuration whose one font directory is `fonts()`
// (its cache beside it), or, made with `withFonts` false, one with no font at all. Fontconfig
// then finds only what the test puts there: copies, since opening a font shares nothing.
class FontconfigSetting {
public:
    explicit FontconfigSetting(bool withFonts = true) {
        std::filesystem::create_directory(fonts());
        std::ofstream file(root.path() / "fonts.conf", std::ios::trunc);
        file << "<?xml version=\"1.0\"?>\n<fontconfig>\n";
        if (withFonts) {
            file << "  <dir>" << fonts().string() << "</dir>\n  <cachedir>"
                 << (root.path() / "cache").string() << "</cachedir>\n";
        }
        file << "</fontconfig>\n";
        if (const char* set = std::getenv("FONTCONFIG_FILE")) {
            previous = set;
        }
        setenv("FONTCONFIG_FILE", configurationFile().c_str(), 1);
    }
    ~FontconfigSetting() {
        if (previous) {
            setenv("FONTCONFIG_FILE", previous->c_str(), 1);
        } else {
            unsetenv("FONTCONFIG_FILE");
        }
    }
    FontconfigSetting(const FontconfigSetting&) = delete;
    FontconfigSetting& operator=(const FontconfigSetting&) = delete;

    std::filesystem::path fonts() const { return root.path() / "fonts"; }
    // Copies a font into the configuration's directory and answers the copy's path.
    std::string add(const std::filesystem::path& from, const std::string& name) const {
        std::filesystem::copy_file(from, fonts() / name);
        return (fonts() / name).string();
    }

private:
    std::string configurationFile() const { return (root.path() / "fonts.conf").string(); }

    test::TempDirectory root;
    std::optional<std::string> previous;
};

} // namespace quorin::freetype::testing
