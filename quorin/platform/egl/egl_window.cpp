// The display-less backend's windows: records with a place, a size and an update region, and
// the sink calls a window system would give them.
#include "quorin/platform/egl/EglDisplay.h"

#include "quorin/platform/ThreadQueue.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace quorin::platform::egl {

namespace {

// Keeps the windows of this backend as records in a shared registry and turns requests on them
// into calls on the window's event sink. A window belongs to the thread that created it: geometry,
// limits and titles are changed through the registry's runOnOwner, while queries look the handle
// up under the registry lock and answer from the record. Damage gathers as one rectangle per
// window, with the window queued on its owner's dirty list until update() hands the area to the
// sink. Sink calls are made with the lock released, because a sink may call back in and even
// destroy its window.
constexpr int maxExtent = 32767;

// Keeps an extent at 1 or more, so no window ends up with an empty area.
int clampExtent(int value) {
    return std::clamp(value, 1, maxExtent);
}

// Raising the maximum to at least the minimum keeps the range valid for std::clamp, which is
// undefined when the bounds are reversed. With a minimum of 200 and a maximum of 100 the width
// becomes 200; a maximum of 0 likewise pins the size to the minimum and does not mean unlimited.
void clampToLimits(const WindowRecord* window, int& width, int& height) {
    if (window->topLevel) {
        const int minimumWidth = clampExtent(window->minimumWidth);
        const int minimumHeight = clampExtent(window->minimumHeight);
        width = std::clamp(width, minimumWidth, std::max(minimumWidth, window->maximumWidth));
        height = std::clamp(height, minimumHeight, std::max(minimumHeight, window->maximumHeight));
    }
    // Needed after the limits too: a child skips them, and a top-level maximum may lie above
    // maxExtent.
    width = clampExtent(width);
    height = clampExtent(height);
}

// Under the registry lock.
void addToUpdate(WindowRecord* window, const WindowRect& area) {
    // The dirty flag mirrors membership of the owner's dirty list, so a window is queued once
    // however often it is invalidated. Later areas only stretch the bounding box: 0,0,10,10 joined
    // with 90,90,100,100 gives 0,0,100,100, including the untouched middle.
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

// Under the registry lock.
void invalidateFamily(WindowRecord* window) {
    addToUpdate(window, {0, 0, window->width, window->height});
    for (WindowRecord* child : window->children) {
        invalidateFamily(child);
    }
}

// Runs on the owner thread. It settles the final position and size first, stores them under the
// lock, then tells the sink only what really changed.
bool applyGeometry(WindowRecord* window, int x, int y, int width, int height, bool move,
                   bool size) {
    // One default coordinate cancels the whole move, so x is never applied without y.
    if (!move || x == WindowOptions::DefaultPosition || y == WindowOptions::DefaultPosition) {
        x = window->x;
        y = window->y;
    }
    if (!size) {
        width = window->width;
        height = window->height;
    }
    // Clamping comes before the comparison, so a request the limits cancel out is no change:
    // asking for 800 on a window already at its maximum of 500 sends no events.
    clampToLimits(window, width, height);
    const bool moved = x != window->x || y != window->y;
    const bool sized = width != window->width || height != window->height;
    if (!moved && !sized) {
        return true;
    }
    {
        // The reads above go without the lock because geometry is written on this thread alone;
        // the writes need it because other threads read these fields under it.
        std::lock_guard<std::mutex> held(registry().lock);
        window->x = x;
        window->y = y;
        window->width = width;
        window->height = height;
        if (sized) {
            // A new pbuffer holds nothing of the old picture: the whole window is painted again.
            addToUpdate(window, {0, 0, width, height});
        }
        // Cuts pending damage to a smaller window. If 0 to 300 was waiting and the width drops to
        // 200, the union above still ends at 300 and this brings it to 200.
        window->update.right = std::min(window->update.right, width);
        window->update.bottom = std::min(window->update.bottom, height);
    }
    if (sized) {
        followClientSize(window);
    }
    WindowEvents* events = window->events;
    NativeWindow* handle = window->handle();
    if (moved) {
        events->moved(x, y);
    }
    // moved() may have destroyed the window, so the record is not touched again and the handle is
    // looked up first. Without a moved() call the lookup is not needed.
    if (sized && (!moved || display().isWindow(handle))) {
        events->resized(width, height);
    }
    return true;
}

// Answers the earlier visibility, not success. The lock is held to the end and is not recursive,
// so setActive must not take it.
bool applyShow(WindowRecord* window, bool visible) {
    std::lock_guard<std::mutex> held(registry().lock);
    const bool wasVisible = window->visible;
    if (visible == wasVisible) {
        return wasVisible;
    }
    window->visible = visible;
    if (visible) {
        // What was hidden is painted again when it shows, children included.
        invalidateFamily(window);
        window->owner->queue->wake();
    }
    if (window->topLevel) {
        setActive(window, visible);
    }
    return wasVisible;
}

// Lists a parent before its children, which is also the order in which destroyed() reaches the
// sinks.
void collect(WindowRecord* window, std::vector<WindowRecord*>& out) {
    out.push_back(window);
    for (WindowRecord* child : window->children) {
        collect(child, out);
    }
}

// Positions are relative to the parent, so they add up along the chain: a child at 10,20 in a
// window at 100,50 starts at 110,70. Callers hold the registry lock.
void screenOrigin(const WindowRecord* window, int& x, int& y) {
    x = 0;
    y = 0;
    for (; window != nullptr; window = window->parent) {
        x += window->x;
        y += window->y;
    }
}

} // namespace

NativeWindow* EglDisplay::createWindow(const WindowOptions& options, WindowEvents* events) {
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
    // A child must share its parent's thread. destroyWindow relies on this when it clears a whole
    // family out of one ThreadState.
    if (state == nullptr || (parent != nullptr && parent->owner != state)) {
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
    }
    window->width = options.width;
    window->height = options.height;
    clampToLimits(window, window->width, window->height);
    if (options.x == WindowOptions::DefaultPosition ||
        options.y == WindowOptions::DefaultPosition) {
        if (window->topLevel) {
            // Cascaded as a window manager would, so two windows never start at one place.
            static std::atomic<int> cascade{0};
            // The step runs from 0 to 7, giving corners from 32 to 200; the ninth such window is
            // back at 32.
            const int step = cascade.fetch_add(1) % 8;
            window->x = 32 + 24 * step;
            window->y = 32 + 24 * step;
        }
    } else {
        window->x = options.x;
        window->y = options.y;
    }
    {
        std::lock_guard<std::mutex> held(shared.lock);
        window->id = shared.nextId++;
        shared.windows.emplace(window->id, window);
    }
    state->windows.push_back(window);
    if (parent != nullptr) {
        parent->children.push_back(window);
    }

    // Taken before the first sink call, since any of the calls below may destroy the window and
    // free the record. Hence the isWindow check before each further use, and the null answer if
    // the window did not survive its own creation.
    NativeWindow* handle = window->handle();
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

bool EglDisplay::destroyWindow(NativeWindow* handle) {
    WindowRecord* window = ownWindow(handle);
    if (window == nullptr || window->destroying) {
        return false;
    }
    ThreadState* state = window->owner;
    std::vector<WindowRecord*> doomed;
    collect(window, doomed);
    // The whole family is marked before the first destroyed() call, so a sink that asks to destroy
    // any of these windows again gets false instead of starting a second teardown. The records
    // stay registered until all sinks have been told.
    for (WindowRecord* each : doomed) {
        each->destroying = true;
    }
    for (WindowRecord* each : doomed) {
        each->events->destroyed();
    }
    Registry& shared = registry();
    {
        std::lock_guard<std::mutex> held(shared.lock);
        for (WindowRecord* each : doomed) {
            if (shared.active == each->id) {
                shared.active = 0;
            }
            shared.windows.erase(each->id);
            // A pointer left in the dirty list would outlive its record.
            auto& dirty = state->dirty;
            dirty.erase(std::remove(dirty.begin(), dirty.end(), each), dirty.end());
        }
        // Whoever waits on callsDone can look again now that these windows are out of the map.
        shared.callsDone.notify_all();
    }
    // Only the root has a parent that lives on; the other child lists go away with their records.
    if (window->parent != nullptr) {
        auto& siblings = window->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    }
    for (WindowRecord* each : doomed) {
        dropSurface(each);
        auto& windows = state->windows;
        windows.erase(std::remove(windows.begin(), windows.end(), each), windows.end());
    }
    // Deleting in a loop of its own keeps all the family's records allocated while dropSurface
    // runs.
    for (WindowRecord* each : doomed) {
        delete each;
    }
    return true;
}

bool EglDisplay::isWindow(NativeWindow* handle) {
    std::lock_guard<std::mutex> held(registry().lock);
    return registry().find(handle) != nullptr;
}

NativeWindow* EglDisplay::getParent(NativeWindow* handle) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    return window != nullptr && window->parent != nullptr ? window->parent->handle() : nullptr;
}

std::uint32_t EglDisplay::getWindowThreadId(NativeWindow* handle) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    return window != nullptr ? window->owner->threadId : 0;
}

std::uintptr_t EglDisplay::getSystemId(NativeWindow* handle) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    return window != nullptr ? window->id : 0;
}

bool EglDisplay::runOnOwner(NativeWindow* handle, void (*task)(void*), void* context) {
    if (task == nullptr) {
        return false;
    }
    // The task returns nothing, so the lambda's 1 is what turns into true.
    return registry().runOnOwner(handle, 0, [task, context](WindowRecord*) -> std::intptr_t {
        task(context);
        return 1;
    }) != 0;
}

bool EglDisplay::invalidate(NativeWindow* handle, const WindowRect* rect) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    if (window == nullptr) {
        return false;
    }
    WindowRect area{0, 0, window->width, window->height};
    if (rect != nullptr) {
        area.left = std::max(area.left, rect->left);
        area.top = std::max(area.top, rect->top);
        area.right = std::min(area.right, rect->right);
        area.bottom = std::min(area.bottom, rect->bottom);
    }
    // An area wholly outside the window leaves the edges crossed: 120 to 150 in a window 100 wide
    // becomes 120 to 100. It counts as success but must not reach addToUpdate, where it would
    // stretch the pending box.
    if (area.isEmpty()) {
        return true;
    }
    addToUpdate(window, area);
    window->owner->queue->wake();
    return true;
}

bool EglDisplay::update(NativeWindow* handle) {
    WindowRecord* window = ownWindow(handle);
    if (window == nullptr) {
        return false;
    }
    WindowRect area;
    bool paint;
    {
        std::lock_guard<std::mutex> held(registry().lock);
        paint = takeUpdate(window, area);
    }
    // Painting happens after the lock is released, so the sink can call invalidate() from
    // exposed() without deadlock. The answer is true even when nothing was pending.
    if (paint) {
        window->events->exposed(area);
    }
    return true;
}

bool EglDisplay::setTitle(NativeWindow* handle, const char* text) {
    std::string title = text != nullptr ? text : "";
    // The lambda borrows the local copy, which works because the call returns the lambda's result
    // and so outlasts it. The lock is taken inside because getTitle reads the title from other
    // threads.
    return registry().runOnOwner(handle, 0, [&title](WindowRecord* window) -> std::intptr_t {
        std::lock_guard<std::mutex> held(registry().lock);
        window->title = title;
        return 1;
    }) != 0;
}

int EglDisplay::getTitle(NativeWindow* handle, char* buffer, int size) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    if (window == nullptr) {
        if (buffer != nullptr && size > 0) {
            buffer[0] = '\0';
        }
        return 0;
    }
    // The copy is cut to fit with its terminator, but the full length in bytes is returned:
    // "Window" into 4 bytes stores "Win" and answers 6. A null buffer just asks for the length.
    if (buffer != nullptr && size > 0) {
        std::size_t copied = std::min(window->title.size(), static_cast<std::size_t>(size - 1));
        std::memcpy(buffer, window->title.data(), copied);
        buffer[copied] = '\0';
    }
    return static_cast<int>(window->title.size());
}

bool EglDisplay::getClientRect(NativeWindow* handle, WindowRect& rect) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    if (window == nullptr) {
        return false;
    }
    rect = {0, 0, window->width, window->height};
    return true;
}

bool EglDisplay::getWindowRect(NativeWindow* handle, WindowRect& rect) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    if (window == nullptr) {
        return false;
    }
    int x;
    int y;
    screenOrigin(window, x, y);
    // The size is the client size, as these windows have no frame around it.
    rect = {x, y, x + window->width, y + window->height};
    return true;
}

bool EglDisplay::clientToScreen(NativeWindow* handle, int& x, int& y) {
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

bool EglDisplay::setGeometry(NativeWindow* handle, int x, int y, int width, int height, bool move,
                             bool size) {
    return registry().runOnOwner(handle, 0, [=](WindowRecord* window) -> std::intptr_t {
        return applyGeometry(window, x, y, width, height, move, size) ? 1 : 0;
    }) != 0;
}

bool EglDisplay::setSizeLimits(NativeWindow* handle, int minimumWidth, int minimumHeight,
                               int maximumWidth, int maximumHeight) {
    return registry().runOnOwner(handle, 0, [=](WindowRecord* window) -> std::intptr_t {
        // Children carry no limits, so the request answers false for them.
        if (!window->topLevel) {
            return 0;
        }
        window->minimumWidth = clampExtent(minimumWidth);
        window->minimumHeight = clampExtent(minimumHeight);
        window->maximumWidth = std::max(window->minimumWidth, clampExtent(maximumWidth));
        window->maximumHeight = std::max(window->minimumHeight, clampExtent(maximumHeight));
        // Resizing to the current size pushes it through the new limits: a window 200 wide given a
        // minimum of 300 grows to 300 and its sink hears resized().
        return applyGeometry(window, 0, 0, window->width, window->height, false, true) ? 1 : 0;
    }) != 0;
}

bool EglDisplay::show(NativeWindow* handle, bool visible) {
    WindowRecord* window = ownWindow(handle);
    // False means either that the window was hidden before or that the handle was refused.
    return window != nullptr && applyShow(window, visible);
}

bool EglDisplay::isVisible(NativeWindow* handle) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    return window != nullptr && isShowing(window);
}

} // namespace quorin::platform::egl
