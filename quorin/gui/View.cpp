/*
 * Ties a view to its native child window. The attach method passes the view as the creation
 * parameter, the Create message stores it in the window's extra slot, and View::procedure reads it
 * back for later messages and turns them into calls on the view's virtual methods. The frame
 * places the view in its parent, the bounds are in its own coordinates, and updateTransform
 * derives the world transform from the frame, the local transform and the parent. Moves and sizes
 * of a live window come back as messages that update the frame.
 */
#include "quorin/gui/View.h"

#include "quorin/gui/ForwardingHooks.h"
#include "quorin/gui/Input.h"
#include "quorin/gui/Window.h"
#include "quorin/platform/CreateInfo.h"
#include "quorin/platform/Display.h"
#include "quorin/platform/WindowMessage.h"
#include "quorin/platform/WindowStyle.h"

namespace quorin::gui {

namespace msg = platform::message;
namespace style = platform::style;
using platform::display;

namespace {

// Answer for key, character, move and button messages. The wheel uses a different one: 1 when
// taken and 0 when not.
std::intptr_t answer(bool taken) {
    return taken ? 0 : -1;
}

} // namespace

View::View(const graphics::Rect& rect) : bounds{0.0f, 0.0f, rect.width, rect.height}, frame(rect) {
    updateTransform();
}

View::~View() {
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

// The class is shared by views of the same class name: the first attach registers it and later
// ones return at once.
void View::registerClass() {
    if (display().isClassRegistered(className)) {
        return;
    }
    platform::WindowClass windowClass;
    windowClass.name = className;
    windowClass.procedure = &View::procedure;
    // The window keeps one device context for its lifetime, which suits attach storing the
    // drawable once for later use.
    windowClass.style = style::OwnDeviceContext;
    // The view, in the first pointer-sized slot.
    windowClass.extraBytes = sizeof(void*);
    display().registerClass(windowClass);
}

// Gives null for a window whose slot has not been filled yet, so callers must test the result.
View* View::of(platform::NativeWindow* native) {
    return reinterpret_cast<View*>(display().getExtra(native, 0));
}

Size View::getSize() {
    return {frame.width, frame.height};
}

bool View::paint(Context&, const graphics::Rect&) {
    return true;
}

// Uses only the linear part of the transform, since an offset does not change a size. The casts
// drop the fraction: a scale of 1.5 on a width of 101 gives 151.
void View::pixelSize(const graphics::Transform<float>& transform, int& width, int& height) const {
    width = static_cast<int>(transform.a * bounds.width + transform.b * bounds.height);
    height = static_cast<int>(transform.d * bounds.width + transform.e * bounds.height);
}

bool View::attach() {
    Window* owner = getWindow();
    if (owner == nullptr) {
        return false;
    }
    // A nested view is created inside its parent's child window, so the parent must be attached
    // first; otherwise the handle is null and attach fails.
    platform::NativeWindow* parentWindow =
        parent != nullptr ? parent->context.getHandle() : owner->getHandle();
    if (parentWindow == nullptr) {
        return false;
    }
    registerClass();
    const graphics::Transform<float>& t = localTransform;
    // The frame's corner plus the bounds' origin taken through the local transform. With frame.x
    // 10, a scale of 2, bounds.x 3 and no offset, x is 10 + 6 = 16.
    int x = static_cast<int>(frame.x + (t.a * bounds.x + t.b * bounds.y + t.c));
    int y = static_cast<int>(frame.y + (t.d * bounds.x + t.e * bounds.y + t.f));
    int width;
    int height;
    pixelSize(t, width, height);
    // Passing `this` is what lets the Create message link the window to the view. Messages sent
    // during this call reach the view before the new handle is stored.
    platform::NativeWindow* created =
        display().createWindow(className, windowName, style::Child | style::Visible, 0, x, y, width,
                               height, parentWindow, this);
    if (created == nullptr) {
        return false;
    }
    platform::NativeWindow* drawable = display().getDrawable(created);
    // Without a drawable the new window is destroyed here, as no member refers to it yet and
    // detach could not find it.
    if (drawable == nullptr) {
        display().destroyWindow(created);
        return false;
    }
    deviceContext = drawable;
    context.set(created, deviceContext);
    // Stored last with release order, so a thread that reads the handle with acquire also sees the
    // context and device context set above.
    handle.store(created, std::memory_order_release);
    // A new window has asked for no leave notification, so the next move must count as an entry.
    mouseInside = false;
    return true;
}

bool View::detach() {
    platform::NativeWindow* native = getHandle();
    if (native == nullptr || deviceContext == nullptr) {
        return false;
    }
    // Both are cleared before the window is destroyed, because destroying it can send messages to
    // the procedure. Code run from there sees a detached view, and a nested detach returns false.
    deviceContext = nullptr;
    handle.store(nullptr, std::memory_order_release);
    display().destroyWindow(native);
    context.clear();
    return true;
}

// Fits a frame to a parent that grew by `dw` and `dh`. Take x 10, width 100 and dw 20: anchored
// left and right, the width becomes 120; anchored right only, x becomes 30; anchored left only or
// not at all, nothing changes. The vertical side works the same way.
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

// Unlike the other input hooks, the default does not take the wheel, and the procedure then
// answers 0.
bool View::mouseWheel(float, std::uint32_t) {
    return false;
}

// Reads the parent's world transform as it stands, so the parent has to be updated first, and
// child views are not updated here. With an identity local transform, a frame at x 10 in a parent
// offset by 100 puts the view's origin at 110.
bool View::updateTransform() {
    graphics::Transform<float> result = localTransform.translated({frame.x, frame.y});
    if (parent != nullptr) {
        result = parent->worldTransform * result;
    }
    worldTransform = result;
    return true;
}

void View::applyFrame() {
    // Taking the corner off leaves a rectangle at 0, 0 of the frame's size, which is then mapped
    // back into the view's own coordinates: a frame 200 wide under a scale of 2 gives bounds 100
    // wide.
    bounds = localTransform.inverseMapRect(frame - graphics::Point{frame.x, frame.y});
    updateTransform();
    Window* owner = getWindow();
    platform::NativeWindow* native = getHandle();
    // No window message will report the change in this case, so resized is called directly.
    if (owner == nullptr || !owner->isRunning() || native == nullptr) {
        resized({frame.width, frame.height});
        return;
    }
    // Here resized is left to the Move and Size messages. They carry whole pixels, so a width of
    // 100.7 is sent as 100 and comes back into the frame as 100.
    display().setWindowPosition(native, static_cast<int>(frame.x), static_cast<int>(frame.y),
                                static_cast<int>(frame.width), static_cast<int>(frame.height),
                                style::NoZOrder | style::NoCopyBits);
}

bool View::invalidate() {
    if (getWindow() == nullptr) {
        return false;
    }
    // A view whose child window is not there yet (or any more) has nothing to repaint.
    display().invalidateRect(getHandle(), nullptr, true);
    return true;
}

std::intptr_t View::procedure(platform::NativeWindow* native, std::uint32_t code,
                              std::uintptr_t wParam, std::intptr_t lParam) {
    // Handled before the lookup below, since this message is what fills the slot that of() reads.
    if (code == msg::Create) {
        auto* info = reinterpret_cast<const platform::CreateInfo*>(lParam);
        display().setExtra(native, 0, reinterpret_cast<std::intptr_t>(info->parameter));
        return 0;
    }
    View* view = of(native);
    if (view == nullptr) {
        return display().defaultProcedure(native, code, wParam, lParam);
    }
    switch (code) {
    // A move also calls resized, with the size unchanged, so overrides must expect calls in which
    // only the position differs.
    case msg::Move:
        view->frame.x = static_cast<float>(msg::lowWord(lParam));
        view->frame.y = static_cast<float>(msg::highWord(lParam));
        view->resized({view->frame.width, view->frame.height});
        return 0;
    case msg::Size:
        view->frame.width = static_cast<float>(msg::lowWord(lParam));
        view->frame.height = static_cast<float>(msg::highWord(lParam));
        view->resized({view->frame.width, view->frame.height});
        return 0;
    case msg::Paint: {
        platform::PaintInfo info;
        if (display().beginPaint(native, info) != nullptr) {
            // The update rectangle is made one pixel wider and higher than the difference of its
            // edges: left 10 and right 30 give a width of 21.
            graphics::Rect update{static_cast<float>(info.update.left),
                                  static_cast<float>(info.update.top),
                                  static_cast<float>(info.update.right - info.update.left + 1),
                                  static_cast<float>(info.update.bottom - info.update.top + 1)};
            view->paint(view->context, update);
            display().endPaint(native, info);
        }
        return 0;
    }
    // Claims the background as erased, so nothing is drawn over the window before paint runs.
    case msg::EraseBackground:
        return 1;
    case msg::QueryNewPalette:
        return 0;
    case msg::PaletteChanged:
        if (reinterpret_cast<platform::NativeWindow*>(wParam) != native) {
            return 0;
        }
        return display().defaultProcedure(native, code, wParam, lParam);
    default:
        break;
    }
    // With no focus object the keys go to the owner, so the view receives both its keys and its
    // pointer input.
    ForwardingHooks<View, View> hooks(nullptr, view);
    Input::Result input = Input::decode(hooks, native, code, wParam, lParam, &view->mouseInside);
    switch (input.kind) {
    case Input::Kind::NotInput:
        return display().defaultProcedure(native, code, wParam, lParam);
    case Input::Kind::Key:
        return answer(input.taken);
    case Input::Kind::Repeat:
        // No hook ran, so a repeat gets the same answer as a key that was not taken.
        return -1;
    case Input::Kind::Wheel:
        return input.taken ? 1 : 0;
    case Input::Kind::Leave:
        return 0;
    }
    return 0;
}

} // namespace quorin::gui
