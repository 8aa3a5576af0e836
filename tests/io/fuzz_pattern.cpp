// libFuzzer target: directory listing patterns. The input is a wildcard last part and a file
// name (split at the first zero byte). The backend's matcher must answer what an independent
// matcher answers (below: every way of matching, tried by dynamic programming), and a listing
// of a small directory with that last part must offer exactly the names that match it. Neither
// may crash, hang or read outside the texts.

#include "quorin/io/Directory.h"
#include "quorin/platform/posix/PosixFileSystem.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace quorin;

bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Whether pattern[p...] matches name[n...], for every p and n: `*` takes any run of bytes, `?`
// one byte and the continuation bytes after it, a final ".*" may also take nothing at the end
// of the name, any other byte itself.
bool referenceMatch(const std::string& pattern, const std::string& name) {
    const std::size_t P = pattern.size();
    const std::size_t N = name.size();
    // can[p][n]: pattern from p matches name from n.
    std::vector<std::vector<char>> can(P + 1, std::vector<char>(N + 1, 0));
    for (std::size_t p = P + 1; p-- > 0;) {
        for (std::size_t n = N + 1; n-- > 0;) {
            bool result = false;
            if (p == P) {
                result = n == N;
            } else if (pattern[p] == '*') {
                // Take nothing more, or one more byte and stay on the star.
                result = can[p + 1][n] != 0 || (n < N && can[p][n + 1] != 0);
            } else if (n == N) {
                bool finalExtension = pattern[p] == '.' && p + 1 < P;
                for (std::size_t k = p + 1; k < P && finalExtension; ++k) {
                    finalExtension = pattern[k] == '*';
                }
                result = finalExtension;
            } else if (pattern[p] == '?') {
                std::size_t k = n + 1;
                while (k < N && isContinuation(static_cast<unsigned char>(name[k]))) {
                    ++k;
                }
                result = can[p + 1][k] != 0;
            } else {
                result = pattern[p] == name[n] && can[p + 1][n + 1] != 0;
            }
            can[p][n] = result ? 1 : 0;
        }
    }
    return can[0][0] != 0;
}

// Names that a listing can hold: no separator, no zero byte, not empty.
const char* const listedNames[] = {"a.txt",   "A.TXT",     "noextension",           "two.dots.bin",
                                   ".hidden", "trailing.", "\xc3\xa9t\xc3\xa9.ttf", "?*",
                                   "x"};

// A directory of its own with the names above, made on first use and removed at exit.
class ListedDirectory {
public:
    ListedDirectory() {
        // Beside the run (tools/fuzz runs each target in its own folder), not in /tmp.
        char name[] = "listed-XXXXXX";
        if (mkdtemp(name) == nullptr) {
            std::abort();
        }
        path = name;
        for (const char* entry : listedNames) {
            std::ofstream(path + "/" + entry).put('.');
        }
        std::filesystem::create_directory(path + "/dir.d");
    }
    ~ListedDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ListedDirectory(const ListedDirectory&) = delete;
    ListedDirectory& operator=(const ListedDirectory&) = delete;

    std::string path;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ListedDirectory directory;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = input.find('\0');
    const std::string pattern = input.substr(0, zero);
    const std::string name =
        zero == std::string::npos ? std::string() : input.substr(zero + 1).c_str();

    if (platform::posix::matchesPattern(pattern.c_str(), name.c_str()) !=
        referenceMatch(pattern, name)) {
        std::fprintf(stderr, "pattern \"%s\" and name \"%s\": the matchers differ\n",
                     pattern.c_str(), name.c_str());
        std::abort();
    }

    // The whole listing: a last part without separators, so the directory stays the fuzzer's.
    if (pattern.find_first_of("/\\") != std::string::npos) {
        return 0;
    }
    std::set<std::string> expected;
    for (const char* entry : {".", "..", "dir.d"}) {
        if (referenceMatch(pattern, entry)) {
            expected.insert(entry);
        }
    }
    for (const char* entry : listedNames) {
        if (referenceMatch(pattern, entry)) {
            expected.insert(entry);
        }
    }
    io::Directory listing;
    const bool listed = listing.list((directory.path + "/" + pattern).c_str());
    std::set<std::string> got;
    for (const io::DirectoryNode& node : listing) {
        got.insert(node.getName().getText());
    }
    if (listed != !expected.empty() || got != expected) {
        std::fprintf(stderr, "pattern \"%s\": the listing differs from the matching names\n",
                     pattern.c_str());
        std::abort();
    }
    return 0;
}
