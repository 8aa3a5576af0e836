#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

namespace quorin::test {

// A fresh, empty directory under the system's temporary directory, removed with everything in
// it when the object goes. Each test makes its own, so tests running in parallel never meet.
class TempDirectory {
public:
    TempDirectory() {
        std::random_device random;
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        for (;;) {
            const std::uint64_t tag = (std::uint64_t{random()} << 32) | random();
            root = base / ("quorin-test-" + std::to_string(tag));
            if (std::filesystem::create_directory(root)) {
                break;
            }
        }
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;
    ~TempDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    const std::filesystem::path& path() const { return root; }
    std::string path(const std::string& name) const { return (root / name).string(); }

    // Writes a file of the given contents and answers its path.
    std::string write(const std::string& name, const std::string& contents) const {
        const std::string file = path(name);
        std::ofstream(file, std::ios::binary) << contents;
        return file;
    }

    // The whole contents of a file, read behind the framework's back.
    static std::string contents(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path root;
};

} // namespace quorin::test
