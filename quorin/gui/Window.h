#pragma once

#include "quorin/Export.h"
#include "quorin/application/Looper.h"
#include "quorin/container/Chain.h"
#include "quorin/graphics/Point.h"
#include "quorin/graphics/Rect.h"
#include "quorin/gui/Context.h"
#include "quorin/gui/Input.h"
#include "quorin/gui/Size.h"
#include "quorin/gui/View.h"
#include "quorin/platform/PaletteEntry.h"
#include "quorin/system/Signal.h"
#include "quorin/types/String.h"

#include <atomic>
#include <cstdint>

namespace quorin::platform {
struct NativeWindow;
struct NativePalette;
} // namespace quorin::platform

namespace quorin::gui {

// A top-level window of the desktop, on a thread of its own: that thread (the looper's)
// creates the native window, takes its events and destroys it, and every hook below runs on it.
// The window holds its child views, creates and destroys their child windows with its own and
// moves and stretches them by their anchors when its client area changes size.
//
// A subclass calls hide() in its own destructor: until the thread has stopped it may call the
// subclass's hooks, and by the time this class's destructor runs, that part is gone.
class QUORIN_EXPORT Window : public application::Looper {
    QUORIN_CLASS_PATH(Looper, "Window")

public:
    // Framework message codes the window serves.
    static constexpr std::int32_t WINDOW_OPEN = 0x70000001;
    static constexpr std::int32_t WINDOW_CLOSE = 0x70000002;
    static constexpr std::int32_t WINDOW_PAINT_VIEW = 0x70000003;
    static constexpr std::int32_t WINDOW_RESIZE_VIEW = 0x70000004;

    // The bits of the input hooks (see Input).
    static constexpr std::uint32_t MouseShift = Input::MouseShift;
    static constexpr std::uint32_t MouseControl = Input::MouseControl;
    static constexpr std::uint32_t MouseLeftDown = Input::MouseLeftDown;
    static constexpr std::uint32_t MouseMiddleDown = Input::MouseMiddleDown;
    static constexpr std::uint32_t MouseRightDown = Input::MouseRightDown;
    static constexpr std::uint32_t MouseLeftUp = Input::MouseLeftUp;
    static constexpr std::uint32_t MouseMiddleUp = Input::MouseMiddleUp;
    static constexpr std::uint32_t MouseRightUp = Input::MouseRightUp;
    static constexpr std::uint32_t KeyLeftShift = Input::KeyLeftShift;
    static constexpr std::uint32_t KeyRightShift = Input::KeyRightShift;
    static constexpr std::uint32_t KeyLeftControl = Input::KeyLeftControl;
    static constexpr std::uint32_t KeyRightControl = Input::KeyRightControl;
    static constexpr std::uint32_t KeyLeftAlt = Input::KeyLeftAlt;
    static constexpr std::uint32_t KeyRightAlt = Input::KeyRightAlt;
    static constexpr std::uint32_t KeyLeftSystem = Input::KeyLeftSystem;
    static constexpr std::uint32_t KeyRightSystem = Input::KeyRightSystem;

    // The window-class name the windows are registered under.
    static constexpr const char* className = "quorin::gui::window::class";

    Window();
    ~Window() override;

    types::String getName() const override;
    bool handleMessage(application::Message* message) override;

    // Hooks of the window's thread: create the views' child windows, destroy them.
    virtual bool attachViews();
    virtual bool detachViews();
    // The close box. The default hides the window.
    virtual bool closeRequested();
    // The window became the active one, or stopped being it; the defaults pass it on to every
    // view.
    virtual bool activated();
    virtual bool deactivated();
    // The client area moved to `position` (screen coordinates); the default keeps the frame as
    // the last one.
    virtual bool moved(graphics::Point position);
    // The default re-anchors the views by the change since the last time.
    virtual bool resized(Size size);
    // The client area needs painting; the default paints nothing.
    virtual bool paint(Context& context, const graphics::Rect& update);
    // Input of the client area outside the views; the defaults take it.
    virtual bool keyDown(int key);
    virtual bool keyUp(int key);
    virtual bool keyChar(int character, std::uint32_t modifiers);
    virtual bool mouseMoved(graphics::Point point, std::uint32_t buttons);
    virtual bool mouseButton(graphics::Point point, std::uint32_t button);
    // The default hands the wheel to the view with the keyboard focus, if any.
    virtual bool mouseWheel(float delta, std::uint32_t buttons);

    // From another thread: opens the window and waits until its thread has created it. False
    // when it is open. A window whose loop ended without closing it (a hook threw) counts as
    // closed: it opens again.
    bool show();
    // Closes the window, waits, and stops its thread; posts to the window and its views answer
    // false from then on. False when it was not open. A window whose loop ended without closing
    // it (a hook threw) is closed here: the native windows went with its thread. Any number of
    // threads may call show() and hide() at once; they take turns.
    bool hide();

    // Any time. While the window is open, the change is carried out on its thread.
    bool addView(View* view);
    bool removeView(View* view);
    bool removeAllViews();
    void setTitle(const char* text);
    // The client size. While closed the views are re-anchored at once; while open when the
    // window system reports the new size.
    void setSize(Size size);

    // Whether the window is open, its frame now and before the last change, its views, the view
    // with the keyboard focus, its native handle, its drawing context and its size limits.
    bool isOpen() const noexcept { return open.load(std::memory_order_acquire); }
    const graphics::Rect& getFrame() const noexcept { return frame; }
    const graphics::Rect& getLastFrame() const noexcept { return lastFrame; }
    const container::Chain<View>& getViews() const noexcept { return views; }
    View* getFocusView() const noexcept { return focusView; }
    platform::NativeWindow* getHandle() const noexcept { return handle; }
    Context& getContext() noexcept { return context; }
    // The smallest and largest outer size the user may give the window. While the window is
    // open a change reaches the window manager at once.
    void setMinimumSize(Size size);
    void setMaximumSize(Size size);
    Size getMinimumSize() const noexcept { return minimumSize; }
    Size getMaximumSize() const noexcept { return maximumSize; }
    // How much larger than at 96 dpi the desktop wants things drawn (1.0 when it says
    // nothing), as it stands now; any thread.
    float getContentScale() const;

    // The button bits of a pointer message's key-state word.
    static std::uint32_t mouseState(std::uintptr_t keys) { return Input::mouseState(keys); }
    // Inside a key hook the modifier bits of its key event; elsewhere those of the keys held
    // down as the thread's messages showed them.
    static std::uint32_t modifierBits() { return Input::modifierBits(); }

    // The procedure put on every top-level window: it routes the native messages to the hooks.
    static std::intptr_t procedure(platform::NativeWindow* window, std::uint32_t code,
                                   std::uintptr_t wParam, std::intptr_t lParam);

protected:
    // A subclass may set these directly before the window opens; while it is open through
    // setMinimumSize() and setMaximumSize(), which pass them on at once.
    Size minimumSize{2.0f, 2.0f};
    Size maximumSize{4096.0f, 4096.0f};

private:
    struct LogicalPalette {
        std::uint16_t version = 0;
        std::uint16_t count = 0;
        platform::PaletteEntry entries[256];
    };

    bool openNative();
    bool closeNative();
    // Forgets the native window of a loop that ended without closing it, and counts as closed.
    void forgetNative();
    void waitForSignal();
    void outerSize(int& width, int& height) const;
    bool onOwnThread() const;
    View* namedView(application::Message* message) const;
    void limitsChanged();

    container::Chain<View> views;
    graphics::Rect frame;
    graphics::Rect lastFrame;
    types::String title;
    View* focusView = nullptr;
    std::atomic<bool> open{false};
    system::Signal signal;
    Context context;
    platform::NativeWindow* handle = nullptr;
    platform::NativeWindow* deviceContext = nullptr;
    std::uint32_t style = 0;
    LogicalPalette logicalPalette;
    platform::NativePalette* palette = nullptr;
};

} // namespace quorin::gui
