/*
 * Keeps a record for each window beside its X window and carries both through creation, geometry
 * changes, painting, remaking and destruction. Handles are looked up in a shared registry under
 * one lock, so another thread can query a window, while changes to the X window happen on the
 * owner's thread: ownWindow turns other threads away, and runOnOwner passes work over. Damage
 * collects as one rectangle per window in addToUpdate until takeUpdate hands it out for painting.
 * The event sink is called with the registry lock free, because it may call back in or destroy the
 * window, so code after a callback must check the handle again.
 */
#include "quorin/platform/x11/X11Display.h"

#include "quorin/platform/ErrorSink.h"
#include "quorin/platform/Kernel.h"
#include "quorin/platform/ThreadQueue.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace quorin::platform::x11 {

namespace {

// The largest signed 16-bit value, the type X uses for coordinates, so a point at the far edge of
// a window can still be expressed.
constexpr int maxExtent = 32767;
constexpr long pointerEvents =
    ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask;
// Children leave the keys to their top-level window: X passes a key event up from the window
// under the pointer to the focus window when nothing below selects it.
constexpr long childEvents = ExposureMask | StructureNotifyMask | pointerEvents;
constexpr long topLevelEvents = childEvents | KeyPressMask | KeyReleaseMask | FocusChangeMask;

// The lower bound is 1 because X refuses a window of zero width or height with BadValue. So 0
// becomes 1 and 40000 becomes 32767.
int clampExtent(int value) {
    return std::clamp(value, 1, maxExtent);
}

void setTitleProperties(Connection& connection, WindowRecord* window, const std::string& text) {
    ::Display* display = connection.display;
    // XStoreName writes WM_NAME as a STRING, which is Latin-1 by convention. A top-level window
    // therefore gets the same bytes again as UTF-8, with an explicit length.
    XStoreName(display, window->xid, text.c_str());
    if (window->topLevel) {
        XChangeProperty(display, window->xid, connection.netWmName, connection.utf8String, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
    }
}

// The size limits of a top-level window, smallest first, each within what X takes.
void clampToLimits(const WindowRecord* window, int& width, int& height) {
    // std::clamp needs its lower bound to be no greater than its upper one, and std::max sees to
    // that when the limits contradict each other: with minimum 200 and maximum 0 the width becomes
    // 200.
    if (window->topLevel) {
        const int minimumWidth = clampExtent(window->minimumWidth);
        const int minimumHeight = clampExtent(window->minimumHeight);
        width = std::clamp(width, minimumWidth, std::max(minimumWidth, window->maximumWidth));
        height = std::clamp(height, minimumHeight, std::max(minimumHeight, window->maximumHeight));
    }
    // Still needed after the limits, since a maximum may itself be too large: width 50000 under a
    // maximum of 60000 passes the step above and becomes 32767 here.
    width = clampExtent(width);
    height = clampExtent(height);
}

// WM_NORMAL_HINTS: where the window is and the sizes the user may drag it to.
void setSizeHints(Connection& connection, WindowRecord* window) {
    // Out of memory leaves the earlier hints, if there are some, in place. Xlib allocates the
    // structure, so it goes back through XFree.
    XSizeHints* hints = XAllocSizeHints();
    if (hints == nullptr) {
        return;
    }
    // The window manager reads only the fields whose flags are set. PPosition and PSize mark the
    // values as the program's choice, not the user's, so the window manager may still place the
    // window itself.
    hints->flags = PPosition | PSize | PMinSize | PMaxSize;
    hints->x = window->x;
    hints->y = window->y;
    hints->width = window->width;
    hints->height = window->height;
    hints->min_width = clampExtent(window->minimumWidth);
    hints->min_height = clampExtent(window->minimumHeight);
    // Settles contradictory limits in favour of the minimum, as clampToLimits does, so that the
    // window manager and applyGeometry enforce the same range.
    hints->max_width = std::max(hints->min_width, clampExtent(window->maximumWidth));
    hints->max_height = std::max(hints->min_height, clampExtent(window->maximumHeight));
    XSetWMNormalHints(connection.display, window->xid, hints);
    XFree(hints);
}

// WM_CLASS: the class a window was made with, for tools that look for it.
void setClassHint(Connection& connection, WindowRecord* window) {
    XClassHint classHint;
    // The fields of XClassHint are not const, but XSetClassHint only reads the strings, so the
    // record's own text can be lent to it for the call.
    classHint.res_name = const_cast<char*>(window->className.c_str());
    classHint.res_class = const_cast<char*>(window->className.c_str());
    XSetClassHint(connection.display, window->xid, &classHint);
}

// What a top-level window tells the window manager: its name, class, protocols, hints and the
// buttons of its frame (a caption with its menu, a sizing border and a maximise box, no
// minimise box).
void setTopLevelProperties(Connection& connection, WindowRecord* window) {
    ::Display* display = connection.display;
    // Listing the delete protocol makes the window manager send a message when the user closes the
    // window. Without it, the usual answer to the close button is to cut the client's connection.
    Atom protocols[] = {connection.wmDeleteWindow, connection.netWmPing};
    XSetWMProtocols(display, window->xid, protocols, 2);
    setClassHint(connection, window);
    XWMHints wmHints{};
    wmHints.flags = InputHint | StateHint;
    // Asks the window manager to give this window the keyboard focus, as the program does not
    // claim to take it by itself.
    wmHints.input = True;
    wmHints.initial_state = NormalState;
    XSetWMHints(display, window->xid, &wmHints);
    // Motif hints: functions resize 2, move 4, maximize 16, close 32; decorations border 2,
    // resize handles 4, title 8, menu 16, maximize 64.
    long functions = 2 | 4 | 16 | 32;
    long decorations = 2 | 4 | 8 | 16 | 64;
    // The first element says which of the next two fields count: 1 for functions, 2 for
    // decorations. The array is of long because Xlib takes format 32 data as longs, even where a
    // long has 64 bits; an array of 32-bit integers would be misread there.
    long motif[5] = {1 | 2, functions, decorations, 0, 0};
    XChangeProperty(display, window->xid, connection.motifHints, connection.motifHints, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(motif), 5);
    setTitleProperties(connection, window, window->title);
    setSizeHints(connection, window);
}

::Window makeXWindow(Connection& connection, WindowRecord* window, Visual* visual, int depth,
                     ::Colormap& colormap) {
    ::Display* display = connection.display;
    // Shared by createWindow and recreateWindow. The window comes out unmapped, and only the
    // colormap parameter and the returned id report what was made; the record is left for the
    // caller to update.
    XSetWindowAttributes attributes{};
    unsigned long mask = CWBackPixmap | CWBorderPixel | CWEventMask | CWBitGravity;
    // With no background the server does not clear uncovered areas before they are painted, which
    // would flicker. The border pixel must be given although the border is 0 wide: the default
    // copies the parent's border, a BadMatch error when the depths differ. The gravity keeps the
    // old contents at the top left on a resize instead of discarding them.
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    attributes.bit_gravity = NorthWestGravity;
    attributes.event_mask = window->topLevel ? topLevelEvents : childEvents;
    colormap = 0;
    // The server refuses a window whose colormap belongs to another visual, so a visual other than
    // the default gets a colormap of its own. The caller owns it and must free it after the
    // window; 0 means there is none to free.
    if (visual != DefaultVisual(display, connection.screen)) {
        colormap = XCreateColormap(display, connection.root, visual, AllocNone);
        attributes.colormap = colormap;
        mask |= CWColormap;
    }
    ::Window parent = window->parent != nullptr ? window->parent->xid : connection.root;
    return XCreateWindow(
        display, parent, window->x, window->y, static_cast<unsigned>(window->width),
        static_cast<unsigned>(window->height), 0, depth, InputOutput, visual, mask, &attributes);
}

// What the desktop reads from a window: a top-level window's protocols, hints, owner and input
// context, and a child's name (its title) and class, all again for a window made again.
void setProperties(Connection& connection, WindowRecord* window) {
    // A new X window starts without a cursor of its own, so what the record noted about the
    // previous one no longer holds.
    window->cursorDefined = false;
    if (window->cursorSet) {
        wantCursor(window);
    }
    if (!window->topLevel) {
        XStoreName(connection.display, window->xid, window->title.c_str());
        setClassHint(connection, window);
        return;
    }
    setTopLevelProperties(connection, window);
    setDesktopProperties(connection, window);
    // An input context is tied to one X window, so the one made for the previous window must go
    // before another is tried. Clearing the flag permits that new try; an inactive window does not
    // ask for it here.
    detachInputContext(window);
    window->inputContextTried = false;
    if (window->active) {
        wantInputContext(window);
    }
}

// A window shows only if it and all its ancestors are marked visible: a visible child of a hidden
// parent does not. The caller holds the registry lock, as takeUpdate and isVisible do.
bool isShowing(const WindowRecord* window) {
    for (; window != nullptr; window = window->parent) {
        if (!window->visible) {
            return false;
        }
    }
    return true;
}

// The lock is for readers on other threads, such as isVisible. It must not already be held by the
// caller, since the mutex is not recursive.
void setVisible(WindowRecord* window, bool visible) {
    std::lock_guard<std::mutex> held(registry().lock);
    window->visible = visible;
}

void invalidateWhole(WindowRecord* window) {
    // Under the registry lock.
    addToUpdate(window, {0, 0, window->width, window->height});
}

// Owner: the new geometry, in the window system and in the record, then moved() and resized()
// for what changed.
bool applyGeometry(WindowRecord* window, int x, int y, int width, int height, bool move,
                   bool size) {
    if (!isLive(window)) {
        return false;
    }
    Connection& connection = *window->owner->connection;
    // DefaultPosition on either axis keeps both old coordinates, so a half-given position never
    // moves the window.
    if (!move || x == WindowOptions::DefaultPosition || y == WindowOptions::DefaultPosition) {
        x = window->x;
        y = window->y;
    }
    if (!size) {
        width = window->width;
        height = window->height;
    }
    // The limits apply even when only a move was asked for. A 100 by 100 window whose minimum has
    // become 200 by 150 is therefore resized here, which is what setSizeLimits relies on.
    clampToLimits(window, width, height);
    bool moved = x != window->x || y != window->y;
    bool sized = width != window->width || height != window->height;
    // Already having the wanted geometry counts as success, but sends no request and calls nothing
    // on the sink.
    if (!moved && !sized) {
        return true;
    }
    // Must stand directly before the request: NextRequest gives the serial the next call will get,
    // and a request slipped in between would take it. Events carry the serial of the last request
    // the server had handled, so they can be compared with this one.
    window->configureSerial = NextRequest(connection.display);
    XMoveResizeWindow(connection.display, window->xid, x, y, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
    {
        // The record takes the requested geometry at once, without waiting for the server's reply,
        // so getClientRect on another thread sees the width and height change together.
        std::lock_guard<std::mutex> held(registry().lock);
        window->x = x;
        window->y = y;
        window->width = width;
        window->height = height;
        // A top-level window is painted anew in full at another size; a child's uncovered
        // part comes as an exposure.
        if (sized && window->topLevel) {
            invalidateWhole(window);
        }
        // Damage outside the new size is cut off. The rectangle can end up empty, as when left is
        // 50 and the width shrinks to 40; takeUpdate checks for this before painting.
        window->update.right = std::min(window->update.right, width);
        window->update.bottom = std::min(window->update.bottom, height);
    }
    if (window->topLevel) {
        // The hints include position and size, so they are sent again after each change.
        setSizeHints(connection, window);
    }
    XFlush(connection.display);
    // Copied out before the first callback, because moved() may destroy the window and with it the
    // record these are read from.
    WindowEvents* events = window->events;
    NativeWindow* handle = window->handle();
    if (moved) {
        events->moved(x, y);
    }
    // The sink may have destroyed the window in moved().
    if (sized && (!moved || display().isWindow(handle))) {
        events->resized(width, height);
    }
    return true;
}

// Returns whether the window was visible before the call, not whether the call succeeded. A window
// that is not live keeps its flag and sends nothing.
bool applyShow(WindowRecord* window, bool visible) {
    Connection& connection = *window->owner->connection;
    bool wasVisible = window->visible;
    if (!isLive(window) || visible == wasVisible) {
        return wasVisible;
    }
    if (!visible) {
        // Pending damage is left alone: takeUpdate refuses a hidden window, so it waits until the
        // window shows again.
        setVisible(window, false);
        XUnmapWindow(connection.display, window->xid);
        XFlush(connection.display);
        return wasVisible;
    }
    setVisible(window, true);
    if (window->topLevel) {
        // Only noted, not carried out: X refuses to focus a window that is not yet viewable, and
        // mapping may have to pass through the window manager first.
        window->activatePending = true;
    }
    XMapWindow(connection.display, window->xid);
    {
        std::lock_guard<std::mutex> held(registry().lock);
        invalidateWhole(window);
    }
    XFlush(connection.display);
    return wasVisible;
}

// Puts each parent before its children, the order in which destroyWindow calls destroyed().
void collect(WindowRecord* window, std::vector<WindowRecord*>& out) {
    out.push_back(window);
    for (WindowRecord* child : window->children) {
        collect(child, out);
    }
}

} // namespace

// Returns null for a handle that is unknown or belongs to another thread. The record stays valid
// after the lock is released because destroyWindow, which deletes records, also comes through here
// and so runs on this same thread.
WindowRecord* ownWindow(NativeWindow* handle) {
    ThreadState* state = currentState(false);
    if (state == nullptr) {
        return nullptr;
    }
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    return window != nullptr && window->owner == state ? window : nullptr;
}

// The caller holds the registry lock. The update is a single bounding box, so {0, 0, 10, 10} and
// {90, 90, 100, 100} become {0, 0, 100, 100}. The dirty flag and the owner's list change together,
// which keeps a window in that list at most once.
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

// Call under the registry lock. A hidden window stays dirty and listed, so its damage survives
// until it shows. The update is cleared before the caller paints, so an invalidation made while
// painting starts a new one.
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

// Marks the X side of a window and its descendants as dead but leaves the records registered:
// their handles remain valid until destroyWindow is called for them.
void ThreadState::windowGone(WindowRecord* window, bool close) {
    if (window->gone) {
        return;
    }
    // The server destroys a window's children with it.
    std::vector<WindowRecord*> family;
    collect(window, family);
    {
        std::lock_guard<std::mutex> held(registry().lock);
        for (WindowRecord* each : family) {
            each->gone = true;
            // Gone windows are not painted, so they must leave the list of windows awaiting it.
            if (each->dirty) {
                each->dirty = false;
                dirty.erase(std::remove(dirty.begin(), dirty.end(), each), dirty.end());
            }
        }
    }
    for (WindowRecord* each : family) {
        deadXids.push_back(each->xid);
    }
    WindowRecord* top = window;
    while (top->parent != nullptr) {
        top = top->parent;
    }
    // The flag sits on the top-level record, so a window with several children gives one message,
    // whichever of them is reported first.
    if (!top->goneReported) {
        top->goneReported = true;
        // The server reports the children first: the line names the top-level window, which
        // the program knows.
        ErrorSink::report(x11Prefix, "window 0x%lx was destroyed by another client", top->xid);
    }
    // Tells the program through its event queue, so that it can close the window in the ordinary
    // way; a child does not raise this.
    if (close && window->topLevel) {
        EventRecord record;
        record.kind = EventRecord::Kind::CloseRequested;
        post(window, record);
    }
}

// The calling thread becomes the owner. Null comes back for a missing sink, an unusable parent or
// a lost connection, and also when the sink destroys the window during one of the callbacks below.
NativeWindow* X11Display::createWindow(const WindowOptions& options, WindowEvents* events) {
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
    // A parent of another thread is reached through its own connection; the child's events
    // would come to this one. Nothing is made on a dead connection or in a window that is gone.
    if ((parent != nullptr && (parent->owner != state || parent->gone)) ||
        state->connection->lost.load(std::memory_order_acquire)) {
        return nullptr;
    }
    Connection& connection = *state->connection;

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
    // Done before the X window is made, since a zero size in the options would make the server
    // refuse it.
    clampToLimits(window, window->width, window->height);
    if (options.x == WindowOptions::DefaultPosition ||
        options.y == WindowOptions::DefaultPosition) {
        if (window->topLevel) {
            // Cascade new top-level windows, as a desktop does without a window manager.
            static std::atomic<int> cascade{0};
            // Steps run from 0 to 7, giving offsets 32, 56 and so on up to 200, then 32 again. The
            // counter is atomic because windows may be created on several threads at once.
            int step = cascade.fetch_add(1) % 8;
            window->x = 32 + 24 * step;
            window->y = 32 + 24 * step;
        }
    } else {
        window->x = options.x;
        window->y = options.y;
    }
    window->visual = DefaultVisual(connection.display, connection.screen);
    window->depth = DefaultDepth(connection.display, connection.screen);
    {
        std::lock_guard<std::mutex> held(shared.lock);
        // The record is findable before its X window exists, so the xid is stored later under the
        // same lock, which getSystemId takes to read it.
        window->id = shared.nextId++;
        shared.windows.emplace(window->id, window);
    }
    // One use of the thread's state for each window, given back by releaseUser in destroyWindow.
    ++state->users;
    state->windows.push_back(window);
    if (parent != nullptr) {
        parent->children.push_back(window);
    }

    ::Window xid = makeXWindow(connection, window, window->visual, window->depth, window->colormap);
    {
        std::lock_guard<std::mutex> held(shared.lock);
        window->xid = xid;
    }
    // Events name only the X id, so this entry is needed before the thread starts handling those
    // for the new window.
    state->byXid.emplace(xid, window);
    setProperties(connection, window);
    // Synced, not only flushed: the window's id may go to another connection as soon as the
    // handle is out (getSystemId, from the sink's created() on), and the server must know the
    // window by then.
    XSync(connection.display, False);

    NativeWindow* handle = window->handle();
    // Each callback may destroy the window, which deletes the record. The handle is looked up
    // again before each further step, and the record is read only after that succeeds.
    events->created(handle);
    if (isWindow(handle)) {
        events->moved(window->x, window->y);
    }
    if (isWindow(handle)) {
        events->resized(window->width, window->height);
    }
    if (options.visible && isWindow(handle)) {
        applyShow(window, true);
        XSync(connection.display, False);
    }
    return isWindow(handle) ? handle : nullptr;
}

// Works in a fixed order: tell the sinks, remove the records from the registry, release the X
// resources, then delete the records. It returns false for a window of another thread and for one
// already being destroyed.
bool X11Display::destroyWindow(NativeWindow* handle) {
    WindowRecord* window = ownWindow(handle);
    if (window == nullptr || window->destroying) {
        return false;
    }
    ThreadState* state = window->owner;
    std::vector<WindowRecord*> doomed;
    collect(window, doomed);
    // The whole family is marked before the first callback, so a destroyWindow on one of them from
    // inside destroyed() returns false and cannot delete a record this list still points to.
    for (WindowRecord* each : doomed) {
        each->destroying = true;
    }
    // The window first, then its children, as they are about to go.
    for (WindowRecord* each : doomed) {
        each->events->destroyed();
    }
    for (WindowRecord* each : doomed) {
        state->forget(each);
    }
    Registry& shared = registry();
    {
        // After this no lookup can return the records, which must hold before they are deleted.
        // The dirty list is changed under the same lock because invalidate adds to it from other
        // threads. The notification makes threads waiting on callsDone look again.
        std::lock_guard<std::mutex> held(shared.lock);
        for (WindowRecord* each : doomed) {
            shared.windows.erase(each->id);
            auto& dirty = state->dirty;
            dirty.erase(std::remove(dirty.begin(), dirty.end(), each), dirty.end());
        }
        shared.callsDone.notify_all();
    }
    // Only the window itself is unlinked from its parent; its descendants go together with it.
    if (window->parent != nullptr) {
        auto& siblings = window->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    }
    ::Display* display = state->connection->display;
    // On a lost connection the X calls are skipped, but the bookkeeping still runs to its end.
    const bool connected = !state->connection->lost.load(std::memory_order_acquire);
    if (connected) {
        for (WindowRecord* each : doomed) {
            detachInputContext(each);
        }
    }
    // One request is enough, as the server destroys the subwindows too. Nothing is sent if the X
    // window is already dead.
    if (isLive(window)) {
        XDestroyWindow(display, window->xid);
    }
    for (WindowRecord* each : doomed) {
        state->byXid.erase(each->xid);
        // Ids replaced by recreateWindow may still lead to this record, and would point to freed
        // memory if they stayed.
        for (::Window earlier : each->retired) {
            state->byXid.erase(earlier);
        }
        auto& windows = state->windows;
        windows.erase(std::remove(windows.begin(), windows.end(), each), windows.end());
        if (connected && each->colormap != 0) {
            XFreeColormap(display, each->colormap);
        }
    }
    if (connected) {
        XFlush(display);
    }
    for (WindowRecord* each : doomed) {
        delete each;
    }
    // Last, and once per deleted record, to balance the count createWindow raised; the state is
    // not used after this loop.
    for (std::size_t i = 0; i < doomed.size(); ++i) {
        releaseUser(state);
    }
    return true;
}

// X fixes visual and depth when a window is made, so changing them takes a new X window. The
// record and its handle stay the same, and on failure the old window remains in use.
bool recreateWindow(WindowRecord* window, Visual* visual, int depth) {
    if (!isLive(window)) {
        return false;
    }
    ThreadState* state = window->owner;
    Connection& connection = *state->connection;
    ::Display* display = connection.display;
    ::Colormap colormap = 0;
    // XCreateWindow returns an id chosen on the client side without waiting for the server, so a
    // nonzero id does not prove success. The trap covers both the colormap and the window
    // requests.
    ErrorTrap trap(display);
    ::Window replacement = makeXWindow(connection, window, visual, depth, colormap);
    if (trap.check() != 0 || replacement == 0) {
        if (colormap != 0) {
            XFreeColormap(display, colormap);
        }
        return false;
    }
    // Must come before the old window is destroyed, or the server would destroy the children with
    // it. They keep their own ids and positions.
    for (WindowRecord* child : window->children) {
        XReparentWindow(display, child->xid, replacement, child->x, child->y);
    }
    ::Window old = window->xid;
    ::Colormap oldColormap = window->colormap;
    // Input the server has sent to the old window already still counts: it keeps answering
    // for the record until the server reports it gone.
    window->retired.push_back(old);
    {
        std::lock_guard<std::mutex> held(registry().lock);
        window->xid = replacement;
    }
    window->visual = visual;
    window->depth = depth;
    window->colormap = colormap;
    state->byXid.emplace(replacement, window);
    setProperties(connection, window);
    if (window->visible) {
        // The replacement does not inherit the focus, so a top-level window that was active asks
        // for it again.
        window->activatePending = window->topLevel && window->active;
        XMapWindow(display, replacement);
    }
    // By now the children have moved and any visible replacement has been mapped, so nothing the
    // record still uses is lost. The old colormap follows its window.
    XDestroyWindow(display, old);
    if (oldColormap != 0) {
        XFreeColormap(display, oldColormap);
    }
    {
        // The new X window has none of the old contents, so all of it needs painting.
        std::lock_guard<std::mutex> held(registry().lock);
        invalidateWhole(window);
    }
    XFlush(display);
    return true;
}

// Searches by handle, so it can be asked about a window already destroyed, as createWindow and
// applyGeometry do after callbacks. It stays true for a window whose X side is gone but whose
// record still exists.
bool X11Display::isWindow(NativeWindow* handle) {
    std::lock_guard<std::mutex> held(registry().lock);
    return registry().find(handle) != nullptr;
}

NativeWindow* X11Display::getParent(NativeWindow* handle) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    return window != nullptr && window->parent != nullptr ? window->parent->handle() : nullptr;
}

std::uint32_t X11Display::getWindowThreadId(NativeWindow* handle) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    return window != nullptr ? window->owner->threadId : 0;
}

// The id changes when recreateWindow replaces the X window, so a caller that keeps it can hold an
// outdated one.
std::uintptr_t X11Display::getSystemId(NativeWindow* handle) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    return window != nullptr ? static_cast<std::uintptr_t>(window->xid) : 0;
}

bool X11Display::runOnOwner(NativeWindow* handle, void (*task)(void*), void* context) {
    if (task == nullptr) {
        return false;
    }
    return registry().runOnOwner(handle, 0, [task, context](WindowRecord*) -> std::intptr_t {
        task(context);
        return 1;
    }) != 0;
}

// Can be called from any thread. The rectangle is cut to the client area: in a 100 by 80 window,
// {-10, 20, 50, 200} becomes {0, 20, 50, 80}. True means the handle is known, even if nothing was
// left to paint.
bool X11Display::invalidate(NativeWindow* handle, const WindowRect* rect) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    if (window == nullptr) {
        return false;
    }
    if (window->gone) {
        return true; // never painted again
    }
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
    // The owner may be asleep waiting for events. Holding the lock keeps the record registered,
    // and so its owner reachable, until the wake is done.
    window->owner->queue->wake();
    return true;
}

// Paints pending damage at once on the owner's thread instead of waiting for its event loop. It
// returns true even when there was nothing to paint.
bool X11Display::update(NativeWindow* handle) {
    WindowRecord* window = ownWindow(handle);
    if (window == nullptr) {
        return false;
    }
    WindowRect area;
    bool paint;
    {
        // The lock is released before exposed() runs, because painting code may call invalidate or
        // getClientRect, which take the same mutex and would deadlock.
        std::lock_guard<std::mutex> held(registry().lock);
        paint = takeUpdate(window, area);
    }
    if (paint) {
        window->events->exposed(area);
    }
    return true;
}

bool X11Display::setTitle(NativeWindow* handle, const char* text) {
    std::string title = text != nullptr ? text : "";
    // The title is captured by reference, so it has to outlive the task's run on the owner's
    // thread.
    return registry().runOnOwner(handle, 0, [&title](WindowRecord* window) -> std::intptr_t {
        {
            // Written under the lock because getTitle reads it from other threads. The text is
            // kept even when there is no live X window to receive it.
            std::lock_guard<std::mutex> held(registry().lock);
            window->title = title;
        }
        if (isLive(window)) {
            setTitleProperties(*window->owner->connection, window, window->title);
            XFlush(window->owner->connection->display);
        }
        return 1;
    }) != 0;
}

// Returns the full length in bytes even if the copy was cut short, so a caller can detect that:
// "abcdef" into a buffer of 4 gives "abc" and returns 6. A null buffer just asks for the length.
int X11Display::getTitle(NativeWindow* handle, char* buffer, int size) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    if (window == nullptr) {
        if (buffer != nullptr && size > 0) {
            buffer[0] = '\0';
        }
        return 0;
    }
    if (buffer != nullptr && size > 0) {
        std::size_t copied = std::min(window->title.size(), static_cast<std::size_t>(size - 1));
        std::memcpy(buffer, window->title.data(), copied);
        buffer[copied] = '\0';
    }
    return static_cast<int>(window->title.size());
}

bool X11Display::getClientRect(NativeWindow* handle, WindowRect& rect) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    if (window == nullptr) {
        return false;
    }
    rect = {0, 0, window->width, window->height};
    return true;
}

namespace {

// Under the registry lock: the screen position of a window's client area.
void screenOrigin(const WindowRecord* window, int& x, int& y) {
    // Adds up the positions to the root: a child at (10, 20) in a window at (100, 50) starts at
    // (110, 70). Borders add nothing, as windows are made with a border width of 0.
    x = 0;
    y = 0;
    for (; window != nullptr; window = window->parent) {
        x += window->x;
        y += window->y;
    }
}

} // namespace

// Answered from the record with no round trip to the server, so it gives the last geometry stored
// there.
bool X11Display::getWindowRect(NativeWindow* handle, WindowRect& rect) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    if (window == nullptr) {
        return false;
    }
    int x;
    int y;
    screenOrigin(window, x, y);
    rect = {x, y, x + window->width, y + window->height};
    return true;
}

// Shifts the caller's point in place and leaves it untouched when the handle is unknown.
bool X11Display::clientToScreen(NativeWindow* handle, int& x, int& y) {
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

bool X11Display::setGeometry(NativeWindow* handle, int x, int y, int width, int height, bool move,
                             bool size) {
    return registry().runOnOwner(handle, 0, [=](WindowRecord* window) -> std::intptr_t {
        return applyGeometry(window, x, y, width, height, move, size) ? 1 : 0;
    }) != 0;
}

bool X11Display::setSizeLimits(NativeWindow* handle, int minimumWidth, int minimumHeight,
                               int maximumWidth, int maximumHeight) {
    return registry().runOnOwner(handle, 0, [=](WindowRecord* window) -> std::intptr_t {
        if (!window->topLevel || !isLive(window)) {
            return 0;
        }
        // The frame is the window manager's, outside the X window: the outer sizes the
        // framework gives are the X window's.
        window->minimumWidth = clampExtent(minimumWidth);
        window->minimumHeight = clampExtent(minimumHeight);
        // Stored already ordered, so the maximum is never below the minimum: limits of 300 and 100
        // become 300 and 300.
        window->maximumWidth = std::max(window->minimumWidth, clampExtent(maximumWidth));
        window->maximumHeight = std::max(window->minimumHeight, clampExtent(maximumHeight));
        setSizeHints(*window->owner->connection, window);
        XFlush(window->owner->connection->display);
        // Passes the current size through the new limits, which resizes the window if it no longer
        // fits. The zeros are not used as a position, since move is false.
        return applyGeometry(window, 0, 0, window->width, window->height, false, true) ? 1 : 0;
    }) != 0;
}

// Like applyShow, returns the earlier visibility, so false can mean that the window was hidden, is
// unknown or belongs to another thread.
bool X11Display::show(NativeWindow* handle, bool visible) {
    WindowRecord* window = ownWindow(handle);
    return window != nullptr && applyShow(window, visible);
}

// Unlike the result of show, this takes the ancestors into account: a child shown inside a hidden
// parent gives false.
bool X11Display::isVisible(NativeWindow* handle) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    return window != nullptr && isShowing(window);
}

} // namespace quorin::platform::x11
