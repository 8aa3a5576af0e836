/*
 * Gives a view's child window an OpenGL context and routes the window's events to rendering, to
 * the delegate or to the view's own hooks. attach() builds in a fixed order: window, pixel format,
 * palette if needed, context made current, then the context record. `context3d` is set only near
 * the end of that and cleared with the context, so paints and resizes test it to know whether
 * there is anything to draw with. Input asks the delegate afresh at each event, so control can
 * pass between delegate and view from one event to the next.
 */
#include "quorin/gui/OpenGL.h"

#include "quorin/graphics3d/Context.h"
#include "quorin/graphics3d/Graphics3dException.h"
#include "quorin/gui/Window.h"

#include "quorin/graphics3d/GL.h"

namespace quorin::gui {

using platform::PixelFormat;
using platform::rendering;

namespace {

// Saturates rather than wraps, since the pixel format's fields are one byte wide: a request for
// 300 becomes 255, where a plain cast would give 44.
std::uint8_t byte(std::uint32_t value) {
    return static_cast<std::uint8_t>(value > 255 ? 255 : value);
}

} // namespace

OpenGL::OpenGL(const graphics::Rect& frame) : View(frame) {}

OpenGL::~OpenGL() {
    // The window's removeView runs detach, which needs this part of the object still.
    if (getWindow() != nullptr) {
        retain();
        getWindow()->removeView(this);
    }
}

void OpenGL::render() {}

// `entries` needs room for the returned count, at most 256, and `system`, when not null, must hold
// as many. A 4-bit format gives 1 << 4 = 16 entries.
int OpenGL::buildPalette(const PixelFormat& format, const platform::PaletteColor* system,
                         platform::PaletteColor* entries) {
    int count = format.colorBits >= 8 ? 256 : 1 << format.colorBits;
    for (int i = 0; i < count; ++i) {
        entries[i] = system != nullptr ? system[i] : platform::PaletteColor{};
    }
    if (format.pixelType == PixelFormat::TypeColorIndex) {
        const platform::PaletteColor first[4] = {{0, 0, 0, platform::PaletteColor::NoCollapse},
                                                 {255, 0, 0, platform::PaletteColor::NoCollapse},
                                                 {0, 255, 0, platform::PaletteColor::NoCollapse},
                                                 {0, 0, 255, platform::PaletteColor::NoCollapse}};
        // The second bound matters for a 1-bit format: it has two entries, so only black and red
        // are written.
        for (int i = 0; i < 4 && i < count; ++i) {
            entries[i] = first[i];
        }
        return count;
    }
    // Cuts one channel's bits out of the palette index and stretches them to 0..255. With 3 bits
    // at shift 0, index 5 gives 5 * 255 / 7 = 182, and the full value 7 gives 255. A channel
    // without bits returns early, because its mask would be 0 and the division would fail.
    auto channel = [](int index, int bits, int shift) -> std::uint8_t {
        if (bits == 0) {
            return 0;
        }
        int mask = (1 << bits) - 1;
        return static_cast<std::uint8_t>(((index >> shift) & mask) * 255 / mask);
    };
    // Every field of each entry is overwritten, so nothing from `system` survives in an RGBA
    // palette.
    for (int i = 0; i < count; ++i) {
        entries[i].red = channel(i, format.redBits, format.redShift);
        entries[i].green = channel(i, format.greenBits, format.greenShift);
        entries[i].blue = channel(i, format.blueBits, format.blueShift);
        entries[i].flags = 0;
    }
    return count;
}

platform::ContextRequest OpenGL::contextRequest() const {
    platform::ContextRequest request;
    request.major = glMajor;
    request.minor = glMinor;
    request.profile = glProfile;
    request.debug = glDebug;
    request.forwardCompatible = glForwardCompatible;
    request.samples = samples;
    request.srgb = srgb;
    return request;
}

// On failure the bit-count members still hold the requests. On success they hold what the format
// has, so a later attach asks for those values: a depth request of 16 answered with 24 becomes a
// request for 24.
bool OpenGL::choosePixelFormat(PixelFormat& described) {
    PixelFormat request;
    request.size = 40;
    request.version = 1;
    request.flags =
        PixelFormat::DrawToWindow | PixelFormat::SupportOpenGL | PixelFormat::DoubleBuffer;
    request.pixelType = PixelFormat::TypeRgba;
    request.colorBits = byte(colorBits);
    request.alphaBits = byte(alphaBits);
    request.accumBits = byte(accumBits);
    request.depthBits = byte(depthBits);
    request.stencilBits = byte(stencilBits);
    request.auxBuffers = byte(auxBuffers);
    request.layerType = 0;
    platform::NativeWindow* drawable = getDrawable();
    const platform::ContextRequest context = contextRequest();
    int format = context.isClassicFormat()
                     ? rendering().choosePixelFormat(drawable, request)
                     : rendering().choosePixelFormat(drawable, request, context);
    if (format == 0 || !rendering().setPixelFormat(drawable, format)) {
        return false;
    }
    // Starting from the request means that a field the description leaves alone keeps the value
    // asked for.
    described = request;
    rendering().describePixelFormat(drawable, format, described);
    colorBits = described.colorBits;
    alphaBits = described.alphaBits;
    accumBits = described.accumBits;
    depthBits = described.depthBits;
    stencilBits = described.stencilBits;
    auxBuffers = described.auxBuffers;
    return true;
}

void OpenGL::makePalette(const PixelFormat& described) {
    platform::PaletteColor system[256];
    platform::PaletteColor entries[256];
    // The same count formula as in buildPalette, so that it reads only the system entries fetched
    // here; both arrays are sized for its maximum of 256.
    int count = described.colorBits >= 8 ? 256 : 1 << described.colorBits;
    rendering().systemPalette(0, count, system);
    count = buildPalette(described, system, entries);
    // The backend keeps it realised from now on, and deletes it with the child window.
    palette = rendering().setPalette(getDrawable(), entries, count);
}

// Each step relies on the one before: the context is created for a drawable that already has its
// pixel format, and the OpenGL calls further down need that context current. From the moment the
// context exists, every failure path deletes it before returning false.
bool OpenGL::attach() {
    if (!attachWith(glEvents)) {
        return false;
    }
    PixelFormat described;
    if (!choosePixelFormat(described)) {
        return false;
    }
    if ((described.flags & PixelFormat::NeedPalette) != 0 ||
        described.pixelType == PixelFormat::TypeColorIndex) {
        makePalette(described);
    }
    const platform::ContextRequest context = contextRequest();
    renderingContext = context.isClassicContext()
                           ? rendering().createContext(getDrawable())
                           : rendering().createContext(getDrawable(), context);
    if (renderingContext == nullptr) {
        return false;
    }
    if (!rendering().makeCurrent(getDrawable(), renderingContext)) {
        deleteRenderingContext();
        return false;
    }
    if (srgb) {
        constexpr GLenum framebufferSrgb = 0x8DB9;
        glEnable(framebufferSrgb);
    }
    // Zero is passed on, as it turns waiting off; only a negative interval skips the call.
    if (swapInterval >= 0 && !rendering().setSwapInterval(swapInterval)) {
        deleteRenderingContext();
        return false;
    }
    // Looked up for the context just made current: the record the thread remembers may be
    // another view's, or that of a context deleted since.
    try {
        context3d = graphics3d::Context::lookup();
    } catch (const graphics3d::Graphics3dException&) {
        // A driver without what the framework needs: the view stays blank.
        deleteRenderingContext();
        return false;
    }
    // The first viewport is set here because resized() does nothing while `context3d` is null, so
    // a size that arrived earlier was not applied.
    int width;
    int height;
    pixelSize(getWorldTransform(), width, height);
    glViewport(0, 0, width, height);
    return true;
}

// The handle is released, deleted and forgotten before the members are cleared, since each of
// those calls still needs its value. Clearing `context3d` then stops exposed() and resized() from
// using the record.
void OpenGL::deleteRenderingContext() {
    if (rendering().currentContext() == renderingContext) {
        rendering().makeCurrent(nullptr, nullptr);
    }
    rendering().deleteContext(renderingContext);
    // The record no longer answers for the handle, and this thread stops naming it.
    graphics3d::Context::forget(renderingContext);
    renderingContext = nullptr;
    context3d = nullptr;
}

// The test lets a view that never got a context, or already gave it up, pass through. The context
// goes before View::detach() runs, while the view still has its drawable.
bool OpenGL::detach() {
    if (renderingContext != nullptr) {
        deleteRenderingContext();
    }
    // The palette goes with the child window; the delegate hears from the view no more.
    palette = false;
    delegate = nullptr;
    View::detach();
    return true;
}

// The size argument is not used: the viewport is in pixels, worked out from the world transform.
// The frame buffer record takes the new size even if the context cannot be made current.
bool OpenGL::resized(Size) {
    if (context3d == nullptr) {
        return true;
    }
    int width;
    int height;
    pixelSize(getWorldTransform(), width, height);
    context3d->getFrameBuffer().setSize(width, height);
    // The viewport is the view's own context's: another view of the thread may be current.
    if (context3d->makeCurrent()) {
        glViewport(0, 0, width, height);
    }
    return true;
}

// The delegate's handler runs only if takesInput() says so, and its false answer falls through to
// the view's hook. One key can therefore reach both, but the view sees only what the delegate
// declined.
bool OpenGL::offerKey(int key, bool down) {
    if (delegate != nullptr && delegate->takesInput() &&
        (down ? delegate->handleKeyDown(key) : delegate->handleKeyUp(key))) {
        return true;
    }
    return down ? keyDown(key) : keyUp(key);
}

bool OpenGL::offerText(int character, std::uint32_t modifiers) {
    if (delegate != nullptr && delegate->takesInput() &&
        delegate->handleKeyChar(character, modifiers)) {
        return true;
    }
    return keyChar(character, modifiers);
}

// Unlike keys and text, the wheel is not offered twice: a delegate that takes input gives the
// final answer, even when that is false.
bool OpenGL::mouseWheel(float delta, std::uint32_t buttons) {
    if (delegate != nullptr && delegate->takesInput()) {
        return delegate->handleMouseWheel(delta, buttons);
    }
    return View::mouseWheel(delta, buttons);
}

// The child window's events: the view's, with the paints rendered and the input handed to the
// delegate while it takes it.

OpenGLDelegate* OpenGL::GLEvents::taker() const {
    OpenGLDelegate* current = gl.delegate;
    return current != nullptr && current->takesInput() ? current : nullptr;
}

// The delegate is told whether or not it takes input, so its layout is current when it starts to,
// and it hears before the view does.
void OpenGL::GLEvents::resized(int width, int height) {
    if (OpenGLDelegate* current = gl.delegate) {
        current->handleResized({static_cast<float>(width), static_cast<float>(height)});
    }
    Events::resized(width, height);
}

// A paint that comes before the context is ready or after it is gone draws nothing. The context is
// made current for each frame because another view on the thread may have changed it, and the swap
// comes last to show the finished frame.
void OpenGL::GLEvents::exposed(const platform::WindowRect&) {
    // The whole view is drawn, whatever part needed it; the window system has validated it.
    if (gl.context3d != nullptr) {
        gl.context3d->makeCurrent();
        gl.render();
        rendering().swapBuffers(gl.getDrawable());
    }
}

bool OpenGL::GLEvents::pointerMoved(const platform::PointerEvent& event) {
    OpenGLDelegate* current = taker();
    if (current == nullptr) {
        return Events::pointerMoved(event);
    }
    entered(); // the view keeps track; the delegate tracks the entries it is given itself
    return current->handleMouseMoved({static_cast<float>(event.x), static_cast<float>(event.y)},
                                     Window::mouseState(event.buttons, event.modifiers));
}

// Passes the single bit for this button's transition, not the state of all buttons that moves and
// the wheel carry.
bool OpenGL::GLEvents::pointerButton(const platform::PointerEvent& event, platform::Button button,
                                     bool down) {
    OpenGLDelegate* current = taker();
    if (current == nullptr) {
        return Events::pointerButton(event, button, down);
    }
    return current->handleMouseButton({static_cast<float>(event.x), static_cast<float>(event.y)},
                                      Window::buttonBit(button, down));
}

bool OpenGL::GLEvents::wheel(const platform::PointerEvent& event, float delta) {
    OpenGLDelegate* current = taker();
    if (current == nullptr) {
        return Events::wheel(event, delta);
    }
    return current->handleMouseWheel(delta, Window::mouseState(event.buttons, event.modifiers));
}

void OpenGL::GLEvents::pointerEntered(const platform::PointerEvent& event) {
    OpenGLDelegate* current = taker();
    if (current == nullptr) {
        Events::pointerEntered(event);
        return;
    }
    entered();
    current->handleMouseEntered({static_cast<float>(event.x), static_cast<float>(event.y)},
                                Window::mouseState(event.buttons, event.modifiers));
}

// The delegate is asked for anew, so one that stopped taking input while the pointer was inside
// gets no leave call; the view's own handler gets it instead.
void OpenGL::GLEvents::pointerLeft() {
    OpenGLDelegate* current = taker();
    if (current == nullptr) {
        Events::pointerLeft();
        return;
    }
    left();
    current->handleMouseLeft();
}

} // namespace quorin::gui
