#include "quorin/gui/OpenGL.h"

#include "quorin/graphics3d/Context.h"
#include "quorin/graphics3d/Graphics3dException.h"
#include "quorin/gui/Window.h"
#include "quorin/platform/Display.h"
#include "quorin/platform/WindowMessage.h"

#include "quorin/graphics3d/GL.h"

namespace quorin::gui {

namespace msg = platform::message;
using platform::display;
using platform::PixelFormat;
using platform::rendering;

namespace {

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

int OpenGL::buildPalette(const PixelFormat& format, const platform::PaletteEntry* system,
                         platform::PaletteEntry* entries) {
    int count = format.colorBits >= 8 ? 256 : 1 << format.colorBits;
    for (int i = 0; i < count; ++i) {
        entries[i] = system != nullptr ? system[i] : platform::PaletteEntry{};
    }
    if (format.pixelType == PixelFormat::TypeColorIndex) {
        const platform::PaletteEntry first[4] = {{0, 0, 0, platform::PaletteEntry::NoCollapse},
                                                 {255, 0, 0, platform::PaletteEntry::NoCollapse},
                                                 {0, 255, 0, platform::PaletteEntry::NoCollapse},
                                                 {0, 0, 255, platform::PaletteEntry::NoCollapse}};
        for (int i = 0; i < 4 && i < count; ++i) {
            entries[i] = first[i];
        }
        return count;
    }
    auto channel = [](int index, int bits, int shift) -> std::uint8_t {
        if (bits == 0) {
            return 0;
        }
        int mask = (1 << bits) - 1;
        return static_cast<std::uint8_t>(((index >> shift) & mask) * 255 / mask);
    };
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
    platform::NativeWindow* drawable = getDeviceContext();
    const platform::ContextRequest context = contextRequest();
    int format = context.isClassicFormat()
                     ? rendering().choosePixelFormat(drawable, request)
                     : rendering().choosePixelFormat(drawable, request, context);
    if (format == 0 || !rendering().setPixelFormat(drawable, format)) {
        return false;
    }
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
    platform::PaletteEntry system[256];
    platform::PaletteEntry entries[256];
    int count = described.colorBits >= 8 ? 256 : 1 << described.colorBits;
    display().getSystemPaletteEntries(0, count, system);
    count = buildPalette(described, system, entries);
    palette = display().createPalette(entries, count);
    if (palette != nullptr) {
        display().selectPalette(getDeviceContext(), palette, false);
        display().realizePalette(getDeviceContext());
    }
}

bool OpenGL::attach() {
    if (!View::attach()) {
        return false;
    }
    display().setProcedure(getHandle(), &OpenGL::procedure);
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
                           ? rendering().createContext(getDeviceContext())
                           : rendering().createContext(getDeviceContext(), context);
    if (renderingContext == nullptr) {
        return false;
    }
    if (!rendering().makeCurrent(getDeviceContext(), renderingContext)) {
        deleteRenderingContext();
        return false;
    }
    if (srgb) {
        constexpr GLenum framebufferSrgb = 0x8DB9;
        glEnable(framebufferSrgb);
    }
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
    int width;
    int height;
    pixelSize(getWorldTransform(), width, height);
    glViewport(0, 0, width, height);
    return true;
}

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

bool OpenGL::detach() {
    if (renderingContext != nullptr) {
        deleteRenderingContext();
    }
    if (palette != nullptr) {
        display().unrealizePalette(palette);
        display().deletePalette(palette);
        palette = nullptr;
    }
    View::detach();
    return true;
}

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

void OpenGL::realize() {
    display().unrealizePalette(palette);
    display().selectPalette(getContext().getDeviceContext(), palette, false);
    display().realizePalette(getContext().getDeviceContext());
}

std::intptr_t OpenGL::procedure(platform::NativeWindow* native, std::uint32_t code,
                                std::uintptr_t wParam, std::intptr_t lParam) {
    auto* view = static_cast<OpenGL*>(View::of(native));
    if (view == nullptr) {
        return View::procedure(native, code, wParam, lParam);
    }
    switch (code) {
    case msg::Paint:
        display().validateRect(native, nullptr);
        if (view->context3d != nullptr) {
            view->context3d->makeCurrent();
            view->render();
            rendering().swapBuffers(view->getDeviceContext());
        }
        return 0;
    case msg::QueryNewPalette:
        if (view->palette == nullptr) {
            return 0;
        }
        view->realize();
        return 1;
    case msg::PaletteChanged:
        if (reinterpret_cast<platform::NativeWindow*>(wParam) != native) {
            if (view->palette == nullptr) {
                return 0;
            }
            view->realize();
            return 1;
        }
        return View::procedure(native, code, wParam, lParam);
    default:
        return View::procedure(native, code, wParam, lParam);
    }
}

} // namespace quorin::gui
