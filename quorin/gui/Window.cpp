#include "quorin/gui/Window.h"

#include "quorin/application/Application.h"
#include "quorin/application/Message.h"
#include "quorin/platform/Display.h"
#include "quorin/platform/Rendering.h"
#include "quorin/platform/VirtualKey.h"
#include "quorin/system/Thread.h"

namespace quorin::gui {

using platform::display;

namespace {

// The window system went away for good, and the program's windows with it: the program cannot
// go on, and its application is asked to end (run() then answers false).
void quitOnLostDisplay() {
    if (application::Application* program = application::Application::current()) {
        program->quitWithFailure();
    }
}

// The modifiers of the key event whose hook runs on this thread; a hook that asks for the
// modifiers gets those of its key event, not whatever the keyboard shows by then.
thread_local bool inKeyHook = false;
thread_local std::uint32_t keyHookModifiers = 0;

class KeyHookScope {
public:
    explicit KeyHookScope(std::uint32_t modifiers)
        : wasInside(inKeyHook), previous(keyHookModifiers) {
        inKeyHook = true;
        keyHookModifiers = modifiers;
    }
    ~KeyHookScope() {
        inKeyHook = wasInside;
        keyHookModifiers = previous;
    }
    KeyHookScope(const KeyHookScope&) = delete;
    KeyHookScope& operator=(const KeyHookScope&) = delete;

private:
    bool wasInside;
    std::uint32_t previous;
};

std::uint32_t heldModifiers() {
    namespace key = platform::key;
    auto held = [](int virtualKey) { return display().keyState(virtualKey) < 0; };
    std::uint32_t bits = 0;
    if (held(key::LeftShift))
        bits |= Window::KeyLeftShift;
    if (held(key::RightShift))
        bits |= Window::KeyRightShift;
    if (held(key::LeftControl))
        bits |= Window::KeyLeftControl;
    if (held(key::RightControl))
        bits |= Window::KeyRightControl;
    if (held(key::LeftAlt))
        bits |= Window::KeyLeftAlt;
    if (held(key::RightAlt))
        bits |= Window::KeyRightAlt;
    if (held(key::LeftSystem))
        bits |= Window::KeyLeftSystem;
    if (held(key::RightSystem))
        bits |= Window::KeyRightSystem;
    if (held(key::Application))
        bits |= Window::KeyLeftSystem | Window::KeyRightSystem;
    return bits;
}

int truncated(float value) {
    return static_cast<int>(value);
}

// A view change asked for on another thread, carried out on the window's.
struct ViewChange {
    enum Kind { Add, Remove, RemoveAll, Focus };
    Window* window;
    View* view;
    Kind kind;
    bool result = false;
};

void changeViews(void* context) {
    auto* change = static_cast<ViewChange*>(context);
    switch (change->kind) {
    case ViewChange::Add:
        change->result = change->window->addView(change->view);
        break;
    case ViewChange::Remove:
        change->result = change->window->removeView(change->view);
        break;
    case ViewChange::RemoveAll:
        change->result = change->window->removeAllViews();
        break;
    case ViewChange::Focus:
        change->result = change->window->setFocusView(change->view);
        break;
    }
}

// Runs the change on the window's thread; false when the window went before it got to it.
bool onOwner(platform::NativeWindow* native, ViewChange change) {
    if (!display().runOnOwner(native, &changeViews, &change)) {
        return false;
    }
    return change.result;
}

} // namespace

std::uint32_t Window::mouseState(std::uint32_t buttons, std::uint32_t modifiers) noexcept {
    auto held = [buttons](platform::Button button) {
        return (buttons & static_cast<std::uint32_t>(button)) != 0;
    };
    std::uint32_t bits = 0;
    bits |= held(platform::Button::Left) ? MouseLeftDown : MouseLeftUp;
    bits |= held(platform::Button::Middle) ? MouseMiddleDown : MouseMiddleUp;
    bits |= held(platform::Button::Right) ? MouseRightDown : MouseRightUp;
    if ((modifiers & platform::modifier::Shift) != 0) {
        bits |= MouseShift;
    }
    if ((modifiers & platform::modifier::Control) != 0) {
        bits |= MouseControl;
    }
    return bits;
}

std::uint32_t Window::buttonBit(platform::Button button, bool down) noexcept {
    switch (button) {
    case platform::Button::Left:
        return down ? MouseLeftDown : MouseLeftUp;
    case platform::Button::Middle:
        return down ? MouseMiddleDown : MouseMiddleUp;
    case platform::Button::Right:
        return down ? MouseRightDown : MouseRightUp;
    }
    return 0;
}

std::uint32_t Window::modifierBits() {
    return inKeyHook ? keyHookModifiers : heldModifiers();
}

Window::Window() = default;

Window::~Window() {
    hide();
    // A thread that ended on its own (the window hid itself) is given up here, before the
    // window's part of the object goes.
    stop();
    // A poster still inside a post finds the window whole.
    closePosts();
    removeAllViews();
    context.clear();
}

types::String Window::getName() const {
    return title;
}

float Window::getContentScale() const {
    return display().contentScale();
}

bool Window::onOwnThread() const {
    system::Thread* thread = getThread();
    return thread != nullptr && thread == system::Thread::current();
}

void Window::waitForSignal() {
    signal.wait();
    signal.reset();
}

void Window::forgetNative() {
    handle = nullptr;
    palette = false;
    context.clear();
    focusView = nullptr;
    open.store(false, std::memory_order_release);
}

bool Window::show() {
    if (onOwnThread()) {
        return false; // open, or on its way to close
    }
    // One show() or hide() at a time: each changes the thread and the native state together.
    system::Mutex::Guard hold(lifecycle());
    if (isRunning()) {
        return false;
    }
    if (isOpen()) {
        // The loop ended without closing (a hook threw); its native windows went with it.
        forgetNative();
    }
    // Gives up a thread that ended on its own after the window hid itself from it.
    stop();
    if (!start()) {
        return false;
    }
    // Waits only for a handshake that reached the loop: none would ever answer one that did not.
    if (!send(this, WINDOW_OPEN)) {
        stop();
        return false;
    }
    waitForSignal();
    return isOpen();
}

bool Window::hide() {
    if (onOwnThread()) {
        // From a hook: closes at once; the loop ends after the hook returns.
        if (!isOpen()) {
            return false;
        }
        send(this, WINDOW_CLOSE);
        stop();
        signal.reset(); // the close's, which nobody waits for
        return true;
    }
    system::Mutex::Guard hold(lifecycle());
    if (!isOpen()) {
        return false;
    }
    // No wait on the handshake: the request may never be handled, when the loop has ended (a
    // hook threw) or ends before it (the window closed itself on its own thread, and its quit
    // is queued ahead). Stopping the looper waits for its thread, which handles every message
    // queued ahead of the quit, so once it returns the close has happened or never will.
    if (isRunning()) {
        send(this, WINDOW_CLOSE);
    }
    stop();
    signal.reset();
    if (isOpen()) {
        // The thread ended without closing; its native windows went with it.
        forgetNative();
    }
    return true;
}

bool Window::handleMessage(application::Message* message) {
    switch (message->getWhat()) {
    case WINDOW_OPEN:
        return openNative();
    case WINDOW_CLOSE:
        return closeNative();
    case WINDOW_PAINT_VIEW: {
        // Painted at once, into the window's own drawable: nothing waits in an update region.
        View* view = namedView(message);
        if (view != nullptr && handle != nullptr) {
            view->paint(context, view->getBounds());
        }
        return true;
    }
    case WINDOW_RESIZE_VIEW:
        if (View* view = namedView(message)) {
            view->resized(Size{view->getFrame().width, view->getFrame().height});
        }
        return true;
    default:
        return Looper::handleMessage(message);
    }
}

// The view a message's "view" parameter names, when it is one of this window's views. Anyone
// may post the message, from any thread, so the pointer may be stale or name anything at all;
// the chain is only changed on this thread while the window is open.
View* Window::namedView(application::Message* message) const {
    application::Message::Parameter* parameter = message->findParameter("view");
    void* named = parameter != nullptr ? parameter->getPointer() : nullptr;
    for (View* view : views) {
        if (view == named) {
            return view;
        }
    }
    return nullptr;
}

bool Window::openNative() {
    static const bool lostHandled = (display().setLostHandler(&quitOnLostDisplay), true);
    (void)lostHandled;
    platform::WindowOptions options;
    options.className = className;
    options.title = title.getText();
    options.width = truncated(frame.width);
    options.height = truncated(frame.height);
    options.minimumWidth = truncated(minimumSize.width);
    options.minimumHeight = truncated(minimumSize.height);
    options.maximumWidth = truncated(maximumSize.width);
    options.maximumHeight = truncated(maximumSize.height);
    // Shown once the views are in it.
    options.visible = false;
    platform::NativeWindow* created = display().createWindow(options, &events);
    if (created == nullptr) {
        handle = nullptr;
        stop();
        signal.set();
        return false;
    }
    handle = created;
    if (cursorSet.load(std::memory_order_acquire)) {
        display().setCursor(handle, getCursor());
    }
    if (platform::rendering().isPaletteDevice(handle)) {
        platform::PaletteColor colors[256];
        const int count = platform::rendering().systemPalette(0, 256, colors);
        palette = platform::rendering().setPalette(handle, colors, count > 0 ? count : 256);
    }
    platform::WindowRect client;
    display().getClientRect(handle, client);
    int x = client.left;
    int y = client.top;
    display().clientToScreen(handle, x, y);
    frame = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(client.width()),
             static_cast<float>(client.height())};
    context.set(handle, handle);
    focusView = nullptr;
    open.store(true, std::memory_order_release);
    signal.set();
    attachViews();
    display().show(handle, true);
    display().update(handle);
    return true;
}

bool Window::closeNative() {
    detachViews();
    if (handle != nullptr && display().destroyWindow(handle)) {
        handle = nullptr;
        palette = false;
        context.clear();
    }
    open.store(false, std::memory_order_release);
    focusView = nullptr;
    signal.set();
    return true;
}

bool Window::attachViews() {
    for (View* view : views) {
        view->attach();
    }
    return true;
}

bool Window::detachViews() {
    for (View* view : views) {
        view->detach();
    }
    return true;
}

bool Window::closeRequested() {
    return hide();
}

bool Window::activated() {
    for (View* view : views) {
        view->activated();
    }
    return true;
}

bool Window::deactivated() {
    for (View* view : views) {
        view->deactivated();
    }
    return true;
}

bool Window::moved(graphics::Point) {
    lastFrame = frame;
    return true;
}

bool Window::resized(Size) {
    float dw = frame.width - lastFrame.width;
    float dh = frame.height - lastFrame.height;
    if (dw != 0.0f || dh != 0.0f) {
        for (View* view : views) {
            std::uint32_t mask = view->autoresizeMask;
            if (mask == 0) {
                continue;
            }
            view->frame = View::reanchored(view->frame, mask, dw, dh);
            view->applyFrame();
        }
    }
    lastFrame = frame;
    return true;
}

bool Window::paint(Context&, const graphics::Rect&) {
    return true;
}

bool Window::keyDown(int) {
    return true;
}

bool Window::keyUp(int) {
    return true;
}

bool Window::keyChar(int, std::uint32_t) {
    return true;
}

bool Window::mouseMoved(graphics::Point, std::uint32_t) {
    return true;
}

bool Window::mouseButton(graphics::Point, std::uint32_t) {
    return true;
}

bool Window::mouseWheel(float delta, std::uint32_t buttons) {
    if (focusView != nullptr) {
        return focusView->mouseWheel(delta, buttons);
    }
    return true;
}

bool Window::needsOwner() const {
    return isOpen() && handle != nullptr && !onOwnThread();
}

void Window::setCursor(platform::PointerShape shape) {
    cursor.store(shape, std::memory_order_release);
    cursorSet.store(true, std::memory_order_release);
    if (isOpen()) {
        showCursorOn(handle, shape);
    }
}

bool Window::setFocusView(View* view) {
    if (view != nullptr && view->getWindow() != this) {
        return false;
    }
    if (needsOwner()) {
        return onOwner(handle, {this, view, ViewChange::Focus});
    }
    View* loser = focusView;
    if (loser == view) {
        return true;
    }
    // Set first, so the loser's hook sees where the focus went.
    focusView = view;
    if (loser != nullptr) {
        loser->focusLost();
    }
    return true;
}

bool Window::routeKey(int key, bool down) {
    if (View* focus = focusView; focus != nullptr) {
        if (focus->offerKey(key, down)) {
            return true;
        }
    }
    return down ? keyDown(key) : keyUp(key);
}

bool Window::routeText(int character, std::uint32_t modifiers) {
    if (View* focus = focusView; focus != nullptr && focus->offerText(character, modifiers)) {
        return true;
    }
    return keyChar(character, modifiers);
}

bool Window::addView(View* view) {
    if (view == nullptr || view->getWindow() != nullptr || view->parent != nullptr) {
        return false;
    }
    if (needsOwner()) {
        return onOwner(handle, {this, view, ViewChange::Add});
    }
    views.append(view);
    addHandler(view);
    view->window.store(this, std::memory_order_release);
    if (isOpen()) {
        view->attach();
    }
    return true;
}

bool Window::removeView(View* view) {
    if (view == nullptr || view->getWindow() != this || view->parent != nullptr) {
        return false;
    }
    if (needsOwner()) {
        return onOwner(handle, {this, view, ViewChange::Remove});
    }
    // The chains' references go below; the caller's may be the only one left after.
    view->retain();
    if (focusView == view) {
        view->focusLost();
        focusView = nullptr;
    }
    if (isOpen()) {
        view->detach();
    }
    view->window.store(nullptr, std::memory_order_release);
    views.remove(view);
    removeHandler(view);
    view->release();
    return true;
}

bool Window::removeAllViews() {
    if (needsOwner()) {
        return onOwner(handle, {this, nullptr, ViewChange::RemoveAll});
    }
    if (focusView != nullptr) {
        focusView->focusLost();
        focusView = nullptr;
    }
    while (View* view = views.first()) {
        view->retain();
        if (isOpen()) {
            view->detach();
        }
        view->window.store(nullptr, std::memory_order_release);
        views.remove(view);
        removeHandler(view);
        view->release();
    }
    return true;
}

void Window::setTitle(const char* text) {
    title = text != nullptr ? text : "";
    if (isOpen() && handle != nullptr) {
        display().setTitle(handle, title.getText());
    }
}

void Window::setMinimumSize(Size size) {
    minimumSize = size;
    limitsChanged();
}

void Window::setMaximumSize(Size size) {
    maximumSize = size;
    limitsChanged();
}

void Window::limitsChanged() {
    if (isOpen() && handle != nullptr) {
        display().setSizeLimits(handle, truncated(minimumSize.width), truncated(minimumSize.height),
                                truncated(maximumSize.width), truncated(maximumSize.height));
    }
}

void Window::setSize(Size size) {
    if (!isOpen() || handle == nullptr) {
        frame.width = size.width;
        frame.height = size.height;
        resized(size);
        return;
    }
    // The frame itself is the window thread's: it takes the new size from the window system's
    // report, so only the request is made from here.
    display().setGeometry(handle, 0, 0, truncated(size.width), truncated(size.height), false, true);
}

// The native window's events. Only the window's thread calls them.

void Window::Events::created(platform::NativeWindow* native) {
    window.handle = native;
}

void Window::Events::destroyed() {}

void Window::Events::moved(int x, int y) {
    window.frame.x = static_cast<float>(x);
    window.frame.y = static_cast<float>(y);
    window.moved({window.frame.x, window.frame.y});
}

void Window::Events::resized(int width, int height) {
    window.frame.width = static_cast<float>(width);
    window.frame.height = static_cast<float>(height);
    window.resized({window.frame.width, window.frame.height});
}

void Window::Events::exposed(const platform::WindowRect& area) {
    // One unit wider and taller than the area, as the paint hooks have always had it.
    const graphics::Rect update{static_cast<float>(area.left), static_cast<float>(area.top),
                                static_cast<float>(area.right - area.left + 1),
                                static_cast<float>(area.bottom - area.top + 1)};
    window.paint(window.context, update);
}

void Window::Events::closeRequested() {
    window.closeRequested();
}

void Window::Events::activated(bool active) {
    if (active) {
        window.activated();
    } else {
        window.deactivated();
    }
}

void Window::Events::focusChanged(bool) {}

bool Window::Events::key(const platform::KeyEvent& event) {
    // A held key calls its hooks once down and once up.
    if (event.down && event.repeat) {
        return false;
    }
    KeyHookScope scope(event.modifiers);
    return window.routeKey(event.key, event.down);
}

bool Window::Events::text(std::uint32_t codePoint, std::uint32_t modifiers) {
    KeyHookScope scope(modifiers);
    return window.routeText(static_cast<int>(codePoint), modifiers);
}

bool Window::Events::pointerMoved(const platform::PointerEvent& event) {
    return window.mouseMoved({static_cast<float>(event.x), static_cast<float>(event.y)},
                             mouseState(event.buttons, event.modifiers));
}

bool Window::Events::pointerButton(const platform::PointerEvent& event, platform::Button button,
                                   bool down) {
    return window.mouseButton({static_cast<float>(event.x), static_cast<float>(event.y)},
                              buttonBit(button, down));
}

bool Window::Events::wheel(const platform::PointerEvent& event, float delta) {
    return window.mouseWheel(delta, mouseState(event.buttons, event.modifiers));
}

void Window::Events::pointerEntered(const platform::PointerEvent&) {}

void Window::Events::pointerLeft() {}

} // namespace quorin::gui
