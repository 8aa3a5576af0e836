// A second process for the sharing tests: opens the file named on its command line with the
// given flags, through SystemFile or, with a third argument "plain", through the C runtime's
// fopen (as any program not written with the framework opens a file), prints "opened",
// "refused" (fopen failed) or "<exception kind>: <message>", and ends.
#include "quorin/io/IOException.h"
#include "quorin/io/SystemFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 4 && std::strcmp(argv[3], "plain") == 0)) {
        std::fprintf(stderr, "usage: %s <path> <flags> [plain]\n", argv[0]);
        return 2;
    }
    if (argc == 4) {
        const int flags = std::atoi(argv[2]);
        std::FILE* file = std::fopen(argv[1], (flags & 2) != 0 ? "r+b" : "rb");
        if (file == nullptr) {
            std::printf("refused\n");
            return 1;
        }
        std::fclose(file);
        std::printf("opened\n");
        return 0;
    }
    try {
        quorin::io::SystemFile::open(argv[1], std::atoi(argv[2]))->release();
        std::printf("opened\n");
        return 0;
    } catch (const quorin::io::IOException& error) {
        std::printf("%s: %s\n", error.getName().getText(), error.getMessage().getText());
        return 1;
    }
}
