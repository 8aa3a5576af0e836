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
    // Each area answers one harmless question, so each is made and reached.
    static_cast<void>(fileSystem().lastError());
    WindowRect none{};
    const bool used = kernel().currentThreadId() != 0 && !display().getClientRect(nullptr, none) &&
                      rendering().currentContext() == nullptr;
    std::printf("%s %s\n", backendName(), used ? "works" : "broken");
    return 0;
}
