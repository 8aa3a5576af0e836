/*
 * Gives a rectangle of a top-level window its own native child window and turns that window's
 * events into calls of virtual hooks. Attaching creates the child window with an event sink; the
 * sink records the view in a shared, mutex-guarded map, updates the frame on geometry reports and
 * calls the paint and pointer hooks. Geometry also flows the other way: a changed frame yields new
 * bounds and a new transform, then a request to the window system, whose report updates the frame.
 * The native handle, the owning window and the cursor are atomics, so repaints and cursor changes
 * can be asked for from other threads.
 */
#include "quorin/gui/View.h"

#include "quorin/gui/Window.h"
#include "quorin/platform/Display.h"
#include "quorin/system/Mutex.h"

#include <unordered_map>

namespace quorin::gui {

using platform::display;

namespace {

// The views of the child windows that exist, by native window: filled when the window system
// reports a child window created, emptied when it reports it destroyed.
struct ViewMap {
    system::Mutex mutex;
    // Plain pointers that hold no reference; the entry goes when the destroyed event arrives, not
    // when the view lets go of its handle.
    std::unordered_map<platform::NativeWindow*, View*> views;
};

ViewMap& viewMap() {
    // Never destroyed: a view may go while the process ends.
    static ViewMap* map = new ViewMap;
    return *map;
}

graphics::Point pointOf(const platform::PointerEvent& event) {
    return {static_cast<float>(event.x), static_cast<float>(event.y)};
}

} // namespace

// No parent is set yet, so the world transform starts as the local one moved to the frame's
// corner. The call runs View's own updateTransform(), even for a subclass.
View::View(const graphics::Rect& rect) : bounds{0.0f, 0.0f, rect.width, rect.height}, frame(rect) {
    updateTransform();
}

View::~View() {
    // From here removeView() reaches View's own focusLost() and detach(): a subclass's overrides
    // no longer run once its destructor has finished.
    if (Window* owner = getWindow(); owner != nullptr) {
        // Held once more, so leaving the window's chains cannot destroy it a second time.
        retain();
        owner->removeView(this);
    }
    context.clear();
}

types::String View::getName() const {
    return name;
}

View* View::of(platform::NativeWindow* native) {
    if (native == nullptr) {
        return nullptr;
    }
    ViewMap& map = viewMap();
    // Covers the lookup only. The result carries no reference, so the caller must know by other
    // means that the view stays alive.
    system::Mutex::Guard hold(map.mutex);
    auto found = map.views.find(native);
    return found != map.views.end() ? found->second : nullptr;
}

Size View::getSize() {
    return {frame.width, frame.height};
}

bool View::paint(Context&, const graphics::Rect&) {
    return true;
}

// Truncates toward zero: a plain scale of 1.5 over bounds of 101 by 50 gives 151.5 and 75, so 151
// by 75. The transform's translation plays no part in a size.
void View::pixelSize(const graphics::Transform<float>& transform, int& width, int& height) const {
    width = static_cast<int>(transform.a * bounds.width + transform.b * bounds.height);
    height = static_cast<int>(transform.d * bounds.width + transform.e * bounds.height);
}

bool View::attach() {
    return attachWith(events);
}

bool View::attachWith(Events& sink) {
    Window* owner = getWindow();
    if (owner == nullptr) {
        return false;
    }
    // A view with a parent nests in the parent's child window, so the parent must be attached
    // first; otherwise the handle is null and attaching fails.
    platform::NativeWindow* parentWindow =
        parent != nullptr ? parent->context.getHandle() : owner->getHandle();
    if (parentWindow == nullptr) {
        return false;
    }
    const graphics::Transform<float>& t = localTransform;
    platform::WindowOptions options;
    options.parent = parentWindow;
    options.className = className;
    options.title = windowName;
    // The frame's corner plus the bounds' corner mapped through the local transform, truncated: a
    // frame at 10.6 with no further offset lands at 10.
    options.x = static_cast<int>(frame.x + (t.a * bounds.x + t.b * bounds.y + t.c));
    options.y = static_cast<int>(frame.y + (t.d * bounds.x + t.e * bounds.y + t.f));
    pixelSize(t, options.width, options.height);
    // A former child window may have gone with the pointer inside; a stale true would swallow the
    // first entry into the new one.
    mouseInside = false;
    platform::NativeWindow* created = display().createWindow(options, &sink);
    if (created == nullptr) {
        return false;
    }
    context.set(created, created);
    handle.store(created, std::memory_order_release);
    // setCursor() stores the shape before this flag, so whoever sees the flag set also reads a
    // shape that was chosen, not the initial arrow.
    if (cursorSet.load(std::memory_order_acquire)) {
        display().setCursor(created, getCursor());
    }
    return true;
}

bool showCursorOn(platform::NativeWindow* window, platform::PointerShape shape) {
    if (window == nullptr) {
        return false;
    }
    struct Change {
        platform::NativeWindow* window;
        platform::PointerShape shape;
        bool done;
    } change{window, shape, false};
    // The request lives on this stack frame, so this relies on runOnOwner() not returning while
    // the callback can still run. The answer is true only if the callback ran and the shape was
    // accepted.
    const bool ran = display().runOnOwner(
        window,
        [](void* context) {
            auto* request = static_cast<Change*>(context);
            request->done = display().setCursor(request->window, request->shape);
        },
        &change);
    return ran && change.done;
}

void View::setCursor(platform::PointerShape shape) {
    cursor.store(shape, std::memory_order_release);
    cursorSet.store(true, std::memory_order_release);
    // The result is dropped on purpose: without a child window nothing is shown now, and
    // attachWith() applies the stored shape later.
    showCursorOn(getHandle(), shape);
}

bool View::showCursor(platform::PointerShape shape) {
    return showCursorOn(getHandle(), shape);
}

bool View::detach() {
    platform::NativeWindow* native = getHandle();
    if (native == nullptr) {
        return false;
    }
    // Cleared before the window is destroyed, so other threads stop picking it up, and a destroyed
    // event arriving meanwhile finds a different handle and leaves the context to this method.
    handle.store(nullptr, std::memory_order_release);
    display().destroyWindow(native);
    context.clear();
    return true;
}

// The axes are independent, and one with no bit or only the near one stays as it is. With left,
// right and bottom set, a frame at (10, 10) of 100 by 20, dw 50 and dh 30 becomes (10, 40) of 150
// by 20.
graphics::Rect View::reanchored(const graphics::Rect& frame, std::uint32_t mask, float dw,
                                float dh) noexcept {
    graphics::Rect changed = frame;
    const std::uint32_t horizontal = mask & (AnchorLeft | AnchorRight);
    if (horizontal == (AnchorLeft | AnchorRight)) {
        changed.width += dw;
    } else if (horizontal == AnchorRight) {
        changed.x += dw;
    }
    const std::uint32_t vertical = mask & (AnchorTop | AnchorBottom);
    if (vertical == (AnchorTop | AnchorBottom)) {
        changed.height += dh;
    } else if (vertical == AnchorBottom) {
        changed.y += dh;
    }
    return changed;
}

bool View::activated() {
    return true;
}

bool View::deactivated() {
    return true;
}

bool View::resized(Size) {
    return true;
}

bool View::focusLost() {
    return true;
}

// False passes the key on to the window's own hook. The default hooks answer true, so a focused
// view that overrides nothing keeps keys from the window.
bool View::offerKey(int key, bool down) {
    return down ? keyDown(key) : keyUp(key);
}

bool View::offerText(int character, std::uint32_t modifiers) {
    return keyChar(character, modifiers);
}

bool View::keyDown(int) {
    return true;
}

bool View::keyUp(int) {
    return true;
}

bool View::keyChar(int, std::uint32_t) {
    return true;
}

bool View::mouseMoved(graphics::Point, std::uint32_t) {
    return true;
}

bool View::mouseButton(graphics::Point, std::uint32_t) {
    return true;
}

bool View::mouseEntered(graphics::Point, std::uint32_t) {
    return true;
}

bool View::mouseLeft() {
    return true;
}

bool View::mouseWheel(float, std::uint32_t) {
    return false;
}

bool View::updateTransform() {
    graphics::Transform<float> result = localTransform.translated({frame.x, frame.y});
    if (parent != nullptr) {
        // Uses the parent's transform as last computed, and does not update child views: after a
        // change, parents must be updated before their children.
        result = parent->worldTransform * result;
    }
    worldTransform = result;
    return true;
}

void View::applyFrame() {
    // The frame is moved to the origin, then mapped back through the local transform: a 200 by 100
    // frame under a scale of 2 gives bounds of 100 by 50.
    bounds = localTransform.inverseMapRect(frame - graphics::Point{frame.x, frame.y});
    updateTransform();
    Window* owner = getWindow();
    platform::NativeWindow* native = getHandle();
    if (owner == nullptr || !owner->isRunning() || native == nullptr) {
        // No window system report will follow here, so the hook is called directly. Otherwise it
        // comes from the sink once the geometry change is reported.
        resized({frame.width, frame.height});
        return;
    }
    display().setGeometry(native, static_cast<int>(frame.x), static_cast<int>(frame.y),
                          static_cast<int>(frame.width), static_cast<int>(frame.height), true,
                          true);
}

bool View::invalidate() {
    if (getWindow() == nullptr) {
        return false;
    }
    // A view whose child window is not there yet (or any more) has nothing to repaint.
    if (platform::NativeWindow* native = getHandle(); native != nullptr) {
        display().invalidate(native, nullptr);
    }
    return true;
}

// The child window's events. Only the window's thread calls them.

void View::Events::created(platform::NativeWindow* window) {
    native = window;
    ViewMap& map = viewMap();
    system::Mutex::Guard hold(map.mutex);
    map.views[window] = &view;
}

void View::Events::destroyed() {
    {
        // The inner block releases the map's lock before the view is touched.
        ViewMap& map = viewMap();
        system::Mutex::Guard hold(map.mutex);
        map.views.erase(native);
    }
    // Destroyed with its parent rather than by detach(): the view has no child window now.
    if (view.getHandle() == native) {
        view.handle.store(nullptr, std::memory_order_release);
        view.context.clear();
    }
    native = nullptr;
}

void View::Events::moved(int x, int y) {
    // The view has no move hook of its own: a move reports the unchanged size.
    view.frame.x = static_cast<float>(x);
    view.frame.y = static_cast<float>(y);
    view.resized({view.frame.width, view.frame.height});
}

// Only the frame follows the report; bounds and transforms are left to applyFrame(). Reports are
// whole numbers, so a width of 100.7, requested as 100, comes back as 100.
void View::Events::resized(int width, int height) {
    view.frame.width = static_cast<float>(width);
    view.frame.height = static_cast<float>(height);
    view.resized({view.frame.width, view.frame.height});
}

void View::Events::exposed(const platform::WindowRect& area) {
    // One unit wider and taller than the area, as the paint hooks have always had it.
    const graphics::Rect update{static_cast<float>(area.left), static_cast<float>(area.top),
                                static_cast<float>(area.right - area.left + 1),
                                static_cast<float>(area.bottom - area.top + 1)};
    view.paint(view.context, update);
}

void View::Events::closeRequested() {}

void View::Events::activated(bool) {}

void View::Events::focusChanged(bool) {}

// Keys and text go to the top-level window, which hands them to its focus view: a child window
// is never sent any.
bool View::Events::key(const platform::KeyEvent&) {
    return false;
}

bool View::Events::text(std::uint32_t, std::uint32_t) {
    return false;
}

bool View::Events::entered() {
    if (view.mouseInside) {
        return false;
    }
    view.mouseInside = true;
    return true;
}

bool View::Events::left() {
    if (!view.mouseInside) {
        return false;
    }
    view.mouseInside = false;
    return true;
}

bool View::Events::pointerMoved(const platform::PointerEvent& event) {
    const std::uint32_t bits = Window::mouseState(event.buttons, event.modifiers);
    // A move may be the first sign of the pointer; the entry hook then runs before the move hook,
    // and a later entry event is not reported twice.
    if (entered()) {
        view.mouseEntered(pointOf(event), bits);
    }
    return view.mouseMoved(pointOf(event), bits);
}

bool View::Events::pointerButton(const platform::PointerEvent& event, platform::Button button,
                                 bool down) {
    // Passes just the button that changed and its direction, unlike the move and wheel hooks,
    // which get the state of all three buttons plus shift and control.
    return view.mouseButton(pointOf(event), Window::buttonBit(button, down));
}

bool View::Events::wheel(const platform::PointerEvent& event, float delta) {
    return view.mouseWheel(delta, Window::mouseState(event.buttons, event.modifiers));
}

void View::Events::pointerEntered(const platform::PointerEvent& event) {
    if (entered()) {
        view.mouseEntered(pointOf(event), Window::mouseState(event.buttons, event.modifiers));
    }
}

void View::Events::pointerLeft() {
    if (left()) {
        view.mouseLeft();
    }
}

} // namespace quorin::gui
