#pragma once

#include "quorin/Export.h"
#include "quorin/gui/View.h"
#include "quorin/platform/PaletteEntry.h"
#include "quorin/platform/Rendering.h"

#include <cstdint>

namespace quorin::graphics3d {
class Context;
}

namespace quorin::platform {
struct NativeGLContext;
struct NativePalette;
} // namespace quorin::platform

namespace quorin::gui {

// A child view that renders with OpenGL. Attaching gives its child window a pixel format, a
// palette where the display needs one and a rendering context current on the window's thread;
// every paint request then makes the context current, calls render() and swaps the buffers.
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

    // The procedure put on the child window: paints render, palette messages realize the
    // view's palette, the rest goes to the view procedure.
    static std::intptr_t procedure(platform::NativeWindow* window, std::uint32_t code,
                                   std::uintptr_t wParam, std::intptr_t lParam);

    // The logical palette a format needs: its entry count (2 to the colour bits, at most 256),
    // with `entries` filled from `system` (the system palette's first entries) and then
    // changed: a colour-index format gets black, red, green and blue at 0 to 3, an RGBA format
    // a ramp of each channel by its bits and shift.
    static int buildPalette(const platform::PixelFormat& format,
                            const platform::PaletteEntry* system, platform::PaletteEntry* entries);

    // The rendering context record, the native context and the palette; null until attached.
    graphics3d::Context* getContext3d() const noexcept { return context3d; }
    platform::NativeGLContext* getRenderingContext() const noexcept { return renderingContext; }
    platform::NativePalette* getPalette() const noexcept { return palette; }

    // What the chosen pixel format has (the requests before attaching).
    std::uint32_t getColorBits() const noexcept { return colorBits; }
    std::uint32_t getAlphaBits() const noexcept { return alphaBits; }
    std::uint32_t getStencilBits() const noexcept { return stencilBits; }
    std::uint32_t getAccumBits() const noexcept { return accumBits; }
    std::uint32_t getDepthBits() const noexcept { return depthBits; }
    std::uint32_t getAuxBuffers() const noexcept { return auxBuffers; }

protected:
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
    // The context part of the requests above.
    platform::ContextRequest contextRequest() const;

    bool choosePixelFormat(platform::PixelFormat& described);
    void makePalette(const platform::PixelFormat& described);
    void realize();
    // Deletes the rendering context (released first if it is current) and its record's claim
    // on it.
    void deleteRenderingContext();

    graphics3d::Context* context3d = nullptr;
    platform::NativeGLContext* renderingContext = nullptr;
    platform::NativePalette* palette = nullptr;
};

} // namespace quorin::gui
