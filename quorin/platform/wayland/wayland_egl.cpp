/*
 * Lists the EGL configurations of a connection as numbered pixel formats and carries a window from
 * a format to frames on the screen. A window first gets its format, which creates its EGL surface;
 * contexts are then made for that same format, made current on the window and swapped. Context
 * handles are table ids, not addresses, while the current context and window are kept per thread.
 * Format calls run on the window's owning thread through the registry, and context calls look the
 * window up with ownWindow instead. Failures return 0, null or false, and many are reported to
 * ErrorSink as well.
 */
#include "quorin/platform/wayland/WaylandDisplay.h"

#include "quorin/platform/ErrorSink.h"
#include "quorin/platform/GLEntryPoints.h"
#include "quorin/platform/Rendering.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <wayland-client.h>
#include <wayland-egl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

// OpenGL on Wayland: one EGL display per connection, window surfaces through wl_egl_window,
// desktop OpenGL contexts. Swaps never wait for the compositor (interval 0: with 1 a swap of a
// window the compositor stopped showing would wait for ever); paints are paced instead by the
// frame callback each swap asks for (wayland_event.cpp, takePaint).

namespace quorin::platform::wayland {

extern const wl_callback_listener frameListener;

// One usable EGL configuration and its public description. The connection's list owns these
// objects through raw pointers, and an entry's place in that list plus one is its format number,
// so the list must not be reordered while windows or contexts hold numbers.
struct Connection::Format {
    EGLConfig config = nullptr;
    int samples = 0;
    bool srgb = false;
    bool slow = false;
    bool openGL = false;
    bool openGLES = false;
    PixelFormat described;
};

// Frees the list and closes the display, and can run twice because both are reset. It leaves
// eglTried alone, so once formatsOf has made its attempt it returns the emptied list here instead
// of opening EGL again.
void forgetFormats(Connection& connection) {
    for (Connection::Format* format : connection.formats) {
        delete format;
    }
    connection.formats.clear();
    if (connection.egl != EGL_NO_DISPLAY) {
        // EGL puts off destroying a context or surface that is still current, so the calling
        // thread lets go of its own before the display is terminated.
        eglMakeCurrent(connection.egl, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglTerminate(connection.egl);
        connection.egl = EGL_NO_DISPLAY;
    }
}

namespace {

// Squeezes a count into the eight-bit fields of PixelFormat without wrapping: 300 becomes 255 and
// -1 becomes 0.
std::uint8_t count8(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// Codes without a case, EGL_SUCCESS among them, get the general phrase, so the result is never
// null and can go straight into a message.
const char* eglErrorName(EGLint error) {
    switch (error) {
    case EGL_BAD_MATCH:
        return "EGL_BAD_MATCH";
    case EGL_BAD_CONFIG:
        return "EGL_BAD_CONFIG";
    case EGL_BAD_ATTRIBUTE:
        return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_ALLOC:
        return "EGL_BAD_ALLOC";
    case EGL_BAD_CONTEXT:
        return "EGL_BAD_CONTEXT";
    case EGL_BAD_NATIVE_WINDOW:
        return "EGL_BAD_NATIVE_WINDOW";
    case EGL_BAD_SURFACE:
        return "EGL_BAD_SURFACE";
    case EGL_BAD_DISPLAY:
        return "EGL_BAD_DISPLAY";
    case EGL_NOT_INITIALIZED:
        return "EGL_NOT_INITIALIZED";
    default:
        return "an EGL error";
    }
}

// The connection's EGL display and the formats that draw OpenGL into windows, numbered from 1.
const std::vector<Connection::Format*>& formatsOf(Connection& connection) {
    if (connection.eglTried || connection.lost) {
        return connection.formats;
    }
    // Set before the attempt, so a failure is reported once and later calls return the empty list
    // at once.
    connection.eglTried = true;
    EGLDisplay display =
        eglGetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, connection.display, nullptr);
    EGLint major = 0;
    EGLint minor = 0;
    if (display == EGL_NO_DISPLAY || eglInitialize(display, &major, &minor) != EGL_TRUE) {
        ErrorSink::report(eglPrefix, "cannot initialise EGL on the compositor's connection (%s)",
                          eglErrorName(eglGetError()));
        return connection.formats;
    }
    // Stored only after eglInitialize has succeeded, so forgetFormats never terminates a display
    // that was not initialised.
    connection.egl = display;
    EGLint count = 0;
    // The call with a null array only asks how many configurations there are. The second call
    // fills the array and sets count to the number it really wrote, which bounds the loop below.
    eglGetConfigs(display, nullptr, 0, &count);
    std::vector<EGLConfig> configs(static_cast<std::size_t>(std::max(count, 0)));
    if (count > 0) {
        eglGetConfigs(display, configs.data(), count, &count);
    }
    for (EGLint i = 0; i < count; ++i) {
        EGLConfig config = configs[static_cast<std::size_t>(i)];
        // An attribute the driver refuses to answer leaves value at 0, which reads as absent in
        // the tests and sizes below.
        auto get = [&](EGLint attribute) {
            EGLint value = 0;
            eglGetConfigAttrib(display, config, attribute, &value);
            return value;
        };
        if ((get(EGL_SURFACE_TYPE) & EGL_WINDOW_BIT) == 0 ||
            get(EGL_COLOR_BUFFER_TYPE) != EGL_RGB_BUFFER) {
            continue;
        }
        const EGLint renderable = get(EGL_RENDERABLE_TYPE);
        // Desktop OpenGL is required of each listed format, even for programs that want ES. An ES
        // context can therefore only use a configuration that draws both, which openGLES records.
        if ((renderable & EGL_OPENGL_BIT) == 0) {
            continue;
        }
        auto* format = new Connection::Format();
        format->config = config;
        format->openGL = true;
        format->openGLES = (renderable & (EGL_OPENGL_ES2_BIT | EGL_OPENGL_ES3_BIT)) != 0;
        format->samples = get(EGL_SAMPLES);
        format->slow = get(EGL_CONFIG_CAVEAT) == EGL_SLOW_CONFIG;
        // sRGB is a property of an EGL window surface (EGL_GL_COLORSPACE), not of a
        // configuration: no format here promises it.
        format->srgb = false;
        PixelFormat& described = format->described;
        // Window surfaces always draw into a back buffer that the swap shows.
        described.flags =
            PixelFormat::DrawToWindow | PixelFormat::SupportOpenGL | PixelFormat::DoubleBuffer;
        described.pixelType = PixelFormat::TypeRgba;
        described.redBits = count8(get(EGL_RED_SIZE));
        described.greenBits = count8(get(EGL_GREEN_SIZE));
        described.blueBits = count8(get(EGL_BLUE_SIZE));
        described.alphaBits = count8(get(EGL_ALPHA_SIZE));
        // The channels are described as packed with blue lowest, then green, red and alpha. With 8
        // bits each, blue starts at 0, green at 8 and red at 16; colorBits is 24 without alpha,
        // and alpha starts at 24.
        described.blueShift = 0;
        described.greenShift = described.blueBits;
        described.redShift = count8(described.blueBits + described.greenBits);
        described.colorBits = count8(described.redBits + described.greenBits + described.blueBits);
        described.alphaShift = described.alphaBits == 0 ? 0 : described.colorBits;
        described.depthBits = count8(get(EGL_DEPTH_SIZE));
        described.stencilBits = count8(get(EGL_STENCIL_SIZE));
        connection.formats.push_back(format);
    }
    if (connection.formats.empty()) {
        ErrorSink::report(eglPrefix, "no configuration draws desktop OpenGL into windows");
    }
    return connection.formats;
}

// The cost of one bit too few. It is far above the cost of 1 for a bit too many, so a format that
// falls short loses to one with a moderate surplus.
constexpr long missingBit = 10000;

// Scores how far a format is from the request, lower being nearer. It never rejects a format: one
// that lacks everything still gets a finite score and can win if nothing better exists. The
// accumulation and auxiliary counts are not filled in by formatsOf, so they add the same amount to
// each candidate.
long distance(const Connection::Format& format, const PixelFormat& request) {
    const PixelFormat& have = format.described;
    long score = 0;
    // With 24 depth bits wanted, a format with 16 costs 80000 and one with 32 costs 8.
    auto counted = [&score](int wanted, int given) {
        score += given < wanted ? missingBit * (wanted - given) : (given - wanted);
    };
    counted(request.alphaBits, have.alphaBits);
    counted(request.depthBits, have.depthBits);
    counted(request.stencilBits, have.stencilBits);
    counted(request.accumBits, have.accumBits);
    counted(request.auxBuffers, have.auxBuffers);
    // Colour depth counts the same in both directions, ten for each bit: 32 wanted against 24
    // given adds 80.
    score += 10L * std::abs(static_cast<int>(request.colorBits) - have.colorBits);
    // A slow configuration costs as much as a hundred missing bits and a multisampled one as much
    // as ten, so a plain request gets either only when the others are worse still.
    if (format.slow) {
        score += 1000000;
    }
    if (format.samples > 0) {
        score += 100000;
    }
    return score;
}

// Compatibility leaves the switch to reach the shared return, which also gives a value outside the
// enumerators a name.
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

// Returns the extension names separated by spaces and needs a current context. Core contexts
// refuse the single-string query with an error and a null result, so for them the list is put
// together name by name.
std::string currentGLExtensions() {
    const auto* gl = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (gl != nullptr) {
        return gl;
    }
    // Clears the error that the refused query raised, so the program does not find it later. The
    // bound of 16 ends the loop even if the driver keeps reporting errors.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    using GetStringi = const GLubyte* (*)(GLenum, GLuint);
    auto byIndex = reinterpret_cast<GetStringi>(eglGetProcAddress("glGetStringi"));
    GLint count = 0;
    glGetIntegerv(0x821D /* GL_NUM_EXTENSIONS */, &count);
    std::string list;
    // Without glGetStringi, or when the count query left 0, the loop does not run and the list
    // stays empty.
    for (GLint i = 0; byIndex != nullptr && i < count; ++i) {
        const auto* name = reinterpret_cast<const char*>(byIndex(GL_EXTENSIONS, GLuint(i)));
        if (name != nullptr) {
            list += list.empty() ? "" : " ";
            list += name;
        }
    }
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    return list;
}

// What a context handle stands for. The table holds it from registerContext until deleteContext,
// which frees it.
struct ContextRecord {
    std::uintptr_t id = 0;
    EGLContext context = EGL_NO_CONTEXT;
    EGLenum api = EGL_OPENGL_API;
    // The thread state the context was created under. Its connection supplies the EGL display,
    // makeCurrent demands a window of the same owner, and deleteContext works only from that
    // thread.
    ThreadState* owner = nullptr;
    int format = 0;
    // Filled by the first getProcAddress call that has to check an extension; extensionsRead tells
    // a list that came back empty from one not yet asked for.
    std::string extensions;
    bool extensionsRead = false;
};

// Guards the table and the id counter below.
std::mutex contextsLock;
std::unordered_map<std::uintptr_t, ContextRecord*> contexts;
// Starts at 1 so that no handle is null, and only counts up, so the handle of a deleted context
// finds nothing instead of a newer context.
std::uintptr_t nextContextId = 1;

// The calling thread's current context and window. makeCurrent sets the two together and
// releaseCurrent clears them together.
thread_local ContextRecord* currentRecord = nullptr;
thread_local NativeWindow* currentDrawable = nullptr;

// The handle is only compared as a number and never dereferenced, so a null, stale or foreign
// value gives nullptr.
ContextRecord* findContext(NativeGLContext* handle) {
    std::lock_guard<std::mutex> held(contextsLock);
    auto found = contexts.find(reinterpret_cast<std::uintptr_t>(handle));
    return found == contexts.end() ? nullptr : found->second;
}

// Reaches the display through the record and its owner, so it has to run before either of them is
// freed.
void releaseCurrent() {
    if (currentRecord == nullptr) {
        return;
    }
    eglMakeCurrent(currentRecord->owner->connection->egl, EGL_NO_SURFACE, EGL_NO_SURFACE,
                   EGL_NO_CONTEXT);
    currentRecord = nullptr;
    currentDrawable = nullptr;
}

// Returns the number of the nearest format, or 0 when there is none. Without a context request
// each format is a candidate and only the distance decides; with one, the formats that cannot
// serve it are left out first.
int chooseFormat(NativeWindow* handle, const PixelFormat& request, const ContextRequest* context) {
    return static_cast<int>(registry().runOnOwner(handle, 0, [&](WindowRecord* window) {
        if (request.pixelType != PixelFormat::TypeRgba || !isLive(window)) {
            return std::intptr_t(0);
        }
        const auto& formats = formatsOf(*window->owner->connection);
        int chosen = 0;
        long bestScore = 0;
        for (std::size_t i = 0; i < formats.size(); ++i) {
            const Connection::Format& format = *formats[i];
            long score = distance(format, request);
            if (context != nullptr) {
                // Samples are a minimum. Since formatsOf marks no format as sRGB, a request for
                // sRGB leaves out every candidate and ends in the report below.
                if (format.samples < context->samples || (context->srgb && !format.srgb)) {
                    continue;
                }
                if (context->profile == ContextRequest::Profile::ES && !format.openGLES) {
                    continue;
                }
                // Takes back the 100000 that distance charged for multisampling, because here it
                // was asked for, and prefers the smallest surplus. With 4 samples wanted, a format
                // with 4 gets nothing extra and one with 8 gets 400.
                if (context->samples > 0 && format.samples > 0) {
                    score += 100L * (format.samples - context->samples) - 100000;
                }
            }
            // The first candidate is taken whatever its score. After that only a strictly lower
            // score replaces it, so of equal formats the one listed first wins.
            if (chosen == 0 || score < bestScore) {
                chosen = static_cast<int>(i + 1);
                bestScore = score;
            }
        }
        // With neither samples nor sRGB asked for, the ES test is the only one that can have
        // refused every format, which is why the last branch may name ES. An empty list was
        // already reported by formatsOf.
        if (chosen == 0 && context != nullptr && !formats.empty()) {
            if (context->samples > 0) {
                ErrorSink::report(eglPrefix, "no pixel format has %d or more samples per pixel%s",
                                  context->samples, context->srgb ? " and sRGB capability" : "");
            } else if (context->srgb) {
                ErrorSink::report(eglPrefix, "no pixel format has sRGB capability");
            } else {
                ErrorSink::report(eglPrefix, "no pixel format draws OpenGL ES");
            }
        }
        return static_cast<std::intptr_t>(chosen);
    }));
}

// Takes over the EGL context and returns its id in the shape of a pointer. The handle must go back
// through the table and never be dereferenced.
NativeGLContext* registerContext(ThreadState* state, EGLContext context, EGLenum api, int format) {
    auto* record = new ContextRecord();
    record->context = context;
    record->api = api;
    record->owner = state;
    record->format = format;
    // The record counts as a user of the thread state until deleteContext gives the count back, so
    // the owner pointer stays usable.
    ++state->users;
    std::lock_guard<std::mutex> held(contextsLock);
    record->id = nextContextId++;
    contexts.emplace(record->id, record);
    return reinterpret_cast<NativeGLContext*>(record->id);
}

// The window, thread state and format a new context is made for. The entry points into the
// connection's list and is good only until forgetFormats empties it.
struct ContextTarget {
    WindowRecord* window = nullptr;
    ThreadState* state = nullptr;
    int format = 0;
    const Connection::Format* entry = nullptr;
};

bool findContextTarget(NativeWindow* handle, ContextTarget& target) {
    target.window = ownWindow(handle);
    if (target.window == nullptr || !isLive(target.window)) {
        return false;
    }
    {
        // setPixelFormat writes the number under this lock. The block ends before formatsOf, which
        // may open EGL and report errors, so neither happens with the lock held.
        std::lock_guard<std::mutex> held(registry().lock);
        target.format = target.window->pixelFormat;
    }
    target.state = target.window->owner;
    const auto& formats = formatsOf(*target.state->connection);
    // 0 means no format has been set. Numbers start at 1, so format 3 is entry 2 of the list.
    if (target.format < 1 || target.format > static_cast<int>(formats.size())) {
        ErrorSink::report(eglPrefix, "a context needs a window with a pixel format");
        return false;
    }
    target.entry = formats[static_cast<std::size_t>(target.format - 1)];
    return true;
}

// Creates the context and records it. The attribute list is either empty or closed by EGL_NONE,
// and a null request stands for the classic call and only changes the wording of the error.
NativeGLContext* makeContext(const ContextTarget& target, EGLenum api,
                             const std::vector<EGLint>& attributes, const ContextRequest* request) {
    Connection& connection = *target.state->connection;
    if (eglBindAPI(api) != EGL_TRUE) {
        ErrorSink::report(eglPrefix, "the system has no %s API",
                          api == EGL_OPENGL_API ? "desktop OpenGL" : "OpenGL ES");
        return nullptr;
    }
    // The share argument is EGL_NO_CONTEXT, so each context starts with textures and buffers of
    // its own.
    EGLContext context = eglCreateContext(connection.egl, target.entry->config, EGL_NO_CONTEXT,
                                          attributes.empty() ? nullptr : attributes.data());
    // Read before the next EGL call, which would replace the error of eglCreateContext with its
    // own result.
    const EGLint error = eglGetError();
    // The thread's later calls speak desktop OpenGL unless its current context is ES.
    eglBindAPI(EGL_OPENGL_API);
    if (context == EGL_NO_CONTEXT) {
        if (request != nullptr) {
            ErrorSink::report(eglPrefix,
                              "the system cannot give an OpenGL %d.%d %s%s%s context for format "
                              "%d (%s)",
                              request->major, request->minor, profileName(request->profile),
                              request->debug ? " debug" : "",
                              request->forwardCompatible ? " forward-compatible" : "",
                              target.format, eglErrorName(error));
        } else {
            ErrorSink::report(eglPrefix, "cannot create a context for format %d (%s)",
                              target.format, eglErrorName(error));
        }
        return nullptr;
    }
    return registerContext(target.state, context, api, target.format);
}

} // namespace

// Takes the OpenGL side off a window. Both fields are reset, so a second call, or a call for a
// window that never had a format, destroys nothing. The context itself lives on and can be made
// current on another window of the same format.
void destroyGLSurface(WindowRecord* window) {
    if (currentRecord != nullptr && currentDrawable == window->handle()) {
        releaseCurrent();
    }
    Connection& connection = *window->owner->connection;
    if (window->eglSurface != EGL_NO_SURFACE) {
        eglDestroySurface(connection.egl, window->eglSurface);
        window->eglSurface = EGL_NO_SURFACE;
    }
    // The EGL surface draws into this object, so it goes only after the surface above has been
    // destroyed.
    if (window->eglWindow != nullptr) {
        wl_egl_window_destroy(window->eglWindow);
        window->eglWindow = nullptr;
    }
}

// A window without a format has no wl_egl_window and is left alone; setPixelFormat creates that
// object at the size the window has by then. The two zeros keep the content anchored at the top
// left corner.
void resizeGLSurface(WindowRecord* window) {
    if (window->eglWindow != nullptr) {
        wl_egl_window_resize(window->eglWindow, window->width, window->height, 0, 0);
    }
}

int EglRendering::choosePixelFormat(NativeWindow* handle, const PixelFormat& request) {
    return chooseFormat(handle, request, nullptr);
}

int EglRendering::choosePixelFormat(NativeWindow* handle, const PixelFormat& request,
                                    const ContextRequest& context) {
    // A classic request needs no filtering by context. ES is the exception, since its formats must
    // pass the openGLES test.
    if (context.isClassicFormat() && context.profile != ContextRequest::Profile::ES) {
        return chooseFormat(handle, request, nullptr);
    }
    return chooseFormat(handle, request, &context);
}

// Gives the window its EGL surface. Unless all the steps succeed, the pixel format stays 0 and the
// call can be tried again.
bool EglRendering::setPixelFormat(NativeWindow* handle, int format) {
    return registry().runOnOwner(handle, 0, [&](WindowRecord* window) {
        if (!isLive(window)) {
            return std::intptr_t(0);
        }
        Connection& connection = *window->owner->connection;
        const auto& formats = formatsOf(connection);
        if (format < 1 || format > static_cast<int>(formats.size())) {
            return std::intptr_t(0);
        }
        int current;
        {
            std::lock_guard<std::mutex> held(registry().lock);
            current = window->pixelFormat;
        }
        // A window keeps its first format for good: asking for the same number again succeeds and
        // changes nothing, while another number fails.
        if (current != 0) {
            return std::intptr_t(current == format ? 1 : 0);
        }
        window->eglWindow = wl_egl_window_create(window->surface, window->width, window->height);
        if (window->eglWindow == nullptr) {
            ErrorSink::report(eglPrefix, "cannot make a window surface for format %d", format);
            return std::intptr_t(0);
        }
        window->eglSurface = eglCreatePlatformWindowSurface(
            connection.egl, formats[static_cast<std::size_t>(format - 1)]->config,
            window->eglWindow, nullptr);
        if (window->eglSurface == EGL_NO_SURFACE) {
            ErrorSink::report(eglPrefix, "cannot make a window surface for format %d (%s)", format,
                              eglErrorName(eglGetError()));
            // Undone so that the window is again without GL objects and a later attempt starts
            // from the beginning.
            wl_egl_window_destroy(window->eglWindow);
            window->eglWindow = nullptr;
            return std::intptr_t(0);
        }
        if (window->plainBuffer != nullptr) {
            // The GL frames take the plain buffer's place from the first swap on.
            wl_buffer_destroy(window->plainBuffer);
            window->plainBuffer = nullptr;
        }
        // The number is published last, so whoever reads a format other than 0 under the lock
        // finds the surface already made.
        std::lock_guard<std::mutex> held(registry().lock);
        window->pixelFormat = format;
        // The new surface has no content yet, so the whole window is marked for painting.
        addToUpdate(window, {0, 0, window->width, window->height});
        return std::intptr_t(1);
    }) != 0;
}

// Returns the number of formats, not the one described, so a caller can ask for format 1 and then
// walk up to the result. For a number out of range it returns 0 and leaves described untouched.
int EglRendering::describePixelFormat(NativeWindow* handle, int format, PixelFormat& described) {
    return static_cast<int>(registry().runOnOwner(handle, 0, [&](WindowRecord* window) {
        const auto& formats = formatsOf(*window->owner->connection);
        if (format < 1 || format > static_cast<int>(formats.size())) {
            return std::intptr_t(0);
        }
        described = formats[static_cast<std::size_t>(format - 1)]->described;
        return static_cast<std::intptr_t>(formats.size());
    }));
}

NativeGLContext* EglRendering::createContext(NativeWindow* handle) {
    ContextTarget target;
    if (!findContextTarget(handle, target)) {
        return nullptr;
    }
    // A compatibility context of the highest version the driver has (the classic request).
    return makeContext(target, EGL_OPENGL_API, {}, nullptr);
}

NativeGLContext* EglRendering::createContext(NativeWindow* handle, const ContextRequest& request) {
    if (request.isClassicContext()) {
        return createContext(handle);
    }
    ContextTarget target;
    if (!findContextTarget(handle, target)) {
        return nullptr;
    }
    const bool es = request.profile == ContextRequest::Profile::ES;
    // OpenGL has profiles only from version 3.2 on, so the profile attribute is left out below
    // that: 3.1 gives false, 3.2 and 4.0 give true.
    const bool profiled = request.major > 3 || (request.major == 3 && request.minor >= 2);
    // A major version of 0 is raised to 1, while the minor version is passed on as given.
    std::vector<EGLint> attributes = {EGL_CONTEXT_MAJOR_VERSION, std::max(request.major, 1),
                                      EGL_CONTEXT_MINOR_VERSION, request.minor};
    if (!es && profiled) {
        attributes.insert(attributes.end(), {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                             request.profile == ContextRequest::Profile::Core
                                                 ? EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT
                                                 : EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT});
    }
    if (request.debug) {
        attributes.insert(attributes.end(), {EGL_CONTEXT_OPENGL_DEBUG, EGL_TRUE});
    }
    // Forward compatibility exists only for desktop OpenGL, so an ES request drops the flag
    // instead of failing on it.
    if (request.forwardCompatible && !es) {
        attributes.insert(attributes.end(), {EGL_CONTEXT_OPENGL_FORWARD_COMPATIBLE, EGL_TRUE});
    }
    attributes.push_back(EGL_NONE);
    return makeContext(target, es ? EGL_OPENGL_ES_API : EGL_OPENGL_API, attributes, &request);
}

// Only checks the request and makes no EGL call: 0, 1 and 5 all give true and change nothing.
bool EglRendering::setSwapInterval(int interval) {
    // Every swap here is made with interval 0 (see the top of this file); a program that asks
    // for display-paced swaps gets them from the frame callbacks that pace its paints.
    if (currentRecord == nullptr) {
        return false;
    }
    if (interval < 0) {
        ErrorSink::report(eglPrefix, "cannot set swap interval %d", interval);
        return false;
    }
    return true;
}

// Two null handles release the current context. A window with a null context fails, because the
// table has no entry for null.
bool EglRendering::makeCurrent(NativeWindow* handle, NativeGLContext* contextHandle) {
    if (handle == nullptr && contextHandle == nullptr) {
        releaseCurrent();
        return true;
    }
    ContextRecord* record = findContext(contextHandle);
    WindowRecord* window = ownWindow(handle);
    // A context is used only with windows of the thread state it was made under, because both
    // belong to that state's connection and display.
    if (record == nullptr || window == nullptr || !isLive(window) ||
        window->eglSurface == EGL_NO_SURFACE || record->owner != window->owner) {
        return false;
    }
    int format;
    {
        std::lock_guard<std::mutex> held(registry().lock);
        format = window->pixelFormat;
    }
    // Equal numbers mean the same EGL configuration, which lets the context and the surface go
    // together without a mismatch.
    if (format != record->format) {
        return false;
    }
    EGLDisplay display = window->owner->connection->egl;
    // Repeating the call for what is already current costs no eglMakeCurrent, which would flush
    // the context. EGL is asked too, in case other code in the thread has changed the binding
    // since.
    if (currentRecord == record && currentDrawable == handle &&
        eglGetCurrentContext() == record->context &&
        eglGetCurrentSurface(EGL_DRAW) == window->eglSurface) {
        return true;
    }
    // Calls such as eglGetCurrentContext refer to the bound API, so the thread is switched to this
    // context's API and stays with it.
    eglBindAPI(record->api);
    if (eglMakeCurrent(display, window->eglSurface, window->eglSurface, record->context) !=
        EGL_TRUE) {
        ErrorSink::report(eglPrefix, "cannot make a context current (%s)",
                          eglErrorName(eglGetError()));
        return false;
    }
    currentRecord = record;
    currentDrawable = handle;
    // The interval applies to the surface that is current for drawing, so it can be set only now.
    // The flag limits this to the first time for each window.
    if (!window->intervalSet) {
        window->intervalSet = true;
        eglSwapInterval(display, 0);
    }
    return true;
}

// Works only in the thread that owns the context; an unknown handle or a call from another thread
// returns false and changes nothing.
bool EglRendering::deleteContext(NativeGLContext* contextHandle) {
    ContextRecord* record = nullptr;
    {
        std::lock_guard<std::mutex> held(contextsLock);
        auto found = contexts.find(reinterpret_cast<std::uintptr_t>(contextHandle));
        if (found == contexts.end()) {
            return false;
        }
        record = found->second;
        if (record->owner != currentState(false)) {
            return false;
        }
        // Erased under the same lock as the lookup, so a second call with this handle finds
        // nothing and cannot free the record twice.
        contexts.erase(found);
    }
    // Released first, since EGL would keep a context that is still current, and since
    // releaseCurrent reads the record deleted below.
    if (currentRecord == record) {
        releaseCurrent();
    }
    // Once forgetFormats has terminated the display, its contexts have gone with it and only the
    // record is left to free.
    if (record->owner->connection->egl != EGL_NO_DISPLAY) {
        eglDestroyContext(record->owner->connection->egl, record->context);
    }
    // Copied out because the record goes first. releaseUser gives back the count taken in
    // registerContext and comes last, when nothing here needs the state any more.
    ThreadState* owner = record->owner;
    delete record;
    releaseUser(owner);
    return true;
}

NativeGLContext* EglRendering::currentContext() {
    return currentRecord != nullptr ? reinterpret_cast<NativeGLContext*>(currentRecord->id)
                                    : nullptr;
}

NativeWindow* EglRendering::currentWindow() {
    return currentRecord != nullptr ? currentDrawable : nullptr;
}

// Returns true for a window that cannot be shown yet, so a program's drawing loop does not take a
// hidden window for a failure.
bool EglRendering::swapBuffers(NativeWindow* handle) {
    WindowRecord* window = ownWindow(handle);
    if (window == nullptr || !isLive(window) || window->eglSurface == EGL_NO_SURFACE) {
        return false;
    }
    // A buffer on a top-level surface before its first configure ends the connection, and one
    // on a hidden child would show it: such frames are drawn and not shown.
    const bool showable =
        isShowing(window) &&
        (!window->topLevel || (window->toplevel != nullptr && window->configured));
    if (!showable) {
        // glFlush acts on the current context, so it is called only when that context draws into
        // this window.
        if (currentDrawable == handle) {
            glFlush();
        }
        return true;
    }
    // At most one callback is kept for a window. An older one still waiting is destroyed, so it
    // can no longer report for a frame that has been replaced.
    if (window->frame != nullptr) {
        wl_callback_destroy(window->frame);
    }
    // A frame request belongs to the surface's next commit, and eglSwapBuffers makes that commit.
    // Asked for after the swap, the callback would wait for the following frame.
    window->frame = wl_surface_frame(window->surface);
    wl_callback_add_listener(window->frame, &frameListener, window);
    window->frameAsked = Clock::now();
    if (eglSwapBuffers(window->owner->connection->egl, window->eglSurface) != EGL_TRUE) {
        const EGLint error = eglGetError();
        // An error on the connection itself is left to pump, which finds it and calls
        // connectionLost, so only a failure of the swap alone is reported here.
        if (wl_display_get_error(window->owner->connection->display) == 0) {
            ErrorSink::report(eglPrefix, "cannot swap the buffers of a window (%s)",
                              eglErrorName(error));
        }
        return false;
    }
    return true;
}

// Each format listed here is TypeRgba, so no window has a palette: this and the next two methods
// answer no, no entries and refused.
bool EglRendering::isPaletteDevice(NativeWindow*) {
    return false;
}

int EglRendering::systemPalette(int, int, PaletteColor*) {
    return 0;
}

bool EglRendering::setPalette(NativeWindow*, const PaletteColor*, int) {
    return false;
}

// Needs a current context, because the answer depends on its extensions. Names of the Windows and
// X11 bindings are refused outright.
Rendering::Procedure EglRendering::getProcAddress(const char* name) {
    ContextRecord* record = currentRecord;
    if (name == nullptr || record == nullptr || std::strncmp(name, "wgl", 3) == 0 ||
        std::strncmp(name, "glX", 3) == 0) {
        return nullptr;
    }
    const char* extension = extensionOf(name);
    // A name with a vendor suffix that belongs to no known extension cannot be checked against the
    // list, so it is refused instead of guessed at.
    if (extension == nullptr && hasVendorSuffix(name)) {
        return nullptr;
    }
    if (extension != nullptr) {
        // Read once for each context and kept, since building the list can take one call for every
        // extension.
        if (!record->extensionsRead) {
            record->extensionsRead = true;
            record->extensions = currentGLExtensions();
            const char* egl = eglQueryString(record->owner->connection->egl, EGL_EXTENSIONS);
            if (egl != nullptr) {
                // EGL's extensions are added so that its functions can be looked up here as well.
                // The space keeps the last OpenGL name and the first EGL name from running
                // together.
                record->extensions += ' ';
                record->extensions += egl;
            }
        }
        if (!hasWord(record->extensions, extension)) {
            return nullptr;
        }
    }
    // eglGetProcAddress may return an address even for a function the driver lacks, so a result
    // other than null proves nothing without the checks above.
    return eglGetProcAddress(name);
}

} // namespace quorin::platform::wayland
