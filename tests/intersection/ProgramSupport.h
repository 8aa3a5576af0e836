#pragma once

// What the program's display tests share: counting the process's own threads, and a
// directory to run in with a font the interface can load.

#include "tests/support/TempDirectory.h"

#include <dirent.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace quorin::testing {

inline std::string readLine(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// The threads of this process that carry the process's own name. Threads the framework starts
// inherit it; the GL driver names its worker threads, which it may start whenever it likes, so
// they are not counted.
inline int countOwnThreads() {
    const std::string own = readLine("/proc/self/comm");
    DIR* directory = opendir("/proc/self/task");
    if (directory == nullptr) {
        return -1;
    }
    int count = 0;
    while (dirent* entry = readdir(directory)) {
        if (entry->d_name[0] != '.' &&
            readLine(std::string("/proc/self/task/") + entry->d_name + "/comm") == own) {
            ++count;
        }
    }
    closedir(directory);
    return count;
}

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
