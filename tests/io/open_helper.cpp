// A second process for the sharing tests: opens the file named on its command line with the
// given flags, prints "opened" or "<exception kind>: <message>", and ends.
#include "quorin/io/IOException.h"
#include "quorin/io/SystemFile.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <path> <flags>\n", argv[0]);
        return 2;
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
