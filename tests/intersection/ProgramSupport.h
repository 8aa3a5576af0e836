#pragma once

// What the program's display tests share: a directory to run in with a font the interface
// can load (and the process counts of tests/support).

#include "tests/support/ProcessSupport.h"
#include "tests/support/TempDirectory.h"

#include <filesystem>
#include <string>

namespace quorin::testing {
// A fresh directory holding a copy of one DejaVu face: the program lists its working
// directory for fonts, and a copy of its own keeps parallel tests from sharing a file.
class FontDirectory {
public:
    static constexpr const char* Face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    FontDirectory() { std::filesystem::copy_file(Face, directory.path("DejaVuSans.ttf")); }
    const std::filesystem::path& path() const { return directory.path(); }

private:
    test::TempDirectory directory;
};

// Runs in another working directory while it lives.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::filesystem::path& path)
        : previous(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~WorkingDirectory() { std::filesystem::current_path(previous); }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::filesystem::path previous;
};

} // namespace quorin::testing
