// Counts the frames a program shows in its window, as the X server sees them, and the
// processor time of the given processes over the same span: the frame-cost figures of
// tools/bench-windows, for the Linux program and the Windows one under Wine alike. Neither
// program reports anything itself, and Wine's window is an X window like any other.
//
//   bench_frame_counter <window name> <seconds> <pid>...
//
// Waits (up to 30 s, while the first process lives) for a top-level window of that name, then
// watches every window on the screen with the DAMAGE extension (Wine draws an OpenGL child
// window into an X window outside its top-level one): a frame is a window damaged again after
// the counter took the last damage away, counted on the window that was damaged most (the
// OpenGL view). Prints
//
//   frames <n> seconds <s> cpu_ns <pid>=<nanoseconds>...
//
// with each process's time summed over its threads (/proc/<pid>/task/*/schedstat).
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <signal.h>
#include <sys/select.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

Window findNamed(Display* display, Window parent, const char* wanted) {
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) {
        return 0;
    }
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            if (std::strcmp(name, wanted) == 0) {
                found = children[i];
            }
            XFree(name);
        }
        // Window managers and Wine may put the named window inside a frame of their own.
        if (found == 0) {
            found = findNamed(display, children[i], wanted);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

void watchTree(Display* display, Window window, std::map<Damage, int>& damages) {
    damages[XDamageCreate(display, window, XDamageReportNonEmpty)] = 0;
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &up, &children, &count) == 0) {
        return;
    }
    for (unsigned int i = 0; i < count; ++i) {
        watchTree(display, children[i], damages);
    }
    if (children != nullptr) {
        XFree(children);
    }
}

long long processorNs(const std::string& pid) {
    long long total = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + pid + "/task", error)) {
        std::ifstream stat(task.path() / "schedstat");
        long long ns = 0;
        if (stat >> ns) {
            total += ns;
        }
    }
    return total;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <window name> <seconds> <pid>...\n", argv[0]);
        return 2;
    }
    const char* name = argv[1];
    const double seconds = std::atof(argv[2]);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "frame_counter: no display\n");
        return 1;
    }
    int eventBase = 0;
    int errorBase = 0;
    if (!XDamageQueryExtension(display, &eventBase, &errorBase)) {
        std::fprintf(stderr, "frame_counter: the X server has no DAMAGE extension\n");
        return 1;
    }
    Window window = 0;
    const bool watched = argc > 3;
    for (int tries = 0; tries < 3000 && window == 0; ++tries) {
        if (watched && kill(std::atoi(argv[3]), 0) != 0) {
            break;
        }
        window = findNamed(display, DefaultRootWindow(display), name);
        if (window == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (window == 0) {
        std::fprintf(stderr, "frame_counter: no window \"%s\"\n", name);
        return 1;
    }
    // Windows destroyed while the tree is walked only give errors, which do not matter here.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    std::map<Damage, int> damages;
    watchTree(display, DefaultRootWindow(display), damages);
    XSync(display, False);
    // What was damaged before the count is taken away first.
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == eventBase + XDamageNotify) {
            XDamageSubtract(display, reinterpret_cast<XDamageNotifyEvent*>(&event)->damage, None,
                            None);
        }
    }

    std::vector<long long> before;
    for (int i = 3; i < argc; ++i) {
        before.push_back(processorNs(argv[i]));
    }
    const auto start = std::chrono::steady_clock::now();
    const auto until = start + std::chrono::duration<double>(seconds);
    const int connection = ConnectionNumber(display);
    while (std::chrono::steady_clock::now() < until) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == eventBase + XDamageNotify) {
                const Damage damage = reinterpret_cast<XDamageNotifyEvent*>(&event)->damage;
                ++damages[damage];
                XDamageSubtract(display, damage, None, None);
            }
        }
        XFlush(display);
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(connection, &readable);
        timeval wait{0, 2000};
        select(connection + 1, &readable, nullptr, nullptr, &wait);
    }
    const double measured =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int frames = 0;
    for (const auto& [damage, count] : damages) {
        frames = std::max(frames, count);
    }
    std::printf("frames %d seconds %.3f cpu_ns", frames, measured);
    for (int i = 3; i < argc; ++i) {
        std::printf(" %s=%lld", argv[i], processorNs(argv[i]) - before[i - 3]);
    }
    std::printf("\n");
    XCloseDisplay(display);
    return 0;
}
