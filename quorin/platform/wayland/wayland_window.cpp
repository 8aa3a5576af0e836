/*
 * Creates, shows, resizes and destroys the Wayland backend's windows, and answers queries about
 * them from any thread. The registry maps handles to window records, and its lock covers the
 * fields that other threads read; Wayland requests for a window are made on the thread that owns
 * it. A top-level window gets its xdg roles when shown and loses them when hidden, while a child
 * is a subsurface placed in its parent. Sizes from the compositor and from the framework meet in
 * one path that updates the record, the surface and the area to paint. Calls into a window's event
 * sink are made without the registry lock, because the sink may call back in.
 */
#include "quorin/platform/wayland/WaylandDisplay.h"

#include "quorin/platform/ErrorSink.h"
#include "quorin/platform/ThreadQueue.h"

#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-egl.h>

#include <algorithm>
#include <cstring>

namespace quorin::platform::wayland {

namespace {

// Serves both as the largest width or height a record can hold and as the mark for "no maximum"
// when limits go to the compositor.
constexpr int maxExtent = 32767;
// How long showing a top-level window waits for the compositor's first configure.
constexpr int firstConfigureWaitMs = 1000;
// What a top-level window without a GL surface shows: a plain opaque grey.
constexpr std::uint32_t plainColour = 0xFFD4D0C8u;

// Zero and negative sizes become 1, so buffer sizes worked out from a record are never zero; a
// zero length would make mmap fail.
int clampExtent(int value) {
    return std::clamp(value, 1, maxExtent);
}

// Fits a size to a top-level window's limits and then to 1..32767; a child gets the second step
// alone. The minimum wins over a smaller maximum, which also keeps std::clamp's bounds in order:
// with minimum 300 and maximum 200, a width of 250 is clamped to 300..300 and becomes 300. The
// final step matters when the maximum itself is above 32767.
void clampToLimits(const WindowRecord* window, int& width, int& height) {
    if (window->topLevel) {
        const int minimumWidth = clampExtent(window->minimumWidth);
        const int minimumHeight = clampExtent(window->minimumHeight);
        width = std::clamp(width, minimumWidth, std::max(minimumWidth, window->maximumWidth));
        height = std::clamp(height, minimumHeight, std::max(minimumHeight, window->maximumHeight));
    }
    width = clampExtent(width);
    height = clampExtent(height);
}

void invalidateWhole(WindowRecord* window) {
    // Under the registry lock.
    addToUpdate(window, {0, 0, window->width, window->height});
}

// xdg_toplevel's min and max sizes: on Wayland the frame (if any) is the compositor's, so the
// outer sizes the framework gives are the surface's; 0 is "no maximum".
void sendSizeLimits(WindowRecord* window) {
    // A hidden or child window has no toplevel object, so there is nothing to tell; makeRole sends
    // the stored limits when the window is next shown.
    if (window->toplevel == nullptr) {
        return;
    }
    const int minimumWidth = clampExtent(window->minimumWidth);
    const int minimumHeight = clampExtent(window->minimumHeight);
    const int maximumWidth = std::max(minimumWidth, clampExtent(window->maximumWidth));
    const int maximumHeight = std::max(minimumHeight, clampExtent(window->maximumHeight));
    // A maximum of 800 goes out as 800, while 32767 or more goes out as 0. The compositor takes
    // the limits up with the surface's next commit, which is left to the caller.
    xdg_toplevel_set_min_size(window->toplevel, minimumWidth, minimumHeight);
    xdg_toplevel_set_max_size(window->toplevel, maximumWidth >= maxExtent ? 0 : maximumWidth,
                              maximumHeight >= maxExtent ? 0 : maximumHeight);
}

// The new size in the record and on the GL surface, the whole window to paint again, and the
// sink's resized() queued (`post`) or made at once.
void applySize(WindowRecord* window, int width, int height, bool post) {
    // The limits come before the comparison, so a request that clamps back to the present size
    // ends here with no repaint and no resized() call.
    clampToLimits(window, width, height);
    if (width == window->width && height == window->height) {
        return;
    }
    {
        // Other threads read the size and the update area under this lock, so both change
        // together. It is released before the sink is called, since getClientRect and others take
        // the same non-recursive mutex.
        std::lock_guard<std::mutex> held(registry().lock);
        window->width = width;
        window->height = height;
        invalidateWhole(window);
        // invalidateWhole can only widen an area that was already pending, so a shrink needs this
        // cut. With 800 pending and a new width of 600, the union still ends at 800 and is brought
        // back to 600.
        window->update.right = std::min(window->update.right, width);
        window->update.bottom = std::min(window->update.bottom, height);
    }
    resizeGLSurface(window);
    // A top-level window without GL has no paint that would supply a buffer of the new size, so
    // the grey one is replaced here. Before the first configure nothing may be attached, hence the
    // test of configured.
    if (window->topLevel && window->eglWindow == nullptr && window->configured) {
        attachPlainBuffer(window);
        wl_surface_commit(window->surface);
    }
    // Configure events arrive inside a Wayland dispatch, which may itself run within applyShow, so
    // that path queues the notice. A size set through applyGeometry calls the sink at once, so
    // resized() has run before the setter returns.
    if (post) {
        EventRecord record;
        record.kind = EventRecord::Kind::Resized;
        record.x = width;
        record.y = height;
        window->owner->post(window, record);
    } else {
        window->events->resized(width, height);
    }
}

// Only notes what the compositor proposes. The xdg_surface configure that ends the sequence
// applies it in surfaceConfigure, so size and activation take effect together.
void toplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array* states) {
    auto* window = static_cast<WindowRecord*>(data);
    window->configureWidth = width;
    window->configureHeight = height;
    // The states array lists just the states that hold, so activation is cleared first and set
    // again only if found. Its size is in bytes, hence the division: 8 bytes are two states.
    window->configureActive = false;
    const auto* state = static_cast<const std::uint32_t*>(states->data);
    for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i) {
        if (state[i] == XDG_TOPLEVEL_STATE_ACTIVATED) {
            window->configureActive = true;
        }
    }
}

// Closing is a request, not an order: the window stays as it is until the owner handles the queued
// record and decides.
void toplevelClose(void* data, xdg_toplevel*) {
    auto* window = static_cast<WindowRecord*>(data);
    EventRecord record;
    record.kind = EventRecord::Kind::CloseRequested;
    window->owner->post(window, record);
}

void toplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void toplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}

// Unlisted events (of versions not bound) stay null.
const xdg_toplevel_listener toplevelListener = [] {
    xdg_toplevel_listener listener{};
    listener.configure = &toplevelConfigure;
    listener.close = &toplevelClose;
    listener.configure_bounds = &toplevelBounds;
    listener.wm_capabilities = &toplevelCapabilities;
    return listener;
}();

void surfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
    auto* window = static_cast<WindowRecord*>(data);
    // The acknowledgement must precede the commit that answers this configure. Attaching a buffer
    // before the first configure has been acknowledged is a protocol error.
    xdg_surface_ack_configure(surface, serial);
    const bool first = !window->configured;
    window->configured = true;
    // A proposed 0 leaves that dimension to the client, so the record's own value stands. A
    // proposal of 0 by 600 for a 400 by 300 window gives 400 by 600, before the limits are
    // applied.
    int width = window->configureWidth > 0 ? window->configureWidth : window->width;
    int height = window->configureHeight > 0 ? window->configureHeight : window->height;
    const int oldWidth = window->width;
    const int oldHeight = window->height;
    applySize(window, width, height, true);
    // The compositor's activation is the window's (the keyboard focus follows it, where the
    // seat has a keyboard at all).
    if (window->configureActive != window->active) {
        window->active = window->configureActive;
        EventRecord record;
        record.kind = EventRecord::Kind::Activated;
        record.down = window->active;
        window->owner->post(window, record);
    }
    if (window->eglWindow == nullptr) {
        // The acknowledgement goes with this commit; the plain buffer maps the window.
        if (first || oldWidth != window->width || oldHeight != window->height ||
            window->plainBuffer == nullptr) {
            // When applySize has just made a buffer of this size, attachPlainBuffer reuses it. The
            // commit below is made even if no buffer was attached, because the acknowledgement
            // needs one.
            attachPlainBuffer(window);
        }
        wl_surface_commit(window->surface);
    } else if (first) {
        // The next paint's swap commits the acknowledgement with the window's first frame.
        std::lock_guard<std::mutex> held(registry().lock);
        invalidateWhole(window);
    }
}
const xdg_surface_listener surfaceListener = {&surfaceConfigure};

// Takes the roles off in the order the protocols demand: the decoration before its toplevel, the
// toplevel before its xdg_surface. The fields are nulled, so a second call, or one for a child
// window, skips these steps.
void destroyRole(WindowRecord* window) {
    if (window->decoration != nullptr) {
        zxdg_toplevel_decoration_v1_destroy(window->decoration);
        window->decoration = nullptr;
    }
    if (window->toplevel != nullptr) {
        xdg_toplevel_destroy(window->toplevel);
        window->toplevel = nullptr;
    }
    if (window->xdgSurface != nullptr) {
        xdg_surface_destroy(window->xdgSurface);
        window->xdgSurface = nullptr;
    }
    // The next show builds new roles that need a configure of their own. If this stayed true,
    // waitForConfigure would return at once and a buffer could be attached too early.
    window->configured = false;
    if (window->active) {
        // No configure will report the loss of activation once the toplevel is gone, so the owner
        // is told here. Clearing the field first keeps a repeated call from posting it twice.
        window->active = false;
        EventRecord record;
        record.kind = EventRecord::Kind::Activated;
        record.down = false;
        window->owner->post(window, record);
    }
    // Forgets the last proposal, so a new role whose first configure leaves the size open keeps
    // the record's size.
    window->configureWidth = 0;
    window->configureHeight = 0;
}

// Waits, dispatching, until the window's first configure came or the bound passed.
void waitForConfigure(WindowRecord* window) {
    Connection& connection = *window->owner->connection;
    wl_display* display = connection.display;
    int left = firstConfigureWaitMs;
    while (!window->configured && !connection.lost && left > 0) {
        // Events may already be queued from an earlier read, and the awaited configure among them.
        // Dispatching first avoids sleeping in poll for something that has already arrived.
        if (wl_display_dispatch_pending(display) < 0) {
            break;
        }
        if (window->configured) {
            break;
        }
        // wl_display_prepare_read refuses while events are still queued, so they are dispatched
        // until it succeeds. From then on each way out must either read or cancel, or other
        // readers of this display would be left waiting.
        while (wl_display_prepare_read(display) != 0) {
            wl_display_dispatch_pending(display);
        }
        // EAGAIN means only that the socket's buffer is full; the rest of the requests stays
        // queued and the wait goes on.
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            break;
        }
        pollfd socket{wl_display_get_fd(display), POLLIN, 0};
        // Waits in steps of at most 50 ms, and only a step without readable data is taken off the
        // total: 1000 ms allow 20 such steps.
        const int step = std::min(left, 50);
        if (poll(&socket, 1, step) > 0) {
            // Reading only puts the events in their queues; the listeners run in the dispatch at
            // the top of the next round.
            if (wl_display_read_events(display) < 0) {
                break;
            }
        } else {
            wl_display_cancel_read(display);
            left -= step;
        }
    }
    if (wl_display_get_error(display) != 0) {
        window->owner->connectionLost();
    }
}

// A top-level window is shown by giving its surface the xdg roles anew: the surface must have
// no buffer then (a buffer on a surface that gets the role is a protocol error that ends the
// connection), so a null buffer is committed first.
void makeRole(WindowRecord* window) {
    Connection& connection = *window->owner->connection;
    wl_surface_attach(window->surface, nullptr, 0, 0);
    wl_surface_commit(window->surface);
    window->xdgSurface = xdg_wm_base_get_xdg_surface(connection.wmBase, window->surface);
    xdg_surface_add_listener(window->xdgSurface, &surfaceListener, window);
    window->toplevel = xdg_surface_get_toplevel(window->xdgSurface);
    xdg_toplevel_add_listener(window->toplevel, &toplevelListener, window);
    std::string title;
    {
        // getTitle and setTitle use the title under this lock, so a copy is taken and the requests
        // below are made without holding it.
        std::lock_guard<std::mutex> held(registry().lock);
        title = window->title;
    }
    xdg_toplevel_set_title(window->toplevel, title.c_str());
    xdg_toplevel_set_app_id(window->toplevel, window->className.c_str());
    sendSizeLimits(window);
    if (connection.decorations != nullptr) {
        window->decoration = zxdg_decoration_manager_v1_get_toplevel_decoration(
            connection.decorations, window->toplevel);
        zxdg_toplevel_decoration_v1_set_mode(window->decoration,
                                             ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    }
    // This commit carries no buffer. It hands over the role with its title and limits, and prompts
    // the compositor to send the first configure that waitForConfigure waits for.
    wl_surface_commit(window->surface);
}

// Only the writes need the lock here: other threads read the flag through isVisible, while
// applyShow reads it on the thread that also writes it.
void setVisible(WindowRecord* window, bool visible) {
    std::lock_guard<std::mutex> held(registry().lock);
    window->visible = visible;
}

// Returns whether the window was visible before, not whether the call succeeded. Showing a shown
// window therefore gives true, and showing a hidden one gives false.
bool applyShow(WindowRecord* window, bool visible) {
    bool wasVisible = window->visible;
    if (!isLive(window) || visible == wasVisible) {
        return wasVisible;
    }
    wl_display* display = window->owner->connection->display;
    if (!visible) {
        // The flag changes before the Wayland requests, so takeUpdate already refuses to paint the
        // window while it is being taken down.
        setVisible(window, false);
        if (window->topLevel) {
            destroyRole(window);
        }
        // Committing a null buffer unmaps the surface. A child keeps its subsurface object through
        // this, so unlike a top-level window it needs no new role to be shown again.
        wl_surface_attach(window->surface, nullptr, 0, 0);
        wl_surface_commit(window->surface);
        wl_display_flush(display);
        return wasVisible;
    }
    setVisible(window, true);
    if (window->topLevel) {
        makeRole(window);
        waitForConfigure(window);
    } else if (window->parent != nullptr && window->parent->surface != nullptr) {
        // The subsurface shows again with its next buffer.
        wl_surface_commit(window->parent->surface);
    }
    {
        std::lock_guard<std::mutex> held(registry().lock);
        invalidateWhole(window);
    }
    wl_display_flush(display);
    return wasVisible;
}

// Runs on the owning thread and returns true even when nothing changes; false means the window is
// no longer live. A dimension or position not asked for is filled in from the record, so one
// comparison covers every case.
bool applyGeometry(WindowRecord* window, int x, int y, int width, int height, bool move,
                   bool size) {
    if (!isLive(window)) {
        return false;
    }
    // A top-level window's place is the compositor's: positions asked for are ignored.
    if (!move || window->topLevel || x == WindowOptions::DefaultPosition ||
        y == WindowOptions::DefaultPosition) {
        x = window->x;
        y = window->y;
    }
    if (!size) {
        width = window->width;
        height = window->height;
    }
    clampToLimits(window, width, height);
    const bool moved = x != window->x || y != window->y;
    const bool sized = width != window->width || height != window->height;
    if (!moved && !sized) {
        return true;
    }
    // Kept because moved() may destroy the window and free the record. Looking the handle up
    // afterwards touches the registry alone, not the freed memory.
    NativeWindow* handle = window->handle();
    if (moved) {
        {
            std::lock_guard<std::mutex> held(registry().lock);
            window->x = x;
            window->y = y;
        }
        if (window->subsurface != nullptr) {
            // Takes effect with the parent's next commit.
            wl_subsurface_set_position(window->subsurface, x, y);
            wl_surface_commit(window->parent->surface);
        }
        wl_display_flush(window->owner->connection->display);
        window->events->moved(x, y);
    }
    if (sized && display().isWindow(handle)) {
        applySize(window, width, height, false);
        wl_display_flush(window->owner->connection->display);
    }
    return true;
}

// Puts a window before its descendants, so walking the list backwards meets children before their
// parents. destroyWindow relies on this order.
void collect(WindowRecord* window, std::vector<WindowRecord*>& out) {
    out.push_back(window);
    for (WindowRecord* child : window->children) {
        collect(child, out);
    }
}

// Returns a descriptor that the caller must close, or -1. A new memfd has length zero, and
// touching mapped pages beyond its end would raise SIGBUS, so it is given its size first.
int makeSharedMemory(std::size_t size) {
    int fd = memfd_create("quorin-window", MFD_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// Attaches the grey buffer and marks it all as damaged, but leaves the commit to the caller. The
// buffer is kept while the size stays the same. Without shared memory, or if its allocation fails,
// nothing is attached.
void attachPlainBuffer(WindowRecord* window) {
    Connection& connection = *window->owner->connection;
    if (connection.shm == nullptr) {
        return;
    }
    if (window->plainBuffer == nullptr || window->plainWidth != window->width ||
        window->plainHeight != window->height) {
        if (window->plainBuffer != nullptr) {
            wl_buffer_destroy(window->plainBuffer);
            window->plainBuffer = nullptr;
        }
        const int width = window->width;
        const int height = window->height;
        // Four bytes a pixel: 800 by 600 gives a stride of 3200 and a size of 1,920,000 bytes,
        // filled below as 480,000 pixels.
        const std::size_t stride = static_cast<std::size_t>(width) * 4;
        const std::size_t size = stride * static_cast<std::size_t>(height);
        int fd = makeSharedMemory(size);
        if (fd < 0) {
            return;
        }
        void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (pixels == MAP_FAILED) {
            close(fd);
            return;
        }
        std::fill_n(static_cast<std::uint32_t*>(pixels), size / 4, plainColour);
        munmap(pixels, size);
        wl_shm_pool* pool = wl_shm_create_pool(connection.shm, fd, static_cast<int32_t>(size));
        window->plainBuffer = wl_shm_pool_create_buffer(
            pool, 0, width, height, static_cast<int32_t>(stride), WL_SHM_FORMAT_XRGB8888);
        // The buffer keeps the pool's memory alive on the compositor's side, and libwayland
        // duplicated the descriptor when the request was made, so both can go now.
        wl_shm_pool_destroy(pool);
        close(fd);
        window->plainWidth = width;
        window->plainHeight = height;
    }
    wl_surface_attach(window->surface, window->plainBuffer, 0, 0);
    wl_surface_damage(window->surface, 0, 0, window->width, window->height);
}

WindowRecord* topLevelOf(WindowRecord* window) {
    while (window->parent != nullptr) {
        window = window->parent;
    }
    return window;
}

// A visible child under a hidden ancestor does not show, so the whole chain is checked.
bool isShowing(const WindowRecord* window) {
    for (; window != nullptr; window = window->parent) {
        if (!window->visible) {
            return false;
        }
    }
    return true;
}

// Gives null for an unknown handle and for a window of another thread. destroyWindow accepts only
// windows found this way, so the caller can go on using the record after the lock is released.
WindowRecord* ownWindow(NativeWindow* handle) {
    ThreadState* state = currentState(false);
    if (state == nullptr) {
        return nullptr;
    }
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    return window != nullptr && window->owner == state ? window : nullptr;
}

// The caller holds the registry lock. Areas merge into their bounding box: {0, 0, 10, 10} and {90,
// 90, 100, 100} become {0, 0, 100, 100}. The dirty flag matches membership of the owner's list, so
// a window is listed once however often it is invalidated.
void addToUpdate(WindowRecord* window, const WindowRect& area) {
    if (window->dirty) {
        window->update.left = std::min(window->update.left, area.left);
        window->update.top = std::min(window->update.top, area.top);
        window->update.right = std::max(window->update.right, area.right);
        window->update.bottom = std::max(window->update.bottom, area.bottom);
    } else {
        window->update = area;
        window->dirty = true;
        window->owner->dirty.push_back(window);
    }
}

// The caller holds the registry lock. A window that is not showing keeps its area and its place in
// the list, so the paint is still due when it shows. Otherwise flag, area and list entry are
// cleared together.
bool takeUpdate(WindowRecord* window, WindowRect& area) {
    if (!window->dirty || window->gone || !isShowing(window)) {
        return false;
    }
    area = window->update;
    window->dirty = false;
    window->update = {};
    auto& dirty = window->owner->dirty;
    dirty.erase(std::remove(dirty.begin(), dirty.end(), window), dirty.end());
    return !area.isEmpty();
}

NativeWindow* WaylandDisplay::createWindow(const WindowOptions& options, WindowEvents* events) {
    if (events == nullptr) {
        return nullptr;
    }
    Registry& shared = registry();
    WindowRecord* parent = nullptr;
    if (options.parent != nullptr) {
        std::lock_guard<std::mutex> held(shared.lock);
        parent = shared.find(options.parent);
        if (parent == nullptr) {
            return nullptr;
        }
    }
    ThreadState* state = currentState(true);
    if (state == nullptr) {
        return nullptr;
    }
    // A child must belong to the same thread as its parent, because its subsurface joins two
    // surfaces of one connection.
    if ((parent != nullptr && (parent->owner != state || parent->gone)) ||
        state->connection->lost) {
        return nullptr;
    }
    Connection& connection = *state->connection;
    wl_surface* surface = wl_compositor_create_surface(connection.compositor);
    if (surface == nullptr) {
        return nullptr;
    }

    auto* window = new WindowRecord();
    window->owner = state;
    window->events = events;
    window->parent = parent;
    window->topLevel = parent == nullptr;
    window->className = options.className != nullptr ? options.className : "";
    window->title = options.title != nullptr ? options.title : "";
    if (window->topLevel) {
        window->minimumWidth = options.minimumWidth;
        window->minimumHeight = options.minimumHeight;
        window->maximumWidth = options.maximumWidth;
        window->maximumHeight = options.maximumHeight;
    } else if (options.x != WindowOptions::DefaultPosition &&
               options.y != WindowOptions::DefaultPosition) {
        window->x = options.x;
        window->y = options.y;
    }
    window->width = options.width;
    window->height = options.height;
    // Brings the requested size into range before anyone sees it: a child asked for at 0 by 0 is
    // recorded as 1 by 1.
    clampToLimits(window, window->width, window->height);
    window->surface = surface;
    wl_surface_set_user_data(surface, window);
    {
        // The window must be findable before created() runs, since the sink may use the new handle
        // at once.
        std::lock_guard<std::mutex> held(shared.lock);
        window->id = shared.nextId++;
        window->surfaceId = wl_proxy_get_id(reinterpret_cast<wl_proxy*>(surface));
        shared.windows.emplace(window->id, window);
    }
    ++state->users;
    state->windows.push_back(window);
    state->bySurface.emplace(surface, window);
    if (parent != nullptr) {
        parent->children.push_back(window);
        // A desynchronised subsurface shows each frame of its own as it is swapped, without
        // waiting for the parent's next commit.
        window->subsurface =
            wl_subcompositor_get_subsurface(connection.subcompositor, surface, parent->surface);
        wl_subsurface_set_desync(window->subsurface);
        wl_subsurface_set_position(window->subsurface, window->x, window->y);
        // Hidden until shown: no buffer.
        wl_surface_commit(parent->surface);
    }
    wl_display_flush(connection.display);

    NativeWindow* handle = window->handle();
    // Any of these calls may destroy the window, so the handle is looked up again before each
    // further step, and the caller gets null if it did not survive.
    events->created(handle);
    if (isWindow(handle)) {
        events->moved(window->x, window->y);
    }
    if (isWindow(handle)) {
        events->resized(window->width, window->height);
    }
    if (options.visible && isWindow(handle)) {
        applyShow(window, true);
    }
    return isWindow(handle) ? handle : nullptr;
}

bool WaylandDisplay::destroyWindow(NativeWindow* handle) {
    WindowRecord* window = ownWindow(handle);
    if (window == nullptr || window->destroying) {
        return false;
    }
    ThreadState* state = window->owner;
    std::vector<WindowRecord*> doomed;
    collect(window, doomed);
    // The whole subtree is marked before the first destroyed() call, so a sink that tries to
    // destroy any of these windows again gets false.
    for (WindowRecord* each : doomed) {
        each->destroying = true;
    }
    for (WindowRecord* each : doomed) {
        each->events->destroyed();
    }
    for (WindowRecord* each : doomed) {
        state->forget(each);
    }
    Registry& shared = registry();
    {
        std::lock_guard<std::mutex> held(shared.lock);
        // From here other threads can no longer find the records by handle, which has to come
        // before they are deleted. The sinks were called earlier, while the handles still
        // resolved.
        for (WindowRecord* each : doomed) {
            shared.windows.erase(each->id);
            auto& dirty = state->dirty;
            dirty.erase(std::remove(dirty.begin(), dirty.end(), each), dirty.end());
        }
        shared.callsDone.notify_all();
    }
    if (window->parent != nullptr) {
        auto& siblings = window->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    }
    const bool connected = !state->connection->lost;
    // The innermost first: a subsurface goes before the surface it sits on.
    for (auto each = doomed.rbegin(); each != doomed.rend(); ++each) {
        WindowRecord* record = *each;
        destroyGLSurface(record);
        if (record->frame != nullptr) {
            wl_callback_destroy(record->frame);
            record->frame = nullptr;
        }
        destroyRole(record);
        if (record->subsurface != nullptr) {
            wl_subsurface_destroy(record->subsurface);
        }
        if (record->plainBuffer != nullptr) {
            wl_buffer_destroy(record->plainBuffer);
        }
        state->bySurface.erase(record->surface);
        wl_surface_destroy(record->surface);
        auto& windows = state->windows;
        windows.erase(std::remove(windows.begin(), windows.end(), record), windows.end());
    }
    if (connected) {
        if (window->parent != nullptr && window->parent->surface != nullptr) {
            wl_surface_commit(window->parent->surface);
        }
        wl_display_flush(state->connection->display);
    }
    for (WindowRecord* each : doomed) {
        delete each;
    }
    // Balances the count that createWindow added for each window. The records are already deleted,
    // so only their number is used.
    for (std::size_t i = 0; i < doomed.size(); ++i) {
        releaseUser(state);
    }
    return true;
}

bool WaylandDisplay::isWindow(NativeWindow* handle) {
    std::lock_guard<std::mutex> held(registry().lock);
    return registry().find(handle) != nullptr;
}

NativeWindow* WaylandDisplay::getParent(NativeWindow* handle) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    return window != nullptr && window->parent != nullptr ? window->parent->handle() : nullptr;
}

std::uint32_t WaylandDisplay::getWindowThreadId(NativeWindow* handle) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    return window != nullptr ? window->owner->threadId : 0;
}

std::uintptr_t WaylandDisplay::getSystemId(NativeWindow* handle) {
    // The wl_surface's object id on its connection: the only name Wayland gives a window.
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    return window != nullptr ? window->surfaceId : 0;
}

bool WaylandDisplay::runOnOwner(NativeWindow* handle, void (*task)(void*), void* context) {
    if (task == nullptr) {
        return false;
    }
    // The task has no result of its own, so the lambda returns 1 to make the comparison true once
    // it has run.
    return registry().runOnOwner(handle, 0, [task, context](WindowRecord*) -> std::intptr_t {
        task(context);
        return 1;
    }) != 0;
}

bool WaylandDisplay::invalidate(NativeWindow* handle, const WindowRect* rect) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    if (window == nullptr) {
        return false;
    }
    if (window->gone) {
        return true;
    }
    // Clips the request to the client area: for a 200 by 100 window, {150, 50, 300, 80} becomes
    // {150, 50, 200, 80}. A null rectangle means the whole area, and one wholly outside succeeds
    // without queuing a paint.
    WindowRect area{0, 0, window->width, window->height};
    if (rect != nullptr) {
        area.left = std::max(area.left, rect->left);
        area.top = std::max(area.top, rect->top);
        area.right = std::min(area.right, rect->right);
        area.bottom = std::min(area.bottom, rect->bottom);
    }
    if (area.isEmpty()) {
        return true;
    }
    addToUpdate(window, area);
    // The caller may be on another thread while the owner sleeps in its queue, so the owner is
    // woken to find the window in its dirty list.
    window->owner->queue->wake();
    return true;
}

bool WaylandDisplay::update(NativeWindow* handle) {
    WindowRecord* window = ownWindow(handle);
    if (window == nullptr) {
        return false;
    }
    WindowRect area;
    bool paint;
    {
        // The area is taken under the lock, but exposed() runs after its release: a sink that
        // calls invalidate or getClientRect while painting would otherwise deadlock. Returns true
        // even if nothing was due.
        std::lock_guard<std::mutex> held(registry().lock);
        paint = takeUpdate(window, area);
    }
    if (paint) {
        window->events->exposed(area);
    }
    return true;
}

bool WaylandDisplay::setTitle(NativeWindow* handle, const char* text) {
    std::string title = text != nullptr ? text : "";
    return registry().runOnOwner(handle, 0, [&title](WindowRecord* window) -> std::intptr_t {
        {
            // The title is stored even while the window has no toplevel object; makeRole then
            // sends it at the next show.
            std::lock_guard<std::mutex> held(registry().lock);
            window->title = title;
        }
        if (isLive(window) && window->toplevel != nullptr) {
            xdg_toplevel_set_title(window->toplevel, title.c_str());
            wl_display_flush(window->owner->connection->display);
        }
        return 1;
    }) != 0;
}

int WaylandDisplay::getTitle(NativeWindow* handle, char* buffer, int size) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    if (window == nullptr) {
        if (buffer != nullptr && size > 0) {
            buffer[0] = '\0';
        }
        return 0;
    }
    // Copies at most size - 1 bytes and ends them with a null, but returns the full length, so a
    // caller can tell that the text was cut. With size 5, "Settings" gives "Sett" and returns 8.
    if (buffer != nullptr && size > 0) {
        std::size_t copied = std::min(window->title.size(), static_cast<std::size_t>(size - 1));
        std::memcpy(buffer, window->title.data(), copied);
        buffer[copied] = '\0';
    }
    return static_cast<int>(window->title.size());
}

bool WaylandDisplay::getClientRect(NativeWindow* handle, WindowRect& rect) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    if (window == nullptr) {
        return false;
    }
    rect = {0, 0, window->width, window->height};
    return true;
}

namespace {

// Under the registry lock: a client area's origin in the top-level window's client area, which
// stands for the screen (the compositor tells no client where its windows are).
void screenOrigin(const WindowRecord* window, int& x, int& y) {
    // The walk stops at the top-level window without adding its position, so that window's origin
    // is (0, 0). A child at (10, 20) inside a child at (5, 5) gives (15, 25).
    x = 0;
    y = 0;
    for (; window != nullptr && window->parent != nullptr; window = window->parent) {
        x += window->x;
        y += window->y;
    }
}

} // namespace

bool WaylandDisplay::getWindowRect(NativeWindow* handle, WindowRect& rect) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    if (window == nullptr) {
        return false;
    }
    int x;
    int y;
    screenOrigin(window, x, y);
    // The outer rectangle has the same size as the client area, since no frame is counted. Right
    // and bottom lie just past the last pixel.
    rect = {x, y, x + window->width, y + window->height};
    return true;
}

bool WaylandDisplay::clientToScreen(NativeWindow* handle, int& x, int& y) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    if (window == nullptr) {
        return false;
    }
    int originX;
    int originY;
    screenOrigin(window, originX, originY);
    x += originX;
    y += originY;
    return true;
}

bool WaylandDisplay::setGeometry(NativeWindow* handle, int x, int y, int width, int height,
                                 bool move, bool size) {
    return registry().runOnOwner(handle, 0, [=](WindowRecord* window) -> std::intptr_t {
        return applyGeometry(window, x, y, width, height, move, size) ? 1 : 0;
    }) != 0;
}

bool WaylandDisplay::setSizeLimits(NativeWindow* handle, int minimumWidth, int minimumHeight,
                                   int maximumWidth, int maximumHeight) {
    return registry().runOnOwner(handle, 0, [=](WindowRecord* window) -> std::intptr_t {
        if (!window->topLevel || !isLive(window)) {
            return 0;
        }
        // The minimum is settled first because the maximum is raised to meet it: limits of 500 and
        // 300 are stored as 500 and 500. Child windows are turned away above, since they have no
        // limits.
        window->minimumWidth = clampExtent(minimumWidth);
        window->minimumHeight = clampExtent(minimumHeight);
        window->maximumWidth = std::max(window->minimumWidth, clampExtent(maximumWidth));
        window->maximumHeight = std::max(window->minimumHeight, clampExtent(maximumHeight));
        if (window->toplevel != nullptr) {
            sendSizeLimits(window);
            if (window->configured) {
                wl_surface_commit(window->surface);
            }
            wl_display_flush(window->owner->connection->display);
        }
        // The compositor may not hold the window to them: the backend does.
        return applyGeometry(window, 0, 0, window->width, window->height, false, true) ? 1 : 0;
    }) != 0;
}

bool WaylandDisplay::show(NativeWindow* handle, bool visible) {
    WindowRecord* window = ownWindow(handle);
    // False stands both for a window that was hidden before and for a handle this thread does not
    // own.
    return window != nullptr && applyShow(window, visible);
}

bool WaylandDisplay::isVisible(NativeWindow* handle) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    return window != nullptr && isShowing(window);
}

} // namespace quorin::platform::wayland
