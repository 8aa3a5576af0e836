#pragma once

#include "quorin/Export.h"
#include "quorin/gui/OpenGLDelegate.h"
#include "quorin/gui/View.h"
#include "quorin/platform/Rendering.h"

#include <cstdint>

namespace quorin::graphics3d {
class Context;
}

namespace quorin::platform {
struct NativeGLContext;
} // namespace quorin::platform

namespace quorin::gui {

// A child view that renders with OpenGL. Attaching gives its child window a pixel format, a
// palette where the display needs one and a rendering context current on the window's thread;
// every paint request then makes the context current, calls render() and swaps the buffers.
// A delegate (an interface root drawn over the scene) may take its input and follows its size.
class QUORIN_EXPORT OpenGL : public View {
    QUORIN_CLASS_PATH(View, "OpenGL")

public:
    // The kinds of OpenGL context a view can ask for: the full API with the fixed-function
    // pipeline, the core profile without it, or OpenGL ES.
    using Profile = platform::ContextRequest::Profile;

    // A view over `frame` in its window's client area.
    explicit OpenGL(const graphics::Rect& frame);
    ~OpenGL() override;

    bool attach() override;
    bool detach() override;
    bool resized(Size size) override;
    // Draws one frame; the context is current. The default draws nothing.
    virtual void render();

    // The wheel goes to the delegate while it takes input.
    bool mouseWheel(float delta, std::uint32_t buttons) override;

    // The layer that takes the view's input and follows its size (not owned); null for none.
    // The window's thread.
    void setDelegate(OpenGLDelegate* newDelegate) noexcept { delegate = newDelegate; }
    OpenGLDelegate* getDelegate() const noexcept { return delegate; }

    // The logical palette a format needs: its entry count (2 to the colour bits, at most 256),
    // with `entries` filled from `system` (the system palette's first entries) and then
    // changed: a colour-index format gets black, red, green and blue at 0 to 3, an RGBA format
    // a ramp of each channel by its bits and shift.
    static int buildPalette(const platform::PixelFormat& format,
                            const platform::PaletteColor* system, platform::PaletteColor* entries);

    // The rendering context record and the native context, null until attached; whether the
    // child window was given a palette.
    graphics3d::Context* getContext3d() const noexcept { return context3d; }
    platform::NativeGLContext* getRenderingContext() const noexcept { return renderingContext; }
    bool getPalette() const noexcept { return palette; }

    // What the chosen pixel format has (the requests before attaching).
    std::uint32_t getColorBits() const noexcept { return colorBits; }
    std::uint32_t getAlphaBits() const noexcept { return alphaBits; }
    std::uint32_t getStencilBits() const noexcept { return stencilBits; }
    std::uint32_t getAccumBits() const noexcept { return accumBits; }
    std::uint32_t getDepthBits() const noexcept { return depthBits; }
    std::uint32_t getAuxBuffers() const noexcept { return auxBuffers; }

protected:
    // Keys and text go to the delegate first while it takes input (the interface's focused
    // control gets its say before the view), and to the view's own hooks for what it leaves.
    bool offerKey(int key, bool down) override;
    bool offerText(int character, std::uint32_t modifiers) override;

    // Requests for the pixel format, set by subclasses before the view is attached and
    // replaced by what the chosen format really has.
    std::uint32_t colorBits = 32;
    std::uint32_t alphaBits = 0;
    std::uint32_t stencilBits = 0;
    std::uint32_t accumBits = 0;
    std::uint32_t depthBits = 0;
    std::uint32_t auxBuffers = 0;

    // Requests for the rendering context, set before the view is attached like the ones above.
    // The defaults ask for what a view always had: whatever version the system gives with the
    // fixed-function pipeline, no multisampling, no sRGB, the system's swap interval. A version
    // is a minimum: the system may give a higher one that keeps all of its features. What the
    // system cannot give fails attach with one line to the error sink.
    int glMajor = 1;
    int glMinor = 0;
    Profile glProfile = Profile::Compatibility;
    bool glDebug = false;
    bool glForwardCompatible = false;
    // At least this many samples per pixel (0: none).
    int samples = 0;
    // An sRGB-capable format, with sRGB writes turned on.
    bool srgb = false;
    // Display refreshes a swap waits for (0: none); negative leaves the system's setting.
    int swapInterval = -1;

private:
    // The child window's sink: paints render, input goes to the delegate while it takes it.
    class GLEvents final : public Events {
    public:
        explicit GLEvents(OpenGL& owner) noexcept : Events(owner), gl(owner) {}
        void resized(int width, int height) override;
        void exposed(const platform::WindowRect& area) override;
        bool pointerMoved(const platform::PointerEvent& event) override;
        bool pointerButton(const platform::PointerEvent& event, platform::Button button,
                           bool down) override;
        bool wheel(const platform::PointerEvent& event, float delta) override;
        void pointerEntered(const platform::PointerEvent& event) override;
        void pointerLeft() override;

    private:
        // The delegate while it takes input, else null.
        OpenGLDelegate* taker() const;

        OpenGL& gl;
    };

    // The context part of the requests above.
    platform::ContextRequest contextRequest() const;

    bool choosePixelFormat(platform::PixelFormat& described);
    void makePalette(const platform::PixelFormat& described);
    // Deletes the rendering context (released first if it is current) and its record's claim
    // on it.
    void deleteRenderingContext();

    graphics3d::Context* context3d = nullptr;
    platform::NativeGLContext* renderingContext = nullptr;
    bool palette = false;
    OpenGLDelegate* delegate = nullptr;
    GLEvents glEvents{*this};
};

} // namespace quorin::gui
