// Prints the backend the platform layer chose, after using each of its four areas once, so the
// choice and what it reports happen exactly as in a program.
#include "quorin/platform/Display.h"
#include "quorin/platform/FileSystem.h"
#include "quorin/platform/Kernel.h"
#include "quorin/platform/Platform.h"
#include "quorin/platform/Rendering.h"

#include <cstdio>

int main() {
    using namespace quorin::platform;
    const bool used = kernel().currentThreadId() != 0 && &fileSystem() != nullptr &&
                      &display() != nullptr && rendering().currentContext() == nullptr;
    std::printf("%s %s\n", backendName(), used ? "works" : "broken");
    return 0;
}
