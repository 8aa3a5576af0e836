#include "quorin/platform/x11/X11Display.h"

#include <X11/Xatom.h>
#include <X11/Xresource.h>

#include <climits>
#include <cstdlib>
#include <string>

#include <unistd.h>

// What the desktop reads from a program's windows, and what it tells the program.

namespace quorin::platform::x11 {

namespace {

// The resource database of the screen as it stands now (xrdb may have changed it since the
// connection was opened, which is all XResourceManagerString would give).
std::string resourceText(::Display* display) {
    Atom property = XInternAtom(display, "RESOURCE_MANAGER", True);
    if (property == 0) {
        return {};
    }
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1 << 20, False,
                           XA_STRING, &type, &format, &count, &after, &data) == Success &&
        data != nullptr && format == 8) {
        text.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return text;
}

float scaleOf(const std::string& resources) {
    if (resources.empty()) {
        return 1.0f;
    }
    XrmDatabase database = XrmGetStringDatabase(resources.c_str());
    if (database == nullptr) {
        return 1.0f;
    }
    float scale = 1.0f;
    char* type = nullptr;
    XrmValue value{};
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
        std::string text(value.addr, value.size);
        char* end = nullptr;
        double dpi = std::strtod(text.c_str(), &end);
        // Nonsense (zero, negative, absurdly large) says nothing.
        if (end != text.c_str() && dpi >= 24.0 && dpi <= 2400.0) {
            scale = static_cast<float>(dpi / 96.0);
        }
    }
    XrmDestroyDatabase(database);
    return scale;
}

} // namespace

void setDesktopProperties(Connection& connection, WindowRecord* window) {
    ::Display* display = connection.display;
    // Tools find the process of a window by these two (the pid means nothing on another host).
    long pid = static_cast<long>(getpid());
    XChangeProperty(display, window->xid, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL,
                    32, PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) == 0 && host[0] != '\0') {
        char* names[] = {host};
        XTextProperty machine{};
        if (XStringListToTextProperty(names, 1, &machine) != 0) {
            XSetWMClientMachine(display, window->xid, &machine);
            XFree(machine.value);
        }
    }
}

float X11Display::contentScale() {
    // Xrm keeps process-wide state of its own (quarks); one caller at a time.
    static std::mutex lock;
    ThreadState* state = currentState(false);
    if (state != nullptr) {
        std::string text = resourceText(state->connection->display);
        std::lock_guard<std::mutex> held(lock);
        return scaleOf(text);
    }
    // A thread without windows asks through a connection of its own for the moment.
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return 1.0f;
    }
    std::string text = resourceText(display);
    XCloseDisplay(display);
    std::lock_guard<std::mutex> held(lock);
    return scaleOf(text);
}

} // namespace quorin::platform::x11
