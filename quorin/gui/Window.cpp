#include "quorin/gui/Window.h"

#include "quorin/application/Application.h"
#include "quorin/application/Message.h"
#include "quorin/gui/ForwardingHooks.h"
#include "quorin/platform/CreateInfo.h"
#include "quorin/platform/Display.h"
#include "quorin/platform/MinMaxInfo.h"
#include "quorin/platform/WindowMessage.h"
#include "quorin/platform/WindowStyle.h"
#include "quorin/system/Thread.h"

namespace quorin::gui {

namespace msg = platform::message;
namespace style = platform::style;
using platform::display;

namespace {

// Caption, system menu, sizing border and maximize box; no minimize box.
constexpr std::uint32_t windowStyle = 0x00CD0000;

// Window messages the window sends itself so that view changes asked for on another thread
// happen on its own: the child windows and the handler chain belong to it.
constexpr std::uint32_t AddViewMessage = msg::User + 0x70;
constexpr std::uint32_t RemoveViewMessage = msg::User + 0x71;
constexpr std::uint32_t RemoveAllViewsMessage = msg::User + 0x72;

// The window system went away for good, and the program's windows with it: the program cannot
// go on, and its application is asked to end (run() then answers false).
void quitOnLostDisplay() {
    if (application::Application* program = application::Application::current()) {
        program->quitWithFailure();
    }
}

void registerWindowClass() {
    static const bool lostHandled = (display().setLostHandler(&quitOnLostDisplay), true);
    (void)lostHandled;
    if (display().isClassRegistered(Window::className)) {
        return;
    }
    platform::WindowClass windowClass;
    windowClass.name = Window::className;
    windowClass.procedure = &Window::procedure;
    windowClass.style = style::VerticalRedraw | style::HorizontalRedraw | style::OwnDeviceContext;
    windowClass.extraBytes = 0;
    display().registerClass(windowClass);
}

} // namespace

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

void Window::outerSize(int& width, int& height) const {
    platform::WindowRect rect{static_cast<int>(frame.x), static_cast<int>(frame.y),
                              static_cast<int>(frame.x) + static_cast<int>(frame.width),
                              static_cast<int>(frame.y) + static_cast<int>(frame.height)};
    display().adjustWindowRect(rect, style, style::ClientEdge);
    width = rect.width();
    height = rect.height();
}

void Window::forgetNative() {
    handle = nullptr;
    deviceContext = nullptr;
    palette = nullptr;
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
        View* view = namedView(message);
        platform::PaintInfo info;
        if (view != nullptr && handle != nullptr && display().beginPaint(handle, info) != nullptr) {
            view->paint(context, view->getBounds());
            display().endPaint(handle, info);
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
    registerWindowClass();
    style = windowStyle;
    int width;
    int height;
    outerSize(width, height);
    platform::NativeWindow* created = display().createWindow(
        className, title.getText(), style, style::ClientEdge, style::DefaultPosition,
        style::DefaultPosition, width, height, nullptr, this);
    platform::NativeWindow* drawable =
        created != nullptr ? display().getDrawable(created) : nullptr;
    if (created == nullptr || drawable == nullptr) {
        if (created != nullptr) {
            display().destroyWindow(created);
        }
        stop();
        signal.set();
        return false;
    }
    handle = created;
    deviceContext = drawable;
    if (display().isPaletteDevice(deviceContext)) {
        logicalPalette.version = 0x300;
        logicalPalette.count = 256;
        display().getSystemPaletteEntries(0, 256, logicalPalette.entries);
        palette = display().createPalette(logicalPalette.entries, logicalPalette.count);
        if (palette != nullptr) {
            platform::NativePalette* previous =
                display().selectPalette(deviceContext, palette, false);
            if (previous != nullptr) {
                display().deletePalette(previous);
            }
        }
    }
    platform::WindowRect client;
    display().getClientRect(handle, client);
    int x = client.left;
    int y = client.top;
    display().clientToScreen(handle, x, y);
    frame = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(client.width()),
             static_cast<float>(client.height())};
    context.set(handle, deviceContext);
    focusView = nullptr;
    open.store(true, std::memory_order_release);
    signal.set();
    attachViews();
    display().showWindow(handle, style::Show);
    display().updateWindow(handle);
    return true;
}

bool Window::closeNative() {
    detachViews();
    if (handle != nullptr) {
        bool destroyed = true;
        if (palette != nullptr) {
            display().unrealizePalette(palette);
            display().deletePalette(palette);
        }
        deviceContext = nullptr;
        if (!display().destroyWindow(handle)) {
            destroyed = false;
        }
        if (destroyed) {
            handle = nullptr;
            palette = nullptr;
            context.clear();
        }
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

bool Window::addView(View* view) {
    if (view == nullptr || view->getWindow() != nullptr || view->parent != nullptr) {
        return false;
    }
    if (isOpen() && handle != nullptr && !onOwnThread()) {
        return display().sendMessage(handle, AddViewMessage, 0,
                                     reinterpret_cast<std::intptr_t>(view)) != 0;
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
    if (isOpen() && handle != nullptr && !onOwnThread()) {
        return display().sendMessage(handle, RemoveViewMessage, 0,
                                     reinterpret_cast<std::intptr_t>(view)) != 0;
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
    if (isOpen() && handle != nullptr && !onOwnThread()) {
        return display().sendMessage(handle, RemoveAllViewsMessage, 0, 0) != 0;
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
        display().setWindowText(handle, title.getText());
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
    // A position request that neither moves nor sizes has the window system read the limits
    // again and pass them on to the window manager, which enforces them from then on.
    if (isOpen() && handle != nullptr) {
        display().setWindowPosition(handle, 0, 0, 0, 0,
                                    style::NoZOrder | style::NoMove | style::NoSize);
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
    // report, so only the request is made from here (the position does not matter to it).
    platform::WindowRect rect{0, 0, static_cast<int>(size.width), static_cast<int>(size.height)};
    display().adjustWindowRect(rect, style, style::ClientEdge);
    display().setWindowPosition(handle, 0, 0, rect.width(), rect.height(),
                                style::NoZOrder | style::NoMove | style::NoCopyBits);
}

std::intptr_t Window::procedure(platform::NativeWindow* native, std::uint32_t code,
                                std::uintptr_t wParam, std::intptr_t lParam) {
    auto* window = reinterpret_cast<Window*>(display().getUserData(native));
    if (code == msg::Create) {
        auto* info = reinterpret_cast<const platform::CreateInfo*>(lParam);
        display().setUserData(native, reinterpret_cast<std::intptr_t>(info->parameter));
        return 0;
    }
    if (window == nullptr) {
        if (code == msg::GetMinMaxInfo) {
            return 1;
        }
        return display().defaultProcedure(native, code, wParam, lParam);
    }
    switch (code) {
    case msg::Move: {
        platform::WindowRect client;
        display().getClientRect(native, client);
        int x = client.left;
        int y = client.top;
        display().clientToScreen(native, x, y);
        window->frame.x = static_cast<float>(x);
        window->frame.y = static_cast<float>(y);
        window->moved({window->frame.x, window->frame.y});
        return 0;
    }
    case msg::Size: {
        platform::WindowRect client;
        display().getClientRect(native, client);
        window->frame.width = static_cast<float>(client.width());
        window->frame.height = static_cast<float>(client.height());
        window->resized({window->frame.width, window->frame.height});
        return 0;
    }
    case msg::Activate: {
        std::uintptr_t kind = wParam & 0xFFFF;
        if (kind == msg::ActivateActive || kind == msg::ActivateClick) {
            window->activated();
        } else {
            window->deactivated();
        }
        return 0;
    }
    case msg::Paint: {
        platform::PaintInfo info;
        if (display().beginPaint(native, info) != nullptr) {
            graphics::Rect update{static_cast<float>(info.update.left),
                                  static_cast<float>(info.update.top),
                                  static_cast<float>(info.update.right - info.update.left + 1),
                                  static_cast<float>(info.update.bottom - info.update.top + 1)};
            window->paint(window->context, update);
            display().endPaint(native, info);
        }
        return 0;
    }
    case msg::Close:
        window->closeRequested();
        return 0;
    case msg::EraseBackground:
        return 1;
    case msg::GetMinMaxInfo: {
        auto* info = reinterpret_cast<platform::MinMaxInfo*>(lParam);
        info->minTrackWidth = static_cast<int>(window->minimumSize.width);
        info->minTrackHeight = static_cast<int>(window->minimumSize.height);
        info->maxTrackWidth = static_cast<int>(window->maximumSize.width);
        info->maxTrackHeight = static_cast<int>(window->maximumSize.height);
        return 0;
    }
    case msg::QueryNewPalette:
        if (window->palette != nullptr) {
            display().selectPalette(window->deviceContext, window->palette, false);
            display().realizePalette(window->deviceContext);
            return 1;
        }
        return 0;
    case msg::PaletteChanged:
        if (reinterpret_cast<platform::NativeWindow*>(wParam) == native ||
            window->palette == nullptr) {
            return 0;
        }
        display().selectPalette(window->deviceContext, window->palette, true);
        return display().realizePalette(window->deviceContext) != 0 ? 1 : 0;
    case AddViewMessage:
        return window->addView(reinterpret_cast<View*>(lParam)) ? 1 : 0;
    case RemoveViewMessage:
        return window->removeView(reinterpret_cast<View*>(lParam)) ? 1 : 0;
    case RemoveAllViewsMessage:
        return window->removeAllViews() ? 1 : 0;
    default:
        break;
    }
    // Keys go to the focus view when there is one.
    ForwardingHooks<View, Window> hooks(window->focusView, window);
    Input::Result input = Input::decode(hooks, native, code, wParam, lParam, nullptr);
    switch (input.kind) {
    case Input::Kind::NotInput:
        return display().defaultProcedure(native, code, wParam, lParam);
    case Input::Kind::Wheel:
        return input.taken ? 1 : 0;
    default:
        return 0;
    }
}

} // namespace quorin::gui
