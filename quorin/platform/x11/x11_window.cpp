/*
 * Creates, moves, shows, paints and destroys windows on an X server behind a message interface in
 * the manner of Win32. Each window has a record in a shared registry, found by handle, and is
 * owned by the thread that made it; that thread's state holds the connection, the map from X ids
 * to records and the list of windows to repaint. The registry lock guards what other threads may
 * read, and it is let go before a window procedure is called, because procedures call back into
 * these methods. Changes to a window run on its owner, reached directly or through runOnOwner.
 * Geometry and update areas are kept in the record, so queries are answered from there without
 * asking the server.
 */
#include "quorin/platform/x11/X11Display.h"

#include "quorin/platform/CreateInfo.h"
#include "quorin/platform/ErrorSink.h"
#include "quorin/platform/Kernel.h"
#include "quorin/platform/ThreadQueue.h"
#include "quorin/platform/WindowMessage.h"
#include "quorin/platform/WindowStyle.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstring>

namespace quorin::platform::x11 {

namespace {

// The largest signed 16-bit value. The X protocol carries window positions as signed 16-bit
// numbers and sizes as unsigned ones, so a size within this limit fits both.
constexpr int maxExtent = 32767;
constexpr long pointerEvents =
    ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask;
// Children leave the keys to their top-level window: X passes a key event up from the window
// under the pointer to the focus window when nothing below selects it.
constexpr long childEvents = ExposureMask | StructureNotifyMask | pointerEvents;
constexpr long topLevelEvents = childEvents | KeyPressMask | KeyReleaseMask | FocusChangeMask;

// The lower bound is 1 because the X server answers a zero width or height with a BadValue error.
// A request of 0 becomes 1, and 40000 becomes 32767.
int clampExtent(int value) {
    return std::clamp(value, 1, maxExtent);
}

// Runs the window's procedure on the calling thread and returns its answer, or 0 if it has none.
// Call it without the registry lock: it takes that lock itself, and std::mutex may not be locked
// twice by one thread.
std::intptr_t callWith(WindowRecord* window, std::uint32_t code, std::uintptr_t wParam,
                       std::intptr_t lParam) {
    WindowProcedure procedure;
    {
        // The pointer is copied under the lock because setProcedure may swap it from another
        // thread. The call comes after the block, so the procedure is free to use methods that
        // take the lock.
        std::lock_guard<std::mutex> held(registry().lock);
        procedure = window->procedure;
    }
    return procedure != nullptr ? procedure(window->handle(), code, wParam, lParam) : 0;
}

void setTitleProperties(Connection& connection, WindowRecord* window, const std::string& text) {
    ::Display* display = connection.display;
    // The name is written twice: here as the older WM_NAME, for window managers that read nothing
    // else, and below as UTF-8 bytes. The second takes its length from the string, so no
    // terminator is stored.
    XStoreName(display, window->xid, text.c_str());
    XChangeProperty(display, window->xid, connection.netWmName, connection.utf8String, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                    static_cast<int>(text.size()));
}

// Tells the window manager the position, size and limits held in the record. It must run again
// after each change of size, since a window without a sizing border has its current size as both
// minimum and maximum; stale hints would hold it at the old size.
void setSizeHints(Connection& connection, WindowRecord* window) {
    XSizeHints* hints = XAllocSizeHints();
    // Xlib returns null when memory runs out. The window then goes on without new hints, which is
    // no reason to fail the caller.
    if (hints == nullptr) {
        return;
    }
    hints->flags = PPosition | PSize | PMinSize | PMaxSize;
    hints->x = window->x;
    hints->y = window->y;
    hints->width = window->width;
    hints->height = window->height;
    if ((window->style & style::SizingBorder) != 0) {
        // The procedure may have given limits outside what X accepts, so each is brought into
        // range on its own.
        hints->min_width = clampExtent(window->tracking.minTrackWidth);
        hints->min_height = clampExtent(window->tracking.minTrackHeight);
        hints->max_width = clampExtent(window->tracking.maxTrackWidth);
        hints->max_height = clampExtent(window->tracking.maxTrackHeight);
    } else {
        // Equal limits make the window fixed: at 640 by 480 both pairs read 640 and 480, and the
        // window manager has no room to resize it.
        hints->min_width = hints->max_width = window->width;
        hints->min_height = hints->max_height = window->height;
    }
    XSetWMNormalHints(connection.display, window->xid, hints);
    XFree(hints);
}

// What a top-level window tells the window manager: its name, class, protocols, hints and the
// buttons of its frame.
void setTopLevelProperties(Connection& connection, WindowRecord* window) {
    ::Display* display = connection.display;
    // With the delete protocol announced, the window manager asks for a close by message. Without
    // it, closing the frame would usually end the whole connection, and every window on it.
    Atom protocols[] = {connection.wmDeleteWindow, connection.netWmPing};
    XSetWMProtocols(display, window->xid, protocols, 2);
    XClassHint classHint;
    // The casts only satisfy Xlib's non-const fields; XSetClassHint reads the strings and does not
    // change them.
    classHint.res_name = const_cast<char*>("quorin");
    classHint.res_class = const_cast<char*>("Quorin");
    XSetClassHint(display, window->xid, &classHint);
    XWMHints wmHints{};
    wmHints.flags = InputHint | StateHint;
    // States that the window relies on the window manager to give it the keyboard focus.
    wmHints.input = True;
    wmHints.initial_state = NormalState;
    XSetWMHints(display, window->xid, &wmHints);
    // Motif hints: functions resize 2, move 4, minimize 8, maximize 16, close 32; decorations
    // border 2, resize handles 4, title 8, menu 16, minimize 32, maximize 64.
    long functions = 4 | 32;
    // Every top-level window starts with a border and may be moved and closed; the style bits
    // below add the rest.
    long decorations = 2;
    if ((window->style & style::SizingBorder) != 0) {
        functions |= 2;
        decorations |= 4;
    }
    // Compared with the whole value, not with zero, so all bits of Caption must be set. The other
    // tests accept any bit of theirs.
    if ((window->style & style::Caption) == style::Caption) {
        decorations |= 8;
    }
    if ((window->style & style::SystemMenu) != 0) {
        decorations |= 16;
    }
    if ((window->style & style::MinimizeBox) != 0) {
        functions |= 8;
        decorations |= 32;
    }
    if ((window->style & style::MaximizeBox) != 0) {
        functions |= 16;
        decorations |= 64;
    }
    // The first field, 1 | 2, marks functions and decorations as the fields that count. A window
    // with all five styles gets functions 36 + 2 + 16 + 8 = 62 and decorations 2 + 4 + 8 + 16 + 32
    // + 64 = 126. The array is of long because Xlib takes 32-bit property data as longs, even
    // where a long has 64 bits.
    long motif[5] = {1 | 2, functions, decorations, 0, 0};
    XChangeProperty(display, window->xid, connection.motifHints, connection.motifHints, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(motif), 5);
    setTitleProperties(connection, window, window->title);
    setSizeHints(connection, window);
}

::Window makeXWindow(Connection& connection, WindowRecord* window, Visual* visual, int depth,
                     ::Colormap& colormap) {
    ::Display* display = connection.display;
    XSetWindowAttributes attributes{};
    unsigned long mask = CWBackPixmap | CWBorderPixel | CWEventMask | CWBitGravity;
    // With no background the server leaves exposed areas as they are, so nothing flashes before
    // the window's own painting.
    attributes.background_pixmap = None;
    // Must be set although the border has no width: the default copies the parent's border pixmap,
    // and that fails with BadMatch when the depth differs from the parent's.
    attributes.border_pixel = 0;
    // Keeps the existing pixels at the top left on a resize. The X default would discard the
    // contents each time.
    attributes.bit_gravity = NorthWestGravity;
    attributes.event_mask = window->topLevel ? topLevelEvents : childEvents;
    colormap = 0;
    // A window whose visual differs from its parent's cannot inherit the colormap; the server
    // would answer BadMatch. The new colormap goes back to the caller, who must free it, and 0
    // means there is none to free.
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
// context, and a child's name (its title), all again for a window made again.
void setProperties(Connection& connection, WindowRecord* window) {
    if (!window->topLevel) {
        XStoreName(connection.display, window->xid, window->title.c_str());
        return;
    }
    setTopLevelProperties(connection, window);
    setDesktopProperties(connection, window);
    // The X window is new here, so an input context tied to an earlier one is dropped and both
    // flags start over. Only an active window asks for a context at once.
    detachInputContext(window);
    window->inputContextTried = false;
    window->arrowDefined = false;
    if (window->active) {
        wantInputContext(window);
    }
}

// Walks up the parents, as one hidden ancestor hides everything below it. It reads the record's
// flags, not the server's map state, so a window covered by others still counts as showing.
bool isShowing(const WindowRecord* window) {
    for (; window != nullptr; window = window->parent) {
        if (!window->visible) {
            return false;
        }
    }
    return true;
}

void setVisible(WindowRecord* window, bool visible) {
    // The flag is written by the owner but read by any thread through isWindowVisible, hence the
    // lock.
    std::lock_guard<std::mutex> held(registry().lock);
    window->visible = visible;
}

void invalidateWhole(WindowRecord* window, bool erase) {
    // Under the registry lock.
    addToUpdate(window, {0, 0, window->width, window->height});
    // A wish to erase is only ever added here. A later request without it must not cancel an
    // earlier one that still waits for its paint.
    window->erase = window->erase || erase;
}

// Asks the procedure for its size limits. The message carries the address of a local struct, so
// fields the procedure leaves alone keep their defaults, and the record takes the result only once
// the call is over.
void queryTracking(WindowRecord* window) {
    MinMaxInfo info;
    callWith(window, message::GetMinMaxInfo, 0, reinterpret_cast<std::intptr_t>(&info));
    window->tracking = info;
}

void clampToTracking(WindowRecord* window, int& width, int& height) {
    if (!window->topLevel) {
        return;
    }
    queryTracking(window);
    const MinMaxInfo& info = window->tracking;
    // The upper bound is raised to at least the lower one, as std::clamp is undefined when they
    // cross. With a minimum of 200 and a maximum of 100 both bounds become 200, and a request for
    // 50 gives 200.
    width = std::clamp(width, std::max(info.minTrackWidth, 1),
                       std::max(info.maxTrackWidth, std::max(info.minTrackWidth, 1)));
    height = std::clamp(height, std::max(info.minTrackHeight, 1),
                        std::max(info.maxTrackHeight, std::max(info.minTrackHeight, 1)));
}

// Owner: the new geometry, in the window system and in the record, then Move and Size for what
// changed.
bool applyPosition(WindowRecord* window, int x, int y, int width, int height, std::uint32_t flags) {
    if (!isLive(window)) {
        return false;
    }
    Connection& connection = *window->owner->connection;
    // The NoMove and NoSize flags put the current values in place of the arguments, so the
    // comparisons further down find no change for that part.
    if ((flags & style::NoMove) != 0) {
        x = window->x;
        y = window->y;
    }
    if ((flags & style::NoSize) != 0) {
        width = window->width;
        height = window->height;
        // The limits may have changed since they were read: the window manager hears of them
        // now, even from a request that neither moves nor sizes.
        if (window->topLevel) {
            queryTracking(window);
        }
    } else {
        clampToTracking(window, width, height);
    }
    width = clampExtent(width);
    height = clampExtent(height);
    bool moved = x != window->x || y != window->y;
    bool sized = width != window->width || height != window->height;
    // Sent ahead of the early return so that new limits reach the window manager even when the
    // geometry stays. The position and size in the hints are still the old ones here; they are
    // sent again once the record is updated.
    if (window->topLevel) {
        setSizeHints(connection, window);
    }
    if (!moved && !sized) {
        XFlush(connection.display);
        return true;
    }
    // Holds the serial number of the move and resize request just below. No other request may come
    // between the two lines, or the number would belong to that one.
    window->configureSerial = NextRequest(connection.display);
    XMoveResizeWindow(connection.display, window->xid, x, y, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
    {
        std::lock_guard<std::mutex> held(registry().lock);
        window->x = x;
        window->y = y;
        window->width = width;
        window->height = height;
        // Done after the new size is stored, because invalidateWhole takes its area from the
        // record. Either redraw style is enough, whichever side changed.
        if (sized &&
            (window->windowClass->style & (style::VerticalRedraw | style::HorizontalRedraw)) != 0) {
            invalidateWhole(window, true);
        }
        // Cuts a waiting update area to the new size. If the window shrinks from 800 to 500 wide,
        // a right edge of 700 becomes 500.
        window->update.right = std::min(window->update.right, width);
        window->update.bottom = std::min(window->update.bottom, height);
    }
    if (window->topLevel) {
        setSizeHints(connection, window);
    }
    XFlush(connection.display);
    // The messages go out last, with the lock free and the record up to date, so a procedure that
    // asks for its client rectangle while handling Size gets the new one.
    if (moved) {
        callWith(window, message::Move, 0, message::makeLong(x, y));
    }
    if (sized) {
        callWith(window, message::Size, message::SizeRestored, message::makeLong(width, height));
    }
    return true;
}

// Returns whether the window was visible before the call, not whether it is now. Any command but
// Hide shows the window; ShowNoActivate differs only in leaving out the activation.
bool applyShow(WindowRecord* window, int command) {
    Connection& connection = *window->owner->connection;
    bool wasVisible = window->visible;
    if (!isLive(window)) {
        return wasVisible;
    }
    if (command == style::Hide) {
        if (wasVisible) {
            // Sent before the flag changes, so the procedure still finds its window visible while
            // it handles the message.
            callWith(window, message::ShowWindow, 0, 0);
            setVisible(window, false);
            XUnmapWindow(connection.display, window->xid);
            XFlush(connection.display);
        }
        return wasVisible;
    }
    if (!wasVisible) {
        callWith(window, message::ShowWindow, 1, 0);
        setVisible(window, true);
        // Only noted here, and before the map request. The X server refuses focus to a window that
        // is not viewable yet, so it cannot be set on the spot.
        if (window->topLevel && command != style::ShowNoActivate) {
            window->activatePending = true;
        }
        XMapWindow(connection.display, window->xid);
        {
            std::lock_guard<std::mutex> held(registry().lock);
            invalidateWhole(window, true);
        }
        XFlush(connection.display);
        // The first show reports position and size even though nothing moved. A procedure that
        // lays out its content on Size thus gets one before its first use.
        if (!window->shownOnce) {
            window->shownOnce = true;
            callWith(window, message::Move, 0, message::makeLong(window->x, window->y));
            callWith(window, message::Size, message::SizeRestored,
                     message::makeLong(window->width, window->height));
        }
    }
    return wasVisible;
}

// Lists a window ahead of its descendants, depth first: for A with children B and C, where B holds
// D, the order is A, B, D, C. destroyWindow sends its Destroy messages in this order.
void collect(WindowRecord* window, std::vector<WindowRecord*>& out) {
    out.push_back(window);
    for (WindowRecord* child : window->children) {
        collect(child, out);
    }
}

} // namespace

// Turns a handle into a record only for the thread that owns it; an unknown handle or another
// thread's window gives null. The pointer is used after the lock is released, which works because
// destroyWindow goes through the same check, so no other thread deletes the record meanwhile.
WindowRecord* ownWindow(NativeWindow* handle) {
    ThreadState* state = currentState(false);
    if (state == nullptr) {
        return nullptr;
    }
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    return window != nullptr && window->owner == state ? window : nullptr;
}

// The caller holds the registry lock. The update area is a single bounding box: (0, 0, 10, 10)
// joined with (90, 90, 100, 100) gives (0, 0, 100, 100). The dirty flag is set exactly when the
// window enters its owner's list, which keeps it there once; code that clears one must clear the
// other.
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

// Handles a window the server no longer has although its owner did not destroy it. The records
// stay in the registry, so handles remain valid until destroyWindow; the gone flag makes a second
// call for the same window do nothing.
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
            // Nothing can be painted into these windows any more, so they leave the repaint list
            // together with their flag.
            if (each->dirty) {
                each->dirty = false;
                dirty.erase(std::remove(dirty.begin(), dirty.end(), each), dirty.end());
            }
        }
    }
    for (WindowRecord* each : family) {
        deadXids.push_back(each->xid);
    }
    // The note is kept on the topmost window, so a tree lost window by window is reported once and
    // not for each of its members.
    WindowRecord* top = window;
    while (top->parent != nullptr) {
        top = top->parent;
    }
    if (!top->goneReported) {
        top->goneReported = true;
        ErrorSink::report(x11Prefix, "window 0x%lx was destroyed by another client", window->xid);
    }
    // Posted rather than sent, so the procedure does not run in the middle of this clean-up. The
    // default answer to Close destroys the window and frees its record.
    if (close && window->topLevel) {
        post(window, message::Close, 0, 0);
    }
}

// Checks class, parent and connection first, then enters the record in the registry, makes the X
// window and only then sends Create. The order matters: the procedure is called on the way and may
// use the handle. Returns null if a check fails, if Create is refused or if the window is
// destroyed before the end.
NativeWindow* X11Display::createWindow(const char* className, const char* title,
                                       std::uint32_t windowStyle, std::uint32_t extendedStyle,
                                       int x, int y, int width, int height,
                                       NativeWindow* parentHandle, void* parameter) {
    Registry& shared = registry();
    const ClassRecord* windowClass = nullptr;
    WindowRecord* parent = nullptr;
    {
        std::lock_guard<std::mutex> held(shared.lock);
        // A null class name takes the same path as an unknown one.
        auto found = className != nullptr ? shared.classes.find(className) : shared.classes.end();
        if (found == shared.classes.end()) {
            return nullptr;
        }
        windowClass = found->second;
        if (parentHandle != nullptr) {
            parent = shared.find(parentHandle);
            if (parent == nullptr) {
                return nullptr;
            }
        }
    }
    ThreadState* state = currentState(true);
    if (state == nullptr) {
        return nullptr;
    }
    // A parent of another thread is reached through its own connection; the child's events
    // come to this one. Nothing is made on a dead connection or in a window that is gone.
    if ((parent != nullptr && (parent->owner != state || parent->gone)) ||
        state->connection->lost.load(std::memory_order_acquire)) {
        return nullptr;
    }
    Connection& connection = *state->connection;

    auto* window = new WindowRecord();
    window->owner = state;
    window->windowClass = windowClass;
    window->parent = parent;
    // A window is a child only with both a parent and the Child style. With a parent but without
    // the style it becomes top-level, and the parent is dropped from the record.
    window->topLevel = parent == nullptr || (windowStyle & style::Child) == 0;
    if (window->topLevel) {
        window->parent = nullptr;
        parent = nullptr;
    }
    window->style = windowStyle;
    window->extendedStyle = extendedStyle;
    window->procedure = windowClass->procedure;
    window->extra.assign(static_cast<std::size_t>(windowClass->extraBytes), 0);
    window->title = title != nullptr ? title : "";
    window->width = clampExtent(width);
    window->height = clampExtent(height);
    // One default coordinate is enough to have both ignored. For a child window they then keep the
    // record's initial values.
    if (x == style::DefaultPosition || y == style::DefaultPosition) {
        if (window->topLevel) {
            // Cascade new top-level windows, as a desktop does without a window manager.
            static std::atomic<int> cascade{0};
            // The step runs from 0 to 7, so positions go from 32 to 200 in strides of 24 and the
            // ninth window starts at 32 again. The counter is atomic because several threads may
            // create windows at once.
            int step = cascade.fetch_add(1) % 8;
            window->x = 32 + 24 * step;
            window->y = 32 + 24 * step;
        }
    } else {
        window->x = x;
        window->y = y;
    }
    window->visual = DefaultVisual(connection.display, connection.screen);
    window->depth = DefaultDepth(connection.display, connection.screen);
    {
        // The record must be in the registry before the first message below, or the procedure
        // would be called with a handle that cannot be found.
        std::lock_guard<std::mutex> held(shared.lock);
        window->id = shared.nextId++;
        shared.windows.emplace(window->id, window);
    }
    // Each window counts as one user of the thread state; destroyWindow gives back one for each
    // record it deletes.
    ++state->users;
    state->windows.push_back(window);
    if (parent != nullptr) {
        parent->children.push_back(window);
    }

    // The limits are asked for before the X window exists, so it is created at its final size and
    // needs no resize afterwards.
    if (window->topLevel) {
        queryTracking(window);
        int clampedWidth = window->width;
        int clampedHeight = window->height;
        clampToTracking(window, clampedWidth, clampedHeight);
        window->width = clampExtent(clampedWidth);
        window->height = clampExtent(clampedHeight);
    }
    ::Window xid = makeXWindow(connection, window, window->visual, window->depth, window->colormap);
    {
        // From here other threads can read the X id through getSystemId, which takes the same
        // lock.
        std::lock_guard<std::mutex> held(shared.lock);
        window->xid = xid;
    }
    state->byXid.emplace(xid, window);
    setProperties(connection, window);

    CreateInfo info;
    info.parameter = parameter;
    // Carries the parent as it was passed in, even for a top-level window whose record has dropped
    // it.
    info.parent = parentHandle;
    info.className = className;
    info.title = window->title.c_str();
    info.style = windowStyle;
    info.extendedStyle = extendedStyle;
    info.x = window->x;
    info.y = window->y;
    info.width = window->width;
    info.height = window->height;
    NativeWindow* handle = window->handle();
    // An answer of -1 refuses the creation. The window is complete by now, so it goes the normal
    // way, Destroy message included.
    if (callWith(window, message::Create, 0, reinterpret_cast<std::intptr_t>(&info)) == -1) {
        destroyWindow(handle);
        return nullptr;
    }
    // The first size query came before the procedure knew its window (as with Win32); only
    // now can it answer its own limits, and the window manager reads them from the hints.
    if (window->topLevel && isWindow(handle)) {
        queryTracking(window);
        setSizeHints(connection, window);
    }
    if ((windowStyle & style::Visible) != 0 && isWindow(handle)) {
        applyShow(window, style::Show);
    }
    // Synced, not only flushed: the window's id may go to another connection as soon as the
    // handle is out (getSystemId), and the server must know the window by then.
    XSync(connection.display, False);
    // The procedure may have destroyed its window while handling one of the messages above. The
    // handle can be checked for that; the record pointer cannot.
    return isWindow(handle) ? handle : nullptr;
}

// Works for the owning thread only and takes the whole family of child windows along. First the
// messages go out while everything still exists, then the handles stop working, then the X side
// goes, and the records are deleted last.
bool X11Display::destroyWindow(NativeWindow* handle) {
    WindowRecord* window = ownWindow(handle);
    if (window == nullptr || window->destroying) {
        return false;
    }
    ThreadState* state = window->owner;
    std::vector<WindowRecord*> doomed;
    collect(window, doomed);
    // All are marked before the first message, so a procedure that calls destroyWindow on itself,
    // a child or a listed parent while handling Destroy gets false instead of starting over.
    for (WindowRecord* each : doomed) {
        each->destroying = true;
    }
    // The window first, then its children, as they are about to go.
    for (WindowRecord* each : doomed) {
        callWith(each, message::Destroy, 0, 0);
    }
    Registry& shared = registry();
    {
        std::lock_guard<std::mutex> held(shared.lock);
        for (WindowRecord* each : doomed) {
            // From here lookups by handle fail on every thread. The notification after the loop
            // wakes threads waiting on callsDone, so they can look again.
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
    ::Display* display = state->connection->display;
    // On a lost connection no X request is made, and only the bookkeeping on this side is cleared.
    const bool connected = !state->connection->lost.load(std::memory_order_acquire);
    if (connected) {
        for (WindowRecord* each : doomed) {
            detachInputContext(each);
        }
    }
    if (isLive(window)) {
        // One request for the top of the family is enough, as the server destroys the windows
        // inside it too.
        XDestroyWindow(display, window->xid);
    }
    for (WindowRecord* each : doomed) {
        state->byXid.erase(each->xid);
        // Ids from earlier recreations still lead to this record. Left in the map, a late event
        // for one of them would reach deleted memory.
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
    // Deleted only now that the registry, the parent, the repaint list and the thread state no
    // longer point to them.
    for (WindowRecord* each : doomed) {
        delete each;
    }
    // One release for each window counted in createWindow, so a parent with two children makes
    // three. This comes last because the state is used up to here.
    for (std::size_t i = 0; i < doomed.size(); ++i) {
        releaseUser(state);
    }
    return true;
}

// Gives a window another visual or depth. X fixes both when a window is created, so a new X window
// takes the old one's place while the record and its handle stay the same. On failure it returns
// false and the old window remains in use.
bool recreateWindow(WindowRecord* window, Visual* visual, int depth) {
    if (!isLive(window)) {
        return false;
    }
    ThreadState* state = window->owner;
    Connection& connection = *state->connection;
    ::Display* display = connection.display;
    ::Colormap colormap = 0;
    // Creation errors arrive from the server later than the call, so they are caught and checked
    // before the record changes. A refused visual then costs only the colormap, which is freed.
    ErrorTrap trap(display);
    ::Window replacement = makeXWindow(connection, window, visual, depth, colormap);
    if (trap.check() != 0 || replacement == 0) {
        if (colormap != 0) {
            XFreeColormap(display, colormap);
        }
        return false;
    }
    // The children must move over before the old window is destroyed, or the server would destroy
    // them with it. They keep their positions within the parent.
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
        // Focus does not pass from the old X window to the new one, so a top-level window that was
        // active has to be activated again.
        window->activatePending = window->topLevel && window->active;
        XMapWindow(display, replacement);
    }
    XDestroyWindow(display, old);
    if (oldColormap != 0) {
        XFreeColormap(display, oldColormap);
    }
    {
        std::lock_guard<std::mutex> held(registry().lock);
        // The new X window starts without contents, so all of it must be painted.
        invalidateWhole(window, true);
    }
    XFlush(display);
    return true;
}

bool X11Display::isWindow(NativeWindow* handle) {
    std::lock_guard<std::mutex> held(registry().lock);
    return registry().find(handle) != nullptr;
}

// Null for an unknown handle and also for a top-level window, including one that was created with
// a parent but without the Child style.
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

// The id can change during a window's life, because recreateWindow replaces the X window behind
// the handle. Ask again rather than keep it.
std::uintptr_t X11Display::getSystemId(NativeWindow* handle) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    return window != nullptr ? static_cast<std::uintptr_t>(window->xid) : 0;
}

WindowProcedure X11Display::getProcedure(NativeWindow* handle) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    return window != nullptr ? window->procedure : nullptr;
}

// Returns the procedure that was replaced, so the caller can pass messages on to it with
// callProcedure. A null procedure is refused and the present one stays.
WindowProcedure X11Display::setProcedure(NativeWindow* handle, WindowProcedure procedure) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    if (window == nullptr || procedure == nullptr) {
        return nullptr;
    }
    WindowProcedure previous = window->procedure;
    window->procedure = procedure;
    return previous;
}

std::intptr_t X11Display::getUserData(NativeWindow* handle) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    return window != nullptr ? window->userData : 0;
}

// Returns the previous value. A result of 0 can mean an unknown handle or that the value was 0
// before.
std::intptr_t X11Display::setUserData(NativeWindow* handle, std::intptr_t value) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    if (window == nullptr) {
        return 0;
    }
    std::intptr_t previous = window->userData;
    window->userData = value;
    return previous;
}

std::intptr_t X11Display::getExtra(NativeWindow* handle, int offset) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    // The whole value must fit: with 16 extra bytes and 8-byte values, offsets 0 to 8 are valid
    // and 9 is not. The negative test comes first, since a negative offset would turn into a huge
    // number in the cast.
    if (window == nullptr || offset < 0 ||
        static_cast<std::size_t>(offset) + sizeof(std::intptr_t) > window->extra.size()) {
        return 0;
    }
    std::intptr_t value = 0;
    // Copied by bytes because the offset need not be aligned for the type.
    std::memcpy(&value, window->extra.data() + offset, sizeof value);
    return value;
}

std::intptr_t X11Display::setExtra(NativeWindow* handle, int offset, std::intptr_t value) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    if (window == nullptr || offset < 0 ||
        static_cast<std::size_t>(offset) + sizeof(std::intptr_t) > window->extra.size()) {
        return 0;
    }
    std::intptr_t previous = 0;
    std::memcpy(&previous, window->extra.data() + offset, sizeof previous);
    std::memcpy(window->extra.data() + offset, &value, sizeof value);
    return previous;
}

// Calls the given procedure directly on the current thread, without looking up the handle or
// switching to the window's owner.
std::intptr_t X11Display::callProcedure(WindowProcedure procedure, NativeWindow* window,
                                        std::uint32_t code, std::uintptr_t wParam,
                                        std::intptr_t lParam) {
    return procedure != nullptr ? procedure(window, code, wParam, lParam) : 0;
}

std::intptr_t X11Display::defaultProcedure(NativeWindow* handle, std::uint32_t code,
                                           std::uintptr_t wParam, std::intptr_t lParam) {
    switch (code) {
    case message::Close:
        destroyWindow(handle);
        return 0;
    case message::Paint: {
        PaintInfo info;
        // The pair draws nothing but empties the update area. Without it, a window that ignores
        // Paint would stay dirty and be asked to paint again.
        if (beginPaint(handle, info) != nullptr) {
            endPaint(handle, info);
        }
        return 0;
    }
    case message::SetText: {
        WindowRecord* window = ownWindow(handle);
        if (window == nullptr) {
            return 0;
        }
        const char* text = reinterpret_cast<const char*>(lParam);
        {
            std::lock_guard<std::mutex> held(registry().lock);
            window->title = text != nullptr ? text : "";
        }
        if (window->topLevel && isLive(window)) {
            setTitleProperties(*window->owner->connection, window, window->title);
            XFlush(window->owner->connection->display);
        }
        // Tells setWindowText that the title was taken.
        return 1;
    }
    case message::MouseWheel: {
        // Unserved wheel turns go to the parent, as far as one takes them.
        NativeWindow* parent = getParent(handle);
        // Each parent that leaves the message to this default passes it up in turn. The chain ends
        // at a top-level window, where getParent gives null.
        return parent != nullptr ? sendMessage(parent, code, wParam, lParam) : 0;
    }
    default:
        return 0;
    }
}

// Runs the procedure on the thread that owns the window and hands back its answer. The arguments
// are captured by value, but an address inside lParam is passed as it is, so what it points to
// must last until the call returns.
std::intptr_t X11Display::sendMessage(NativeWindow* handle, std::uint32_t code,
                                      std::uintptr_t wParam, std::intptr_t lParam) {
    return registry().runOnOwner(
        handle, 0, [=](WindowRecord* window) { return callWith(window, code, wParam, lParam); });
}

// Only queues the message and returns whether the queue took it. Memory that lParam points to must
// therefore outlive this call.
bool X11Display::postMessage(NativeWindow* handle, std::uint32_t code, std::uintptr_t wParam,
                             std::intptr_t lParam) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    if (window == nullptr) {
        return false;
    }
    return window->owner->queue->post(NativeMessage{handle, code, wParam, lParam});
}

// May be called from any thread. It only records the area and wakes the owner; the painting
// happens there later.
bool X11Display::invalidateRect(NativeWindow* handle, const WindowRect* rect, bool erase) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    if (window == nullptr) {
        return false;
    }
    if (window->gone) {
        return true; // never painted again
    }
    // The area is cut to the window. At 100 by 100, a request for (-10, 20, 50, 200) leaves (0,
    // 20, 50, 100), and a null rect means the whole window.
    WindowRect area{0, 0, window->width, window->height};
    if (rect != nullptr) {
        area.left = std::max(area.left, rect->left);
        area.top = std::max(area.top, rect->top);
        area.right = std::min(area.right, rect->right);
        area.bottom = std::min(area.bottom, rect->bottom);
    }
    // Nothing of the request lies inside the window, so the erase flag is left alone as well.
    if (area.isEmpty()) {
        return true;
    }
    addToUpdate(window, area);
    window->erase = window->erase || erase;
    // The owner may be asleep waiting for messages and would not notice the new area by itself.
    window->owner->queue->wake();
    return true;
}

bool X11Display::validateRect(NativeWindow* handle, const WindowRect* rect) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    if (window == nullptr) {
        return false;
    }
    if (!window->dirty) {
        return true;
    }
    // The update area is one rectangle, so it is either emptied or kept whole. With (0, 0, 100,
    // 100) waiting, validating its upper half changes nothing, and the window is painted in full
    // later.
    if (rect == nullptr ||
        (rect->left <= window->update.left && rect->top <= window->update.top &&
         rect->right >= window->update.right && rect->bottom >= window->update.bottom)) {
        window->dirty = false;
        window->erase = false;
        window->update = {};
        auto& dirty = window->owner->dirty;
        dirty.erase(std::remove(dirty.begin(), dirty.end(), window), dirty.end());
    }
    return true;
}

bool X11Display::getUpdateRect(NativeWindow* handle, WindowRect& rect) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    if (window == nullptr || !window->dirty) {
        rect = {};
        return false;
    }
    rect = window->update;
    return true;
}

// Takes over the waiting update area and empties it, then has the background erased if that was
// asked for. For the owning thread only. A window with nothing to paint still gets its handle
// back, with an empty area.
NativeWindow* X11Display::beginPaint(NativeWindow* handle, PaintInfo& info) {
    WindowRecord* window = ownWindow(handle);
    if (window == nullptr) {
        return nullptr;
    }
    bool erase;
    {
        std::lock_guard<std::mutex> held(registry().lock);
        info.update = window->dirty ? window->update : WindowRect{};
        erase = window->dirty && window->erase;
    }
    // Emptied after the area is copied and before the erase message. An invalidation made by the
    // procedure while erasing then stays for the next Paint and is not wiped out.
    validateRect(handle, nullptr);
    info.drawable = handle;
    info.erase = false;
    if (erase) {
        // An answer of 0 means the procedure did not erase the background, so the flag tells the
        // painting code to do it. The default procedure answers 0.
        info.erase = callWith(window, message::EraseBackground,
                              reinterpret_cast<std::uintptr_t>(handle), 0) == 0;
    }
    return handle;
}

bool X11Display::endPaint(NativeWindow* handle, const PaintInfo&) {
    WindowRecord* window = ownWindow(handle);
    if (window == nullptr) {
        return false;
    }
    if (isLive(window)) {
        XFlush(window->owner->connection->display);
    }
    return true;
}

// Paints at once, past the queue, if something waits and the window and all its parents are
// visible. The dirty flag is read in a block of its own because callWith takes the lock again.
bool X11Display::updateWindow(NativeWindow* handle) {
    WindowRecord* window = ownWindow(handle);
    if (window == nullptr) {
        return false;
    }
    bool dirty;
    {
        std::lock_guard<std::mutex> held(registry().lock);
        dirty = window->dirty;
    }
    if (dirty && isShowing(window)) {
        callWith(window, message::Paint, 0, 0);
    }
    return true;
}

NativeWindow* X11Display::getDrawable(NativeWindow* handle) {
    return isWindow(handle) ? handle : nullptr;
}

bool X11Display::setWindowText(NativeWindow* handle, const char* text) {
    if (!isWindow(handle)) {
        return false;
    }
    // The result comes from the window's procedure, so one that handles SetText itself must return
    // something other than 0 to report success.
    return sendMessage(handle, message::SetText, 0, reinterpret_cast<std::intptr_t>(text)) != 0;
}

int X11Display::getWindowText(NativeWindow* handle, char* buffer, int size) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    if (window == nullptr) {
        if (buffer != nullptr && size > 0) {
            buffer[0] = '\0';
        }
        return 0;
    }
    if (buffer != nullptr && size > 0) {
        // One byte is kept for the terminator, but the full length is returned. A 10-byte title in
        // a buffer of 5 gives 4 bytes and a terminator, and the result 10 tells the caller it was
        // cut. A null buffer just measures.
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
    x = 0;
    y = 0;
    // Adds up the offsets to the top-level window, whose own position is already relative to the
    // screen. A child at (10, 20) in a window at (100, 50) gives (110, 70).
    for (; window != nullptr; window = window->parent) {
        x += window->x;
        y += window->y;
    }
}

} // namespace

bool X11Display::getWindowRect(NativeWindow* handle, WindowRect& rect) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    if (window == nullptr) {
        return false;
    }
    int x;
    int y;
    screenOrigin(window, x, y);
    // The size is that of the client area, as the record knows nothing of the window manager's
    // frame.
    rect = {x, y, x + window->width, y + window->height};
    return true;
}

bool X11Display::clientToScreen(NativeWindow* handle, int& x, int& y) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    if (window == nullptr) {
        return false;
    }
    int originX;
    int originY;
    screenOrigin(window, originX, originY);
    // The arguments are both input and output: a point in the client area goes in and its screen
    // position comes out. For an unknown handle they stay unchanged.
    x += originX;
    y += originY;
    return true;
}

bool X11Display::adjustWindowRect(WindowRect&, std::uint32_t, std::uint32_t) {
    // The frame around a top-level window belongs to the window manager, outside the X window
    // this backend creates: the outer rectangle of a window is its client area.
    return true;
}

bool X11Display::setWindowPosition(NativeWindow* handle, int x, int y, int width, int height,
                                   std::uint32_t flags) {
    // May be called from any thread, since the work runs on the owner. The bool travels as 1 or 0
    // because a message result is a number.
    return registry().runOnOwner(handle, 0, [=](WindowRecord* window) {
        return applyPosition(window, x, y, width, height, flags) ? 1 : 0;
    }) != 0;
}

bool X11Display::showWindow(NativeWindow* handle, int command) {
    WindowRecord* window = ownWindow(handle);
    // False can mean that the window was hidden before or that the calling thread does not own it.
    return window != nullptr && applyShow(window, command);
}

bool X11Display::isWindowVisible(NativeWindow* handle) {
    std::lock_guard<std::mutex> held(registry().lock);
    WindowRecord* window = registry().find(handle);
    return window != nullptr && isShowing(window);
}

bool X11Display::trackMouseLeave(NativeWindow* handle) {
    WindowRecord* window = ownWindow(handle);
    if (window == nullptr) {
        return false;
    }
    // With the pointer already outside, the server has no leave event left to send, so the message
    // is posted at once. Otherwise the request is noted in the record until the pointer goes.
    if (!window->pointerInside) {
        window->trackLeave = false;
        return window->owner->queue->post(NativeMessage{handle, message::MouseLeave, 0, 0});
    }
    window->trackLeave = true;
    return true;
}

} // namespace quorin::platform::x11
