#pragma once

#include "quorin/Export.h"
#include "quorin/application/Looper.h"
#include "quorin/container/Chain.h"
#include "quorin/graphics/Point.h"
#include "quorin/graphics/Rect.h"
#include "quorin/gui/Context.h"
#include "quorin/gui/Size.h"
#include "quorin/gui/View.h"
#include "quorin/platform/WindowEvents.h"
#include "quorin/system/Signal.h"
#include "quorin/types/String.h"

#include <atomic>
#include <cstdint>

namespace quorin::platform {
struct NativeWindow;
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

    // Modifier bits of keyChar (and of modifierBits() inside the key hooks): the keys held
    // when the key event happened.
    static constexpr std::uint32_t KeyLeftShift = platform::modifier::LeftShift;
    static constexpr std::uint32_t KeyRightShift = platform::modifier::RightShift;
    static constexpr std::uint32_t KeyLeftControl = platform::modifier::LeftControl;
    static constexpr std::uint32_t KeyRightControl = platform::modifier::RightControl;
    static constexpr std::uint32_t KeyLeftAlt = platform::modifier::LeftAlt;
    static constexpr std::uint32_t KeyRightAlt = platform::modifier::RightAlt;
    static constexpr std::uint32_t KeyLeftSystem = platform::modifier::LeftSystem;
    static constexpr std::uint32_t KeyRightSystem = platform::modifier::RightSystem;

    // The name the window system files the windows under.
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
    // Gives `view` the keyboard focus: keys and text reach its hooks first, and the wheel
    // through the default mouseWheel. Null clears it. The view that loses it gets focusLost().
    // False, with nothing changed, for a view that is not one of this window's. While the
    // window is open, the change is carried out on its thread.
    bool setFocusView(View* view);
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
    // The pointer's shape over the client area where no view shows one of its own (the arrow
    // unless set). Any thread: while the window is open it shows at once.
    void setCursor(platform::PointerShape shape);
    platform::PointerShape getCursor() const noexcept {
        return cursor.load(std::memory_order_acquire);
    }

    // The button bits of the mouse hooks for a pointer with these Button and modifier bits
    // held, and the transition bit of one button going down or up.
    static std::uint32_t mouseState(std::uint32_t buttons, std::uint32_t modifiers) noexcept;
    static std::uint32_t buttonBit(platform::Button button, bool down) noexcept;
    // Inside a key hook the modifier bits of its key event; elsewhere those of the keys held
    // down as the thread's events showed them.
    static std::uint32_t modifierBits();

protected:
    // A subclass may set these directly before the window opens; while it is open through
    // setMinimumSize() and setMaximumSize(), which pass them on at once.
    Size minimumSize{2.0f, 2.0f};
    Size maximumSize{4096.0f, 4096.0f};

private:
    // What the native window reports, turned into the hooks above.
    class Events final : public platform::WindowEvents {
    public:
        explicit Events(Window& owner) noexcept : window(owner) {}
        void created(platform::NativeWindow* native) override;
        void destroyed() override;
        void moved(int x, int y) override;
        void resized(int width, int height) override;
        void exposed(const platform::WindowRect& area) override;
        void closeRequested() override;
        void activated(bool active) override;
        void focusChanged(bool focused) override;
        bool key(const platform::KeyEvent& event) override;
        bool text(std::uint32_t codePoint, std::uint32_t modifiers) override;
        bool pointerMoved(const platform::PointerEvent& event) override;
        bool pointerButton(const platform::PointerEvent& event, platform::Button button,
                           bool down) override;
        bool wheel(const platform::PointerEvent& event, float delta) override;
        void pointerEntered(const platform::PointerEvent& event) override;
        void pointerLeft() override;

    private:
        Window& window;
    };

    bool openNative();
    bool closeNative();
    // Forgets the native window of a loop that ended without closing it, and counts as closed.
    void forgetNative();
    void waitForSignal();
    bool onOwnThread() const;
    // Whether a change asked for now has to be carried out by the window's thread.
    bool needsOwner() const;
    View* namedView(application::Message* message) const;
    void limitsChanged();
    // Keys and text: to the focus view first, to the window's own hooks when it takes none.
    bool routeKey(int key, bool down);
    bool routeText(int character, std::uint32_t modifiers);

    container::Chain<View> views;
    graphics::Rect frame;
    graphics::Rect lastFrame;
    types::String title;
    View* focusView = nullptr;
    std::atomic<bool> open{false};
    system::Signal signal;
    Context context;
    platform::NativeWindow* handle = nullptr;
    // The window was given a logical palette (palette displays only).
    bool palette = false;
    std::atomic<platform::PointerShape> cursor{platform::PointerShape::Arrow};
    std::atomic<bool> cursorSet{false};
    Events events{*this};
};

} // namespace quorin::gui
