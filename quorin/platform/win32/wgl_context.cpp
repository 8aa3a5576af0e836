// OpenGL through WGL on the windows of Win32Display: pixel formats of a window's own device
// context, rendering contexts, swaps and entry points. A NativeGLContext is the HGLRC itself.
#include "quorin/platform/ErrorSink.h"
#include "quorin/platform/GLEntryPoints.h"
#include "quorin/platform/win32/Win32Display.h"
#include "quorin/platform/win32/Win32Window.h"

#include <GL/gl.h>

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

// Some drivers answer small numbers instead of null for a name they lack.
bool isAddress(PROC address) {
    const auto value = reinterpret_cast<std::intptr_t>(address);
    return value != 0 && value != 1 && value != 2 && value != 3 && value != -1;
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

} // namespace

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
