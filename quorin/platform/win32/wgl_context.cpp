// OpenGL through WGL on the windows of Win32Display: pixel formats of a window's own device
// context, rendering contexts, swaps and entry points. A NativeGLContext is the HGLRC itself.
#include "quorin/platform/ErrorSink.h"
#include "quorin/platform/GLEntryPoints.h"
#include "quorin/platform/win32/Win32Display.h"
#include "quorin/platform/win32/Win32Window.h"

#include <GL/gl.h>
#include <GL/wglext.h>

#include <cstring>
#include <string>
#include <vector>

namespace quorin::platform::win32 {
namespace {

HGLRC contextOf(NativeGLContext* context) {
    return reinterpret_cast<HGLRC>(context);
}

PIXELFORMATDESCRIPTOR toNative(const PixelFormat& format) {
    PIXELFORMATDESCRIPTOR native{};
    native.nSize = sizeof native;
    native.nVersion = format.version;
    native.dwFlags = format.flags;
    native.iPixelType = format.pixelType;
    native.cColorBits = format.colorBits;
    native.cRedBits = format.redBits;
    native.cRedShift = format.redShift;
    native.cGreenBits = format.greenBits;
    native.cGreenShift = format.greenShift;
    native.cBlueBits = format.blueBits;
    native.cBlueShift = format.blueShift;
    native.cAlphaBits = format.alphaBits;
    native.cAlphaShift = format.alphaShift;
    native.cAccumBits = format.accumBits;
    native.cAccumRedBits = format.accumRedBits;
    native.cAccumGreenBits = format.accumGreenBits;
    native.cAccumBlueBits = format.accumBlueBits;
    native.cAccumAlphaBits = format.accumAlphaBits;
    native.cDepthBits = format.depthBits;
    native.cStencilBits = format.stencilBits;
    native.cAuxBuffers = format.auxBuffers;
    native.iLayerType = format.layerType;
    return native;
}

PixelFormat fromNative(const PIXELFORMATDESCRIPTOR& native) {
    PixelFormat format;
    format.size = native.nSize;
    format.version = native.nVersion;
    format.flags = native.dwFlags;
    format.pixelType = native.iPixelType;
    format.colorBits = native.cColorBits;
    format.redBits = native.cRedBits;
    format.redShift = native.cRedShift;
    format.greenBits = native.cGreenBits;
    format.greenShift = native.cGreenShift;
    format.blueBits = native.cBlueBits;
    format.blueShift = native.cBlueShift;
    format.alphaBits = native.cAlphaBits;
    format.alphaShift = native.cAlphaShift;
    format.accumBits = native.cAccumBits;
    format.accumRedBits = native.cAccumRedBits;
    format.accumGreenBits = native.cAccumGreenBits;
    format.accumBlueBits = native.cAccumBlueBits;
    format.accumAlphaBits = native.cAccumAlphaBits;
    format.depthBits = native.cDepthBits;
    format.stencilBits = native.cStencilBits;
    format.auxBuffers = native.cAuxBuffers;
    format.layerType = native.iLayerType;
    return format;
}

// Some drivers answer small numbers instead of null for a name they lack.
bool isAddress(PROC address) {
    const auto value = reinterpret_cast<std::intptr_t>(address);
    return value != 0 && value != 1 && value != 2 && value != 3 && value != -1;
}

// The extensions the calling thread's current context advertises, GL's and WGL's, read once
// per context made current.
struct Advertised {
    HGLRC context = nullptr;
    bool read = false;
    std::string extensions;
};

thread_local Advertised advertised;

const std::string& advertisedExtensions() {
    HGLRC current = wglGetCurrentContext();
    if (advertised.context != current || !advertised.read) {
        advertised.context = current;
        advertised.read = true;
        const auto* gl = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        advertised.extensions = gl != nullptr ? gl : "";
        if (gl == nullptr) {
            // A core context has no classic string (the query is an error there, not the
            // caller's): its names come one by one.
            for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
            }
            using GetStringi = const GLubyte*(WINAPI*)(GLenum, GLuint);
            PROC address = wglGetProcAddress("glGetStringi");
            auto byIndex = isAddress(address)
                               ? reinterpret_cast<GetStringi>(reinterpret_cast<void*>(address))
                               : nullptr;
            GLint count = 0;
            glGetIntegerv(0x821D /* GL_NUM_EXTENSIONS */, &count);
            for (GLint i = 0; byIndex != nullptr && i < count; ++i) {
                const auto* name = reinterpret_cast<const char*>(byIndex(GL_EXTENSIONS, GLuint(i)));
                if (name != nullptr) {
                    advertised.extensions += advertised.extensions.empty() ? "" : " ";
                    advertised.extensions += name;
                }
            }
            for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
            }
        }
        using WglExtensions = const char*(WINAPI*)(HDC);
        auto arb = reinterpret_cast<WglExtensions>(
            reinterpret_cast<void*>(wglGetProcAddress("wglGetExtensionsStringARB")));
        const char* wgl = arb != nullptr ? arb(wglGetCurrentDC()) : nullptr;
        if (wgl != nullptr) {
            advertised.extensions += ' ';
            advertised.extensions += wgl;
        }
    }
    return advertised.extensions;
}

// The format gives what the request asks for: its flags, its pixel type and at least its
// alpha, depth, stencil, accumulation and auxiliary counts.
bool satisfies(const PIXELFORMATDESCRIPTOR& format, const PIXELFORMATDESCRIPTOR& request) {
    return (format.dwFlags & request.dwFlags) == request.dwFlags &&
           format.iPixelType == request.iPixelType && format.cAlphaBits >= request.cAlphaBits &&
           format.cDepthBits >= request.cDepthBits && format.cStencilBits >= request.cStencilBits &&
           format.cAccumBits >= request.cAccumBits && format.cAuxBuffers >= request.cAuxBuffers;
}

// How far a satisfying format is from the request: the colour depth first, then what it gives
// beyond the request. Smaller is better.
long distance(const PIXELFORMATDESCRIPTOR& format, const PIXELFORMATDESCRIPTOR& request) {
    const long colour = static_cast<long>(format.cColorBits) - request.cColorBits;
    const long extra =
        (format.cAlphaBits - request.cAlphaBits) + (format.cDepthBits - request.cDepthBits) +
        (format.cStencilBits - request.cStencilBits) + (format.cAccumBits - request.cAccumBits) +
        (format.cAuxBuffers - request.cAuxBuffers);
    return (colour < 0 ? -colour * 2 + 1 : colour * 2) * 4096 + extra;
}

// Whether the program runs under Wine, whose ntdll exports its version.
bool runsUnderWine() {
    static const bool wine = [] {
        HMODULE ntdll = GetModuleHandleA("ntdll.dll");
        return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    return wine;
}

// Wine draws an OpenGL child window into an X window of its own, kept off the screen, and on
// each swap copies that into the top-level window through the child's device context. The
// X drawable of a child's device context is none (Wine's trace shows it: BadDrawable for every
// CopyArea of a swap), so the copy never arrives and the view shows black. Here the picture
// goes to the screen by GDI instead: read back before the swap and set into the top-level
// window's device context over the child's place (with Wine's X11 driver drawing straight to
// X, ClientSideGraphics=N in tools/wine-env.sh: its client-side surface leaves the place of an
// OpenGL child out). Windows itself composes child windows: there nothing of this runs.
void showChildUnderWine(HWND window, HDC drawable) {
    if (!runsUnderWine() || (GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD) == 0 ||
        wglGetCurrentDC() != drawable) {
        return;
    }
    RECT client;
    if (GetClientRect(window, &client) == 0 || client.right <= 0 || client.bottom <= 0) {
        return;
    }
    const int width = client.right;
    const int height = client.bottom;
    HWND top = GetAncestor(window, GA_ROOT);
    POINT place = {0, 0};
    MapWindowPoints(window, top, &place, 1);
    thread_local std::vector<std::uint32_t> pixels;
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    constexpr GLenum bgra = 0x80E1; // GL_BGRA, the order of a 32-bit DIB
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, bgra, GL_UNSIGNED_BYTE, pixels.data());
    BITMAPINFO bitmap = {};
    bitmap.bmiHeader.biSize = sizeof bitmap.bmiHeader;
    bitmap.bmiHeader.biWidth = width;
    bitmap.bmiHeader.biHeight = height; // bottom-up, as OpenGL reads
    bitmap.bmiHeader.biPlanes = 1;
    bitmap.bmiHeader.biBitCount = 32;
    bitmap.bmiHeader.biCompression = BI_RGB;
    // A cache DC of the top-level window without DCX_CLIPCHILDREN: the child's place is drawn.
    HDC screen = GetDCEx(top, nullptr, DCX_CACHE);
    if (screen != nullptr) {
        SetDIBitsToDevice(screen, place.x, place.y, static_cast<DWORD>(width),
                          static_cast<DWORD>(height), 0, 0, 0, static_cast<UINT>(height),
                          pixels.data(), &bitmap, DIB_RGB_COLORS);
        ReleaseDC(top, screen);
    }
}

const char* profileName(ContextRequest::Profile profile) {
    switch (profile) {
    case ContextRequest::Profile::Core:
        return "core";
    case ContextRequest::Profile::ES:
        return "ES";
    case ContextRequest::Profile::Compatibility:
        break;
    }
    return "compatibility";
}

// The WGL functions that choose formats and make contexts by attributes are extension
// functions, which only a current context can look up, and a window's format is set once: they
// are looked up through a classic context on a hidden window of their own.
struct HelperFunctions {
    std::string extensions;
    PFNWGLCHOOSEPIXELFORMATARBPROC choosePixelFormat = nullptr;
    PFNWGLCREATECONTEXTATTRIBSARBPROC createContextAttribs = nullptr;
};

// Runs `body(functions)` with the helper context current, then puts the calling thread's
// context back. False, with one line to the error sink, when there is no helper context.
template <typename Body>
bool withHelperContext(Body body) {
    // The system's own static control: a class nothing else of the framework uses.
    SetLastError(0);
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    if (window == nullptr) {
        ErrorSink::report(wglPrefix, "cannot make a window to look up WGL's functions (error %lu)",
                          GetLastError());
        return false;
    }
    HDC device = GetDC(window);
    PIXELFORMATDESCRIPTOR classic = {};
    classic.nSize = sizeof classic;
    classic.nVersion = 1;
    classic.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    classic.iPixelType = PFD_TYPE_RGBA;
    classic.cColorBits = 24;
    const int format = device != nullptr ? ChoosePixelFormat(device, &classic) : 0;
    HGLRC helper = format != 0 && SetPixelFormat(device, format, &classic)
                       ? wglCreateContext(device)
                       : nullptr;
    const HGLRC previousContext = wglGetCurrentContext();
    const HDC previousDevice = wglGetCurrentDC();
    bool made = helper != nullptr && wglMakeCurrent(device, helper);
    if (made) {
        HelperFunctions functions;
        using WglExtensions = const char*(WINAPI*)(HDC);
        auto arb = reinterpret_cast<WglExtensions>(
            reinterpret_cast<void*>(wglGetProcAddress("wglGetExtensionsStringARB")));
        const char* wgl = arb != nullptr ? arb(device) : nullptr;
        functions.extensions = wgl != nullptr ? wgl : "";
        if (isAddress(wglGetProcAddress("wglChoosePixelFormatARB"))) {
            functions.choosePixelFormat = reinterpret_cast<PFNWGLCHOOSEPIXELFORMATARBPROC>(
                reinterpret_cast<void*>(wglGetProcAddress("wglChoosePixelFormatARB")));
        }
        if (isAddress(wglGetProcAddress("wglCreateContextAttribsARB"))) {
            functions.createContextAttribs = reinterpret_cast<PFNWGLCREATECONTEXTATTRIBSARBPROC>(
                reinterpret_cast<void*>(wglGetProcAddress("wglCreateContextAttribsARB")));
        }
        body(functions);
    } else {
        ErrorSink::report(wglPrefix, "cannot make a context to look up WGL's functions (error %lu)",
                          GetLastError());
    }
    wglMakeCurrent(previousDevice, previousContext);
    if (helper != nullptr) {
        if (advertised.context == helper) {
            advertised = {};
        }
        wglDeleteContext(helper);
    }
    if (device != nullptr) {
        ReleaseDC(window, device);
    }
    DestroyWindow(window);
    return made;
}

} // namespace

int WglRendering::choosePixelFormat(NativeWindow* window, const PixelFormat& request,
                                    const ContextRequest& context) {
    if (context.isClassicFormat()) {
        return choosePixelFormat(window, request);
    }
    HDC device = deviceContextOf(window);
    if (device == nullptr) {
        return 0;
    }
    int chosen = 0;
    withHelperContext([&](const HelperFunctions& functions) {
        const char* missing = nullptr;
        if (functions.choosePixelFormat == nullptr) {
            missing = "WGL_ARB_pixel_format";
        } else if (context.samples > 0 && !hasWord(functions.extensions, "WGL_ARB_multisample")) {
            missing = "WGL_ARB_multisample";
        } else if (context.srgb && !hasWord(functions.extensions, "WGL_ARB_framebuffer_sRGB") &&
                   !hasWord(functions.extensions, "WGL_EXT_framebuffer_sRGB")) {
            missing = "WGL_ARB_framebuffer_sRGB";
        }
        if (missing != nullptr) {
            ErrorSink::report(wglPrefix, "cannot choose a pixel format with %d samples%s: no %s",
                              context.samples, context.srgb ? " and sRGB" : "", missing);
            return;
        }
        std::vector<int> attributes = {WGL_DRAW_TO_WINDOW_ARB, TRUE,
                                       WGL_SUPPORT_OPENGL_ARB, TRUE,
                                       WGL_PIXEL_TYPE_ARB,     WGL_TYPE_RGBA_ARB,
                                       WGL_COLOR_BITS_ARB,     request.colorBits,
                                       WGL_ALPHA_BITS_ARB,     request.alphaBits,
                                       WGL_DEPTH_BITS_ARB,     request.depthBits,
                                       WGL_STENCIL_BITS_ARB,   request.stencilBits,
                                       WGL_ACCUM_BITS_ARB,     request.accumBits,
                                       WGL_AUX_BUFFERS_ARB,    request.auxBuffers};
        if ((request.flags & PixelFormat::DoubleBuffer) != 0) {
            attributes.insert(attributes.end(), {WGL_DOUBLE_BUFFER_ARB, TRUE});
        }
        if (context.samples > 0) {
            attributes.insert(attributes.end(),
                              {WGL_SAMPLE_BUFFERS_ARB, 1, WGL_SAMPLES_ARB, context.samples});
        }
        if (context.srgb) {
            attributes.insert(attributes.end(), {WGL_FRAMEBUFFER_SRGB_CAPABLE_ARB, TRUE});
        }
        attributes.push_back(0);
        int format = 0;
        UINT count = 0;
        if (!functions.choosePixelFormat(device, attributes.data(), nullptr, 1, &format, &count) ||
            count == 0) {
            if (context.samples > 0) {
                ErrorSink::report(wglPrefix, "no pixel format has %d or more samples per pixel%s",
                                  context.samples, context.srgb ? " and sRGB capability" : "");
            } else {
                ErrorSink::report(wglPrefix, "no pixel format has sRGB capability");
            }
            return;
        }
        chosen = format;
    });
    return chosen;
}

NativeGLContext* WglRendering::createContext(NativeWindow* window, const ContextRequest& request) {
    if (request.isClassicContext()) {
        return createContext(window);
    }
    HDC device = deviceContextOf(window);
    if (device == nullptr) {
        return nullptr;
    }
    HGLRC made = nullptr;
    withHelperContext([&](const HelperFunctions& functions) {
        const bool profiled = request.major > 3 || (request.major == 3 && request.minor >= 2);
        const char* missing = nullptr;
        if (functions.createContextAttribs == nullptr) {
            missing = "WGL_ARB_create_context";
        } else if (request.profile == ContextRequest::Profile::ES) {
            if (!hasWord(functions.extensions, "WGL_EXT_create_context_es2_profile") &&
                !hasWord(functions.extensions, "WGL_EXT_create_context_es_profile")) {
                missing = "WGL_EXT_create_context_es2_profile";
            }
        } else if (profiled && !hasWord(functions.extensions, "WGL_ARB_create_context_profile")) {
            missing = "WGL_ARB_create_context_profile";
        }
        if (missing != nullptr) {
            ErrorSink::report(wglPrefix, "cannot create an OpenGL %d.%d %s context: no %s",
                              request.major, request.minor, profileName(request.profile), missing);
            return;
        }
        std::vector<int> attributes = {WGL_CONTEXT_MAJOR_VERSION_ARB, request.major,
                                       WGL_CONTEXT_MINOR_VERSION_ARB, request.minor};
        const int flags = (request.debug ? WGL_CONTEXT_DEBUG_BIT_ARB : 0) |
                          (request.forwardCompatible ? WGL_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB : 0);
        if (flags != 0) {
            attributes.insert(attributes.end(), {WGL_CONTEXT_FLAGS_ARB, flags});
        }
        // Below 3.2 there are no profiles: the version alone says what the context has.
        if (request.profile == ContextRequest::Profile::ES) {
            attributes.insert(attributes.end(),
                              {WGL_CONTEXT_PROFILE_MASK_ARB, WGL_CONTEXT_ES2_PROFILE_BIT_EXT});
        } else if (profiled) {
            attributes.insert(attributes.end(), {WGL_CONTEXT_PROFILE_MASK_ARB,
                                                 request.profile == ContextRequest::Profile::Core
                                                     ? WGL_CONTEXT_CORE_PROFILE_BIT_ARB
                                                     : WGL_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB});
        }
        attributes.push_back(0);
        made = functions.createContextAttribs(device, nullptr, attributes.data());
        if (made == nullptr) {
            ErrorSink::report(wglPrefix,
                              "the system cannot give an OpenGL %d.%d %s%s%s context (error "
                              "0x%lx)",
                              request.major, request.minor, profileName(request.profile),
                              request.debug ? " debug" : "",
                              request.forwardCompatible ? " forward-compatible" : "",
                              GetLastError());
        }
    });
    return reinterpret_cast<NativeGLContext*>(made);
}

bool WglRendering::setSwapInterval(int interval) {
    if (wglGetCurrentContext() == nullptr) {
        return false;
    }
    using SwapInterval = BOOL(WINAPI*)(int);
    SwapInterval set = nullptr;
    if (hasWord(advertisedExtensions(), "WGL_EXT_swap_control")) {
        PROC address = wglGetProcAddress("wglSwapIntervalEXT");
        if (isAddress(address)) {
            set = reinterpret_cast<SwapInterval>(reinterpret_cast<void*>(address));
        }
    }
    if (set == nullptr || interval < 0 || !set(interval)) {
        ErrorSink::report(wglPrefix, "cannot set swap interval %d (no WGL_EXT_swap_control)",
                          interval);
        return false;
    }
    return true;
}

int WglRendering::choosePixelFormat(NativeWindow* window, const PixelFormat& request) {
    HDC context = deviceContextOf(window);
    if (context == nullptr) {
        return 0;
    }
    const PIXELFORMATDESCRIPTOR native = toNative(request);
    const int chosen = ChoosePixelFormat(context, &native);
    PIXELFORMATDESCRIPTOR described{};
    if (chosen != 0 && DescribePixelFormat(context, chosen, sizeof described, &described) != 0 &&
        satisfies(described, native)) {
        return chosen;
    }
    // The system's choice weighs the colour depth above everything (Wine's gives up the alpha
    // bits for an exact colour depth): look for the nearest format that has all that was asked
    // for, and keep the system's choice when none has.
    const int count = DescribePixelFormat(context, 1, sizeof described, &described);
    int best = chosen;
    long bestDistance = 0;
    for (int format = 1; format <= count; ++format) {
        if (DescribePixelFormat(context, format, sizeof described, &described) == 0 ||
            !satisfies(described, native)) {
            continue;
        }
        const long away = distance(described, native);
        if (best == chosen || away < bestDistance) {
            best = format;
            bestDistance = away;
        }
    }
    return best;
}

bool WglRendering::setPixelFormat(NativeWindow* window, int format) {
    HDC context = deviceContextOf(window);
    if (context == nullptr || format <= 0) {
        return false;
    }
    const int current = GetPixelFormat(context);
    if (current != 0) {
        // A window keeps its first format for life.
        return current == format;
    }
    PIXELFORMATDESCRIPTOR native{};
    if (DescribePixelFormat(context, format, sizeof native, &native) == 0) {
        return false;
    }
    if (!SetPixelFormat(context, format, &native)) {
        ErrorSink::report(wglPrefix, "SetPixelFormat(%d) failed (error %lu)", format,
                          GetLastError());
        return false;
    }
    return true;
}

int WglRendering::describePixelFormat(NativeWindow* window, int format, PixelFormat& described) {
    HDC context = deviceContextOf(window);
    if (context == nullptr) {
        return 0;
    }
    PIXELFORMATDESCRIPTOR native{};
    const int count = DescribePixelFormat(context, format, sizeof native, &native);
    if (count != 0 && format > 0) {
        described = fromNative(native);
    }
    return count;
}

NativeGLContext* WglRendering::createContext(NativeWindow* window) {
    HDC context = deviceContextOf(window);
    if (context == nullptr) {
        return nullptr;
    }
    HGLRC made = wglCreateContext(context);
    if (made == nullptr) {
        ErrorSink::report(wglPrefix, "wglCreateContext failed (error %lu)", GetLastError());
    }
    return reinterpret_cast<NativeGLContext*>(made);
}

bool WglRendering::makeCurrent(NativeWindow* window, NativeGLContext* context) {
    if (window == nullptr && context == nullptr) {
        return wglMakeCurrent(nullptr, nullptr) != 0;
    }
    HDC drawable = deviceContextOf(window);
    if (drawable == nullptr || context == nullptr) {
        return false;
    }
    return wglMakeCurrent(drawable, contextOf(context)) != 0;
}

bool WglRendering::deleteContext(NativeGLContext* context) {
    if (context == nullptr) {
        return false;
    }
    if (advertised.context == contextOf(context)) {
        advertised = {};
    }
    return wglDeleteContext(contextOf(context)) != 0;
}

NativeGLContext* WglRendering::currentContext() {
    return reinterpret_cast<NativeGLContext*>(wglGetCurrentContext());
}

NativeWindow* WglRendering::currentWindow() {
    HDC drawable = wglGetCurrentDC();
    return drawable != nullptr ? handleOf(WindowFromDC(drawable)) : nullptr;
}

bool WglRendering::swapBuffers(NativeWindow* window) {
    HDC drawable = deviceContextOf(window);
    if (drawable == nullptr) {
        return false;
    }
    showChildUnderWine(hwndOf(window), drawable);
    return SwapBuffers(drawable) != 0;
}

Rendering::Procedure WglRendering::getProcAddress(const char* name) {
    if (name == nullptr || wglGetCurrentContext() == nullptr || std::strncmp(name, "glX", 3) == 0) {
        return nullptr;
    }
    const char* extension = extensionOf(name);
    if (extension == nullptr && hasVendorSuffix(name)) {
        return nullptr;
    }
    if (extension != nullptr && !hasWord(advertisedExtensions(), extension)) {
        return nullptr;
    }
    PROC address = wglGetProcAddress(name);
    if (!isAddress(address)) {
        // The functions of OpenGL 1.1 are opengl32's own exports, which wglGetProcAddress does
        // not answer for.
        static const HMODULE library = GetModuleHandleA("opengl32.dll");
        address = library != nullptr ? GetProcAddress(library, name) : nullptr;
    }
    return isAddress(address) ? reinterpret_cast<Procedure>(reinterpret_cast<void*>(address))
                              : nullptr;
}

} // namespace quorin::platform::win32
