#pragma once

#include "quorin/Export.h"
#include "quorin/platform/NativeMessage.h"

#include <cstdint>

namespace quorin::platform {

// An OpenGL rendering context of the backend.
struct NativeGLContext;

// One colour of a logical palette, for the pixel formats that draw through one.
struct QUORIN_EXPORT PaletteColor {
    // Flags: the colour keeps an entry of its own in the system palette.
    static constexpr std::uint8_t NoCollapse = 0x04;

    // The colour and the entry's flags.
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t flags = 0;
};

// What a window's pixels are made of, requested and described back. The field meanings are the
// classic pixel-format descriptor's; counts are 8-bit.
struct QUORIN_EXPORT PixelFormat {
    // Flags.
    static constexpr std::uint32_t DrawToWindow = 0x04;
    static constexpr std::uint32_t SupportOpenGL = 0x20;
    static constexpr std::uint32_t DoubleBuffer = 0x01;
    static constexpr std::uint32_t NeedPalette = 0x80;
    // Pixel types.
    static constexpr std::uint8_t TypeRgba = 0;
    static constexpr std::uint8_t TypeColorIndex = 1;

    // The pixel format's fields: its record size and version, flags, pixel type, colour,
    // accumulation, depth and stencil bits and shifts, auxiliary buffers and layer.
    std::uint16_t size = 40;
    std::uint16_t version = 1;
    std::uint32_t flags = 0;
    std::uint8_t pixelType = TypeRgba;
    std::uint8_t colorBits = 0;
    std::uint8_t redBits = 0;
    std::uint8_t redShift = 0;
    std::uint8_t greenBits = 0;
    std::uint8_t greenShift = 0;
    std::uint8_t blueBits = 0;
    std::uint8_t blueShift = 0;
    std::uint8_t alphaBits = 0;
    std::uint8_t alphaShift = 0;
    std::uint8_t accumBits = 0;
    std::uint8_t accumRedBits = 0;
    std::uint8_t accumGreenBits = 0;
    std::uint8_t accumBlueBits = 0;
    std::uint8_t accumAlphaBits = 0;
    std::uint8_t depthBits = 0;
    std::uint8_t stencilBits = 0;
    std::uint8_t auxBuffers = 0;
    std::uint8_t layerType = 0;
};

// What a rendering context is asked to be beyond its pixel format: the OpenGL version and
// profile, debug and forward-compatible flags, and the format's multisampling and sRGB
// capability. The defaults ask for what a classic context has: whatever version the system
// gives, the compatibility profile, no samples, no sRGB.
struct QUORIN_EXPORT ContextRequest {
    // Desktop OpenGL with or without the fixed-function pipeline, or OpenGL ES.
    enum class Profile : std::uint8_t { Compatibility, Core, ES };

    // At least this version; 1.0 is any.
    int major = 1;
    int minor = 0;
    Profile profile = Profile::Compatibility;
    bool debug = false;
    bool forwardCompatible = false;
    // At least this many samples per pixel; 0 for a format without sample buffers.
    int samples = 0;
    // A format whose colour buffer can be written in sRGB.
    bool srgb = false;

    // Whether the context part is the classic one (the format part may still ask for more).
    bool isClassicContext() const noexcept {
        return major <= 1 && minor <= 0 && profile == Profile::Compatibility && !debug &&
               !forwardCompatible;
    }
    // Whether the format part asks for nothing beyond the pixel format.
    bool isClassicFormat() const noexcept { return samples <= 0 && !srgb; }
};

// OpenGL on the window system: pixel formats of windows, rendering contexts, buffer swaps and
// extension entry points. The drawable of a window is the window itself: where a classic API
// passes a device context, this one passes the window.
//
// A context is current on one thread at a time; the "current" operations answer for the
// calling thread.
class QUORIN_EXPORT Rendering {
public:
    // An OpenGL entry point as the window system hands it out.
    using Procedure = void (*)();

    virtual ~Rendering() = default;

    // The format (numbered from 1) that best matches the request on this window's screen;
    // 0 when none does.
    virtual int choosePixelFormat(NativeWindow* window, const PixelFormat& request) = 0;
    // As above, among the formats that also have at least `context.samples` samples and, if
    // asked, sRGB capability; 0, with one line to the error sink, when none has.
    virtual int choosePixelFormat(NativeWindow* window, const PixelFormat& request,
                                  const ContextRequest& context) = 0;
    // Gives the window that format for the rest of its life. False when the format is unknown,
    // or the window has a different format already.
    virtual bool setPixelFormat(NativeWindow* window, int format) = 0;
    // Fills `described` with what the display really gives for the format; answers the number
    // of formats (0 on failure).
    virtual int describePixelFormat(NativeWindow* window, int format, PixelFormat& described) = 0;

    // A context for windows of this window's format; null on failure.
    virtual NativeGLContext* createContext(NativeWindow* window) = 0;
    // A context of the requested version (or a higher one that keeps its features), profile and
    // flags for windows of this window's format; null, with one line to the error sink saying
    // what the system cannot give, on failure. The classic request is createContext(window).
    virtual NativeGLContext* createContext(NativeWindow* window, const ContextRequest& request) = 0;
    // Makes the context current on the calling thread, drawing into the window; both null
    // releases the thread's context. False on failure.
    virtual bool makeCurrent(NativeWindow* window, NativeGLContext* context) = 0;
    // Deletes a context of the calling thread, releasing it first when it is current; false for
    // another thread's or an unknown one.
    virtual bool deleteContext(NativeGLContext* context) = 0;
    // The context current on the calling thread, or null.
    virtual NativeGLContext* currentContext() = 0;
    // The window the calling thread's current context draws into.
    virtual NativeWindow* currentWindow() = 0;
    // How many display refreshes a swap of the calling thread's current window waits for (0
    // does not wait). False, with one line to the error sink, when the system cannot set it.
    virtual bool setSwapInterval(int interval) = 0;
    // Shows what was drawn into the window's back buffer.
    virtual bool swapBuffers(NativeWindow* window) = 0;

    // Palettes. On a true-colour display there are none: isPaletteDevice answers false,
    // systemPalette 0 and setPalette false. Any thread.
    virtual bool isPaletteDevice(NativeWindow* window) = 0;
    // Copies `count` colours of the system palette from `first`; answers how many it copied.
    virtual int systemPalette(int first, int count, PaletteColor* colors) = 0;
    // Owner: gives the window a logical palette of these colours, selected and realised in
    // the foreground. The backend keeps it realised as the window system asks (another
    // window's palette changed, the window came to the front) and deletes it with the window
    // or when the next one is set. False where there are no palettes or on failure.
    virtual bool setPalette(NativeWindow* window, const PaletteColor* colors, int count) = 0;

    // The entry point of a function of the current context, or null when the context does not
    // provide it: an extension's functions count only when the context advertises the
    // extension.
    virtual Procedure getProcAddress(const char* name) = 0;
};

// The process's rendering backend, created on first use and never destroyed.
QUORIN_EXPORT Rendering& rendering();

} // namespace quorin::platform
