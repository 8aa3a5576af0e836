#pragma once

#include "quorin/application/Looper.h"
#include "quorin/container/Chain.h"
#include "quorin/graphics/Point.h"
#include "quorin/graphics/Rect.h"
#include "quorin/gui/Context.h"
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
class Window : public application::Looper {
    QUORIN_CLASS_PATH(Looper, "Window")

public:
    // Framework message codes the window serves.
    static constexpr std::int32_t WINDOW_OPEN = 0x70000001;
    static constexpr std::int32_t WINDOW_CLOSE = 0x70000002;
    static constexpr std::int32_t WINDOW_PAINT_VIEW = 0x70000003;
    static constexpr std::int32_t WINDOW_RESIZE_VIEW = 0x70000004;

    // Button bits of the mouse hooks. For moves and the wheel each button has exactly one of
    // its two bits set, plus shift and control when held; a button hook gets one transition.
    static constexpr std::uint32_t MouseShift = 0x00003;
    static constexpr std::uint32_t MouseControl = 0x0000C;
    static constexpr std::uint32_t MouseLeftDown = 0x01000;
    static constexpr std::uint32_t MouseMiddleDown = 0x02000;
    static constexpr std::uint32_t MouseRightDown = 0x04000;
    static constexpr std::uint32_t MouseLeftUp = 0x10000;
    static constexpr std::uint32_t MouseMiddleUp = 0x20000;
    static constexpr std::uint32_t MouseRightUp = 0x40000;

    // Modifier bits of keyChar.
    static constexpr std::uint32_t KeyLeftShift = 0x01;
    static constexpr std::uint32_t KeyRightShift = 0x02;
    static constexpr std::uint32_t KeyLeftControl = 0x04;
    static constexpr std::uint32_t KeyRightControl = 0x08;
    static constexpr std::uint32_t KeyLeftAlt = 0x10;
    static constexpr std::uint32_t KeyRightAlt = 0x20;
    static constexpr std::uint32_t KeyLeftSystem = 0x40;
    static constexpr std::uint32_t KeyRightSystem = 0x80;

    static constexpr const char* className = "quorin::gui::window::class";

    Window();
    ~Window() override;

    types::String getName() const override;
    bool handleMessage(application::Message* message) override;

    virtual bool attachViews();
    virtual bool detachViews();
    // The close box. The default hides the window.
    virtual bool closeRequested();
    virtual bool activated();
    virtual bool deactivated();
    virtual bool moved(graphics::Point position);
    // The default re-anchors the views by the change since the last time.
    virtual bool resized(Size size);
    virtual bool paint(Context& context, const graphics::Rect& update);
    virtual bool keyDown(int key);
    virtual bool keyUp(int key);
    virtual bool keyChar(int character, std::uint32_t modifiers);
    virtual bool mouseMoved(graphics::Point point, std::uint32_t buttons);
    virtual bool mouseButton(graphics::Point point, std::uint32_t button);
    virtual bool mouseWheel(float delta, std::uint32_t buttons);

    // From another thread: opens the window and waits until its thread has created it.
    bool show();
    // Closes the window, waits, and stops its thread. False when it was not open. Returns also
    // when the window's loop has ended without closing it (a hook threw).
    bool hide();

    // Any time. While the window is open, the change is carried out on its thread.
    bool addView(View* view);
    bool removeView(View* view);
    bool removeAllViews();
    void setTitle(const char* text);
    // The client size. While closed the views are re-anchored at once; while open when the
    // window system reports the new size.
    void setSize(Size size);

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

    // The button bits of a pointer message's key-state word.
    static std::uint32_t mouseState(std::uintptr_t keys);
    // The modifier bits of the keys held down now, as the thread's messages showed them.
    static std::uint32_t modifierBits();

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
