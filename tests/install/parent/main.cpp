// Compiled with the parent's flags: the unused variable must not turn into an error.
#include <quorin/Version.h>
#include <quorin/types/String.h>

#include <cstdio>

int main() {
    int unused = 0;
    quorin::types::String text("Quorin ");
    text.append(QUORIN_VERSION_STRING);
    std::printf("%s\n", text.getText());
    return QUORIN_VERSION_MAJOR * 10000 + QUORIN_VERSION_MINOR * 100 + QUORIN_VERSION_PATCH ==
                   QUORIN_VERSION
               ? 0
               : 1;
}
