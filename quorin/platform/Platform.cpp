// The one place that chooses the backend. To add a backend: give it a row in `rows` below (its
// headers included under its own build flag) and its sources to the platform library in
// quorin/CMakeLists.txt, which sets that flag.
#include "quorin/platform/Platform.h"

#include "quorin/platform/Display.h"
#include "quorin/platform/ErrorSink.h"
#include "quorin/platform/FileSystem.h"
#include "quorin/platform/Kernel.h"
#include "quorin/platform/NeverDestroyed.h"
#include "quorin/platform/Rendering.h"

#if defined(QUORIN_BACKEND_X11) || defined(QUORIN_BACKEND_WAYLAND) || defined(QUORIN_BACKEND_EGL)
#include "quorin/platform/posix/PosixFileSystem.h"
#include "quorin/platform/posix/PosixKernel.h"
#endif
#if defined(QUORIN_BACKEND_X11)
#include "quorin/platform/x11/X11Display.h"
#endif
#if defined(QUORIN_BACKEND_WAYLAND)
#include "quorin/platform/wayland/WaylandDisplay.h"
#endif
#if defined(QUORIN_BACKEND_EGL)
#include "quorin/platform/egl/EglDisplay.h"
#endif
#if defined(QUORIN_BACKEND_WIN32)
#include "quorin/platform/win32/Win32Display.h"
#include "quorin/platform/win32/Win32FileSystem.h"
#include "quorin/platform/win32/Win32Kernel.h"
#endif

#include <cstdlib>
#include <cstring>
#include <string>

namespace quorin::platform {
namespace {

// The four areas of one backend.
struct Backend {
    Kernel& kernel;
    FileSystem& fileSystem;
    Display& display;
    Rendering& rendering;
};

// One row of the backend table. `available` answers, without connecting to anything, whether
// the backend can serve this process; `make` builds its objects, once, never destroyed (the
// constructors connect to nothing, so they may run before main()). A row `onlyWhenNamed`
// serves only a process whose QUORIN_PLATFORM names it, and only when it is available.
struct Row {
    const char* name;
    bool (*available)();
    Backend (*make)();
    bool onlyWhenNamed = false;
};

template <typename KernelType, typename FileSystemType, typename DisplayType,
          typename RenderingType>
Backend make() {
    static NeverDestroyed<KernelType> kernel;
    static NeverDestroyed<FileSystemType> fileSystem;
    static NeverDestroyed<DisplayType> display;
    static NeverDestroyed<RenderingType> rendering;
    return {kernel.get(), fileSystem.get(), display.get(), rendering.get()};
}

#if defined(QUORIN_BACKEND_X11)
bool hasXDisplay() {
    const char* name = std::getenv("DISPLAY");
    return name != nullptr && name[0] != '\0';
}
#endif

#if defined(QUORIN_BACKEND_WAYLAND)
bool hasWaylandDisplay() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return name != nullptr && name[0] != '\0';
}
#endif

#if defined(QUORIN_BACKEND_WIN32)
// The system's own interfaces are always there.
bool alwaysAvailable() {
    return true;
}
#endif

// In order of preference: without QUORIN_PLATFORM the first available row serves, or the
// last row that serves unasked when none is (the one that asks least of the machine: X11, whose
// display then answers that it has none). The empty row ends it.
//
// The egl row's windows are seen by nobody, and nobody can close them: a program that took it
// only because no display server was there would run for ever unseen. So it serves only when
// asked for; without a display a program still hears that it has none.
constexpr Row rows[] = {
#if defined(QUORIN_BACKEND_WAYLAND)
    {"wayland", &hasWaylandDisplay,
     &make<posix::PosixKernel, posix::PosixFileSystem, wayland::WaylandDisplay,
           wayland::EglRendering>},
#endif
#if defined(QUORIN_BACKEND_X11)
    {"x11", &hasXDisplay,
     &make<posix::PosixKernel, posix::PosixFileSystem, x11::X11Display, x11::GlxRendering>},
#endif
#if defined(QUORIN_BACKEND_EGL)
    {"egl", &egl::surfacelessAvailable,
     &make<posix::PosixKernel, posix::PosixFileSystem, egl::EglDisplay, egl::EglRendering>, true},
#endif
#if defined(QUORIN_BACKEND_WIN32)
    {"win32", &alwaysAvailable,
     &make<win32::Win32Kernel, win32::Win32FileSystem, win32::Win32Display, win32::WglRendering>},
#endif
    {nullptr, nullptr, nullptr},
};
static_assert(rows[0].name != nullptr, "no platform backend is compiled in");

const Row& usualChoice() {
    const Row* fallback = nullptr;
    for (const Row* row = rows; row->name != nullptr; ++row) {
        if (row->onlyWhenNamed) {
            continue;
        }
        fallback = row;
        if (row->available()) {
            return *row;
        }
    }
    return fallback != nullptr ? *fallback : rows[0];
}

const Row& choose() {
    const char* wanted = std::getenv("QUORIN_PLATFORM");
    if (wanted == nullptr || wanted[0] == '\0') {
        return usualChoice();
    }
    std::string names;
    for (const Row* row = rows; row->name != nullptr; ++row) {
        if (std::strcmp(row->name, wanted) == 0) {
            if (row->onlyWhenNamed && !row->available()) {
                const Row& chosen = usualChoice();
                ErrorSink::report(
                    "Platform: ", "QUORIN_PLATFORM=\"%s\" is not available here; using %s",
                    row->name, chosen.name);
                return chosen;
            }
            return *row;
        }
        names += names.empty() ? "" : ", ";
        names += row->name;
    }
    const Row& chosen = usualChoice();
    ErrorSink::report(
        "Platform: ", "QUORIN_PLATFORM=\"%.64s\" is not a backend of this build (%s); using %s",
        wanted, names.c_str(), chosen.name);
    return chosen;
}

struct Chosen {
    const Row& row;
    Backend backend;
};

const Chosen& chosen() {
    static const Chosen one = [] {
        const Row& row = choose();
        return Chosen{row, row.make()};
    }();
    return one;
}

} // namespace

const char* backendName() {
    return chosen().row.name;
}

Kernel& kernel() {
    return chosen().backend.kernel;
}

FileSystem& fileSystem() {
    return chosen().backend.fileSystem;
}

Display& display() {
    return chosen().backend.display;
}

Rendering& rendering() {
    return chosen().backend.rendering;
}

} // namespace quorin::platform
