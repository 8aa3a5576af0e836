// OpenGL on the display-less backend: the surfaceless display's pbuffer configurations as pixel
// formats, one pbuffer per window at its client size, and desktop OpenGL contexts.
#include "quorin/platform/egl/EglDisplay.h"

#include "quorin/platform/ErrorSink.h"
#include "quorin/platform/GLEntryPoints.h"

#include <EGL/eglext.h>
#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorin::platform::egl {

namespace {

// One EGL configuration together with the pixel format callers see for it. Its position in
// Formats::list plus one is the format number used everywhere else, so 0 is free to mean "no
// format".
struct Format {
    EGLConfig config = nullptr;
    // The configuration carries some EGL caveat. It stays selectable, but distance() puts it
    // behind those without one.
    bool slow = false;
    // Samples per pixel, or 0 when the configuration has no sample buffer.
    int samples = 0;
    // Desktop OpenGL ES contexts can draw with it too.
    bool es = false;
    PixelFormat described;
};

// The process-wide table built by formats(). Windows and contexts store only numbers into it, so
// its order must not change once it has been handed out.
struct Formats {
    std::vector<Format> list;
    // The display can make sRGB pbuffers (EGL_KHR_gl_colorspace): 8-bit RGB formats have sRGB
    // capability.
    bool colorspace = false;
};

// EGL reports int sizes while PixelFormat stores bytes. Clamping keeps an odd value from wrapping:
// 300 becomes 255, where a bare cast would give 44.
std::uint8_t count8(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// Builds the table on first use and keeps it for the rest of the process, including an empty one
// when there is no display. Callers hold references and pointers into the list, which stay valid
// because nothing changes it afterwards.
const Formats& formats() {
    static const Formats read = [] {
        Formats result;
        EGLDisplay display = eglDisplay();
        if (display == EGL_NO_DISPLAY) {
            return result;
        }
        const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
        result.colorspace = extensions != nullptr && hasWord(extensions, "EGL_KHR_gl_colorspace");
        EGLint count = 0;
        eglGetConfigs(display, nullptr, 0, &count);
        // The first eglGetConfigs call only counts, the second fills the array. The second may
        // deliver fewer than were counted, hence the resize that follows. A failed count leaves 0
        // and so an empty list.
        std::vector<EGLConfig> configs(static_cast<std::size_t>(std::max(count, 0)));
        if (count > 0) {
            eglGetConfigs(display, configs.data(), count, &count);
        }
        configs.resize(static_cast<std::size_t>(std::max(count, 0)));
        for (EGLConfig config : configs) {
            // An attribute that cannot be read comes back as 0, which fails the surface and
            // renderable tests below.
            auto get = [&](EGLint attribute) {
                EGLint value = 0;
                eglGetConfigAttrib(display, config, attribute, &value);
                return value;
            };
            // A usable configuration must meet all three conditions: it can back a pbuffer,
            // desktop OpenGL can draw with it, and its colours are RGB, not luminance.
            if ((get(EGL_SURFACE_TYPE) & EGL_PBUFFER_BIT) == 0 ||
                (get(EGL_RENDERABLE_TYPE) & EGL_OPENGL_BIT) == 0 ||
                get(EGL_COLOR_BUFFER_TYPE) != EGL_RGB_BUFFER) {
                continue;
            }
            Format format;
            format.config = config;
            format.slow = get(EGL_CONFIG_CAVEAT) != EGL_NONE;
            format.samples = get(EGL_SAMPLE_BUFFERS) > 0 ? get(EGL_SAMPLES) : 0;
            format.es = (get(EGL_RENDERABLE_TYPE) & EGL_OPENGL_ES2_BIT) != 0;
            PixelFormat& described = format.described;
            described.flags =
                PixelFormat::DrawToWindow | PixelFormat::SupportOpenGL | PixelFormat::DoubleBuffer;
            described.pixelType = PixelFormat::TypeRgba;
            described.redBits = count8(get(EGL_RED_SIZE));
            described.greenBits = count8(get(EGL_GREEN_SIZE));
            described.blueBits = count8(get(EGL_BLUE_SIZE));
            described.alphaBits = count8(get(EGL_ALPHA_SIZE));
            // Blue lowest, as the X visuals of the same configurations have it.
            described.blueShift = 0;
            // Each shift is the sum of the widths below it. With 8 bits per channel, green starts
            // at 8, red at 16 and alpha at 24; with 5-6-5, green starts at 5 and red at 11.
            // Without alpha bits the alpha shift stays 0.
            described.greenShift = described.blueBits;
            described.redShift = count8(described.blueBits + described.greenBits);
            described.alphaShift =
                described.alphaBits == 0
                    ? 0
                    : count8(described.redBits + described.greenBits + described.blueBits);
            // Alpha is left out of the total, so an 8-8-8-8 configuration has 24 colour bits.
            described.colorBits =
                count8(described.redBits + described.greenBits + described.blueBits);
            described.depthBits = count8(get(EGL_DEPTH_SIZE));
            described.stencilBits = count8(get(EGL_STENCIL_SIZE));
            result.list.push_back(format);
        }
        if (result.list.empty()) {
            ErrorSink::report(eglPrefix, "no configuration draws desktop OpenGL into pbuffers");
        }
        return result;
    }();
    return read;
}

// Both halves are needed: the display extension, and exactly 8 bits in red, green and blue. Alpha
// does not matter. chooseFormat() and makeSurface() share this test, so a format picked for sRGB
// is also one whose pbuffer asks for it.
bool srgbCapable(const Formats& all, const Format& format) {
    return all.colorspace && format.described.redBits == 8 && format.described.greenBits == 8 &&
           format.described.blueBits == 8;
}

// Cost of each requested bit a format lacks. It is far above the cost of 1 for a surplus bit, so
// having too much beats having too little.
constexpr long missingBit = 10000;

// Scores how far a format is from the request; lower is better and 0 is an exact fit. With 24
// depth bits wanted, a 32-bit depth buffer costs 8 while a 16-bit one costs 8 * 10000 = 80000. A
// shortfall never excludes a format, it only makes it a late choice.
long distance(const Format& format, const PixelFormat& request) {
    const PixelFormat& have = format.described;
    long score = 0;
    auto counted = [&score](int wanted, int given) {
        score += given < wanted ? missingBit * (wanted - given) : (given - wanted);
    };
    counted(request.alphaBits, have.alphaBits);
    counted(request.depthBits, have.depthBits);
    counted(request.stencilBits, have.stencilBits);
    counted(request.accumBits, have.accumBits);
    counted(request.auxBuffers, have.auxBuffers);
    // Colour depth counts the same in both directions, at 10 a bit: 32 wanted against 24 given
    // costs 80.
    score += 10L * std::abs(static_cast<int>(request.colorBits) - have.colorBits);
    // A caveat weighs as much as 100 missing bits, so a slow format wins only when the others fall
    // very short.
    if (format.slow) {
        score += 1000000;
    }
    // Multisampling nobody asked for costs as much as 10 missing bits. chooseFormat() takes this
    // amount off again when the request does want samples.
    if (format.samples > 0) {
        score += 100000;
    }
    return score;
}

// What the backend knows about one context. The caller's handle is the id cast to a pointer type,
// not the record's address, so a handle kept after deletion is merely not found.
struct ContextRecord {
    std::uintptr_t id = 0;
    EGLContext context = EGL_NO_CONTEXT;
    // The thread state that owned the window at creation. Only that thread can delete the context,
    // and dropThreadContexts() destroys it when the thread's state goes.
    ThreadState* owner = nullptr;
    // Number of the format the context was made for; makeCurrent() accepts only windows with the
    // same number.
    int format = 0;
    // EGL_OPENGL_API or EGL_OPENGL_ES_API: bound before every call about the context.
    EGLenum api = EGL_OPENGL_API;
    // Names for getProcAddress(), read at its first lookup of an extension function, because they
    // can be queried only while the context is current.
    std::string extensions;
    bool extensionsRead = false;
};

// Guards the map and the id counter. currentRecord and currentDrawable need no lock, being
// separate for each thread.
std::mutex contextsLock;
std::unordered_map<std::uintptr_t, ContextRecord*> contexts;
// Ids start at 1 and are not reused, so a null handle never matches a context.
std::uintptr_t nextContextId = 1;

// The context and window bound on this thread. bindCurrent() and releaseCurrent() set them as a
// pair, so they are both null or both set.
thread_local ContextRecord* currentRecord = nullptr;
thread_local WindowRecord* currentDrawable = nullptr;

ContextRecord* findContext(NativeGLContext* handle) {
    std::lock_guard<std::mutex> held(contextsLock);
    auto found = contexts.find(reinterpret_cast<std::uintptr_t>(handle));
    return found == contexts.end() ? nullptr : found->second;
}

// Unbinds whatever this thread has current and does nothing when that is nothing. The context's
// own API has to be bound first, because eglMakeCurrent with no context releases the one belonging
// to the API bound at that moment.
void releaseCurrent() {
    if (currentRecord == nullptr) {
        return;
    }
    eglBindAPI(currentRecord->api);
    eglMakeCurrent(eglDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    currentRecord = nullptr;
    currentDrawable = nullptr;
}

// Makes a pbuffer for the window's format without storing it, so callers can keep the old surface
// if this fails. The window must already have a valid format number: it is used as an index
// without a check. A failure is reported here, so callers do not report it again.
EGLSurface makeSurface(const WindowRecord* window, int width, int height) {
    const Formats& all = formats();
    const Format& format = all.list[static_cast<std::size_t>(window->pixelFormat - 1)];
    std::vector<EGLint> attributes = {EGL_WIDTH, width, EGL_HEIGHT, height};
    // Colour space is fixed when a surface is created, so a resized window gets it again from
    // window->srgb. A window that wants sRGB on a format without the capability gets an ordinary
    // pbuffer.
    if (window->srgb && srgbCapable(all, format)) {
        attributes.insert(attributes.end(), {EGL_GL_COLORSPACE, EGL_GL_COLORSPACE_SRGB});
    }
    attributes.push_back(EGL_NONE);
    EGLSurface surface = eglCreatePbufferSurface(eglDisplay(), format.config, attributes.data());
    if (surface == EGL_NO_SURFACE) {
        ErrorSink::report(eglPrefix, "cannot make a %d x %d pbuffer of format %d (error 0x%x)",
                          width, height, window->pixelFormat, eglGetError());
    }
    return surface;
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

// Clears errors raised by our own queries so that the application's next glGetError does not see
// them. The limit of 16 ends the loop even if the driver keeps returning an error, as it may
// without a usable context.
void drainErrors() {
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// A core context has no classic extension string: its names one by one.
std::string currentGLExtensions() {
    const auto* gl = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (gl != nullptr) {
        return gl;
    }
    // The failed glGetString call has left an error behind in a core context.
    drainErrors();
    using GetStringi = const GLubyte* (*)(GLenum, GLuint);
    auto byIndex = reinterpret_cast<GetStringi>(eglGetProcAddress("glGetStringi"));
    // Stays 0 if the query fails, which gives an empty list.
    GLint count = 0;
    glGetIntegerv(0x821D /* GL_NUM_EXTENSIONS */, &count);
    std::string list;
    for (GLint i = 0; byIndex != nullptr && i < count; ++i) {
        const auto* name = reinterpret_cast<const char*>(byIndex(GL_EXTENSIONS, GLuint(i)));
        if (name != nullptr) {
            list += list.empty() ? "" : " ";
            list += name;
        }
    }
    drainErrors();
    return list;
}

// Returns the number of the best-scoring format, or 0 if none qualifies or the window is unknown.
// With a context request, samples and sRGB are hard conditions, while everything in distance() is
// only a preference. It runs on the window's thread because it also notes the sRGB wish in the
// window record; the references it captures stay valid because the caller waits for the result.
int chooseFormat(NativeWindow* handle, const PixelFormat& request, const ContextRequest* context) {
    return static_cast<int>(registry().runOnOwner(handle, 0, [&](WindowRecord* window) {
        if (request.pixelType != PixelFormat::TypeRgba) {
            return std::intptr_t(0);
        }
        const Formats& all = formats();
        int chosen = 0;
        long bestScore = 0;
        for (std::size_t i = 0; i < all.list.size(); ++i) {
            const Format& format = all.list[i];
            long score = distance(format, request);
            if (context != nullptr) {
                if (format.samples < context->samples ||
                    (context->srgb && !srgbCapable(all, format))) {
                    continue;
                }
                // Takes back the 100000 from distance() and prefers the smallest sufficient count:
                // with 4 samples wanted, a 4-sample format adds 0 and an 8-sample one adds 400.
                if (context->samples > 0 && format.samples > 0) {
                    score += 100L * (format.samples - context->samples) - 100000;
                }
            }
            // The strict comparison lets the earlier configuration win a tie, so EGL's own order
            // decides between equals.
            if (chosen == 0 || score < bestScore) {
                chosen = static_cast<int>(i + 1);
                bestScore = score;
            }
        }
        // Only the hard conditions can leave nothing chosen from a table with entries, so the
        // message names those. An empty table was already reported by formats().
        if (chosen == 0 && context != nullptr && !all.list.empty()) {
            if (context->samples > 0) {
                ErrorSink::report(eglPrefix, "no pixel format has %d or more samples per pixel%s",
                                  context->samples, context->srgb ? " and sRGB capability" : "");
            } else {
                ErrorSink::report(eglPrefix, "no pixel format has sRGB capability");
            }
        }
        // makeSurface() reads this wish when setPixelFormat() makes the pbuffer, so the last
        // successful choice before that call decides. Once the window has a format the wish is
        // frozen, and later choices are mere queries.
        if (chosen != 0 && window->pixelFormat == 0) {
            window->srgb = context != nullptr && context->srgb;
        }
        return static_cast<std::intptr_t>(chosen);
    }));
}

struct ContextTarget {
    WindowRecord* window = nullptr;
    const Format* format = nullptr;
};

// Resolves a window of the calling thread and its format for makeContext(). A foreign or unknown
// window fails silently; a window still without a format is reported. The format pointer leads
// into the static table and so stays valid.
bool findContextTarget(NativeWindow* handle, ContextTarget& target) {
    target.window = ownWindow(handle);
    if (target.window == nullptr) {
        return false;
    }
    int number;
    {
        std::lock_guard<std::mutex> held(registry().lock);
        number = target.window->pixelFormat;
    }
    const Formats& all = formats();
    if (number < 1 || number > static_cast<int>(all.list.size())) {
        ErrorSink::report(eglPrefix, "a context needs a window with a pixel format");
        return false;
    }
    target.format = &all.list[static_cast<std::size_t>(number - 1)];
    return true;
}

// Takes ownership of the EGL context and returns its handle. The id is assigned under the lock, so
// two threads creating contexts at once cannot get the same one.
NativeGLContext* registerContext(ThreadState* state, EGLContext context, int format, EGLenum api) {
    auto* record = new ContextRecord();
    record->context = context;
    record->owner = state;
    record->format = format;
    record->api = api;
    std::lock_guard<std::mutex> held(contextsLock);
    record->id = nextContextId++;
    contexts.emplace(record->id, record);
    return reinterpret_cast<NativeGLContext*>(record->id);
}

// Creates a context for the window's format. A null request passes no version or profile, leaving
// the choice to EGL's defaults. Contexts are never shared with another, and a new one is not made
// current.
NativeGLContext* makeContext(NativeWindow* handle, const ContextRequest* request) {
    ContextTarget target;
    if (!findContextTarget(handle, target)) {
        return nullptr;
    }
    const int number = target.window->pixelFormat;
    const bool es = request != nullptr && request->profile == ContextRequest::Profile::ES;
    std::vector<EGLint> attributes;
    if (request != nullptr) {
        if (es && !target.format->es) {
            ErrorSink::report(eglPrefix,
                              "cannot create an OpenGL %d.%d ES context: format %d draws no "
                              "OpenGL ES",
                              request->major, request->minor, number);
            return nullptr;
        }
        // Profiles exist from OpenGL 3.2 on, so 3.1 gets no profile attribute while 3.2 and 4.0
        // do. ES requests never get one.
        const bool profiled = request->major > 3 || (request->major == 3 && request->minor >= 2);
        attributes = {EGL_CONTEXT_MAJOR_VERSION, request->major, EGL_CONTEXT_MINOR_VERSION,
                      request->minor};
        if (!es && profiled) {
            attributes.insert(attributes.end(),
                              {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               request->profile == ContextRequest::Profile::Core
                                   ? EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT
                                   : EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT});
        }
        if (request->debug) {
            attributes.insert(attributes.end(), {EGL_CONTEXT_OPENGL_DEBUG, EGL_TRUE});
        }
        if (request->forwardCompatible && !es) {
            attributes.insert(attributes.end(), {EGL_CONTEXT_OPENGL_FORWARD_COMPATIBLE, EGL_TRUE});
        }
    }
    attributes.push_back(EGL_NONE);
    const EGLenum api = es ? EGL_OPENGL_ES_API : EGL_OPENGL_API;
    EGLDisplay display = eglDisplay();
    eglBindAPI(api);
    EGLContext context =
        eglCreateContext(display, target.format->config, EGL_NO_CONTEXT, attributes.data());
    // Read at once, because the eglBindAPI call below would replace the error code.
    const EGLint error = eglGetError();
    // The thread's current context keeps its own API bound.
    eglBindAPI(currentRecord != nullptr ? currentRecord->api : EGL_OPENGL_API);
    if (context == EGL_NO_CONTEXT) {
        if (request == nullptr) {
            ErrorSink::report(eglPrefix, "cannot create a context for format %d (error 0x%x)",
                              number, error);
        } else {
            ErrorSink::report(eglPrefix,
                              "the system cannot give an OpenGL %d.%d %s%s%s context for format "
                              "%d (error 0x%x)",
                              request->major, request->minor, profileName(request->profile),
                              request->debug ? " debug" : "",
                              request->forwardCompatible ? " forward-compatible" : "", number,
                              error);
        }
        return nullptr;
    }
    return registerContext(target.window->owner, context, number, api);
}

// Makes the pair current and records it only after EGL agrees. On failure the API of the context
// that was current before is bound again, so the thread's records and its bound API still match.
bool bindCurrent(ContextRecord* record, WindowRecord* window) {
    eglBindAPI(record->api);
    if (eglMakeCurrent(eglDisplay(), window->surface, window->surface, record->context) !=
        EGL_TRUE) {
        eglBindAPI(currentRecord != nullptr ? currentRecord->api : EGL_OPENGL_API);
        return false;
    }
    currentRecord = record;
    currentDrawable = window;
    return true;
}

} // namespace

// Replaces the pbuffer when the client size has changed, since a pbuffer cannot be resized.
// Windows without a surface are left alone. The old pixels are not copied, so the window has to be
// drawn again.
void followClientSize(WindowRecord* window) {
    if (window->surface == EGL_NO_SURFACE ||
        (window->surfaceWidth == window->width && window->surfaceHeight == window->height)) {
        return;
    }
    EGLSurface replacement = makeSurface(window, window->width, window->height);
    if (replacement == EGL_NO_SURFACE) {
        // Keeps drawing into the old size rather than into nothing.
        return;
    }
    EGLSurface old = window->surface;
    window->surface = replacement;
    window->surfaceWidth = window->width;
    window->surfaceHeight = window->height;
    // A context current on this window still draws into the old pbuffer; it is moved to the new
    // one before the old is destroyed.
    if (currentDrawable == window && currentRecord != nullptr) {
        bindCurrent(currentRecord, window);
    }
    eglDestroySurface(eglDisplay(), old);
}

// Destroys the window's pbuffer, first releasing the context if this thread is drawing into it.
// Calling it again does nothing, as the surface is then empty.
void dropSurface(WindowRecord* window) {
    if (currentDrawable == window) {
        releaseCurrent();
    }
    if (window->surface != EGL_NO_SURFACE) {
        eglDestroySurface(eglDisplay(), window->surface);
        window->surface = EGL_NO_SURFACE;
    }
}

// Destroys every context the thread state owns. The records leave the map under the lock, so no
// other thread can find them, and the EGL calls follow once the lock is free.
void dropThreadContexts(ThreadState* state) {
    std::vector<ContextRecord*> mine;
    {
        std::lock_guard<std::mutex> held(contextsLock);
        for (auto it = contexts.begin(); it != contexts.end();) {
            if (it->second->owner == state) {
                mine.push_back(it->second);
                it = contexts.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Must come before the deletions: currentRecord may point at one of these records.
    releaseCurrent();
    for (ContextRecord* record : mine) {
        eglDestroyContext(eglDisplay(), record->context);
        delete record;
    }
}

int EglRendering::choosePixelFormat(NativeWindow* handle, const PixelFormat& request) {
    return chooseFormat(handle, request, nullptr);
}

int EglRendering::choosePixelFormat(NativeWindow* handle, const PixelFormat& request,
                                    const ContextRequest& context) {
    // A request that the classic format covers goes the plain way, without the conditions on
    // samples and sRGB.
    if (context.isClassicFormat()) {
        return chooseFormat(handle, request, nullptr);
    }
    return chooseFormat(handle, request, &context);
}

// Gives the window its format and first pbuffer. A format can be set once: the same number again
// succeeds without effect, another number fails.
bool EglRendering::setPixelFormat(NativeWindow* handle, int format) {
    return registry().runOnOwner(handle, 0, [&](WindowRecord* window) {
        const Formats& all = formats();
        if (format < 1 || format > static_cast<int>(all.list.size())) {
            return std::intptr_t(0);
        }
        int current;
        {
            std::lock_guard<std::mutex> held(registry().lock);
            current = window->pixelFormat;
        }
        if (current != 0) {
            return std::intptr_t(current == format ? 1 : 0);
        }
        {
            std::lock_guard<std::mutex> held(registry().lock);
            // Set before makeSurface(), which takes the configuration from it. If the pbuffer
            // cannot be made it goes back to 0, so the window can try again.
            window->pixelFormat = format;
        }
        EGLSurface surface = makeSurface(window, window->width, window->height);
        if (surface == EGL_NO_SURFACE) {
            std::lock_guard<std::mutex> held(registry().lock);
            window->pixelFormat = 0;
            return std::intptr_t(0);
        }
        window->surface = surface;
        window->surfaceWidth = window->width;
        window->surfaceHeight = window->height;
        return std::intptr_t(1);
    }) != 0;
}

// Returns the number of formats, not the one described, so callers can loop from 1 up to the
// result. An out-of-range number gives 0 and leaves the output untouched.
int EglRendering::describePixelFormat(NativeWindow* handle, int format, PixelFormat& described) {
    return static_cast<int>(registry().runOnOwner(handle, 0, [&](WindowRecord*) {
        const Formats& all = formats();
        if (format < 1 || format > static_cast<int>(all.list.size())) {
            return std::intptr_t(0);
        }
        described = all.list[static_cast<std::size_t>(format - 1)].described;
        return static_cast<std::intptr_t>(all.list.size());
    }));
}

NativeGLContext* EglRendering::createContext(NativeWindow* handle) {
    return makeContext(handle, nullptr);
}

NativeGLContext* EglRendering::createContext(NativeWindow* handle, const ContextRequest& request) {
    if (request.isClassicContext()) {
        return makeContext(handle, nullptr);
    }
    return makeContext(handle, &request);
}

// Needs a current context. Nothing is passed to EGL: a pbuffer is not shown on a screen, so its
// swaps have no refresh to wait for.
bool EglRendering::setSwapInterval(int interval) {
    if (currentRecord == nullptr) {
        return false;
    }
    if (interval < 0) {
        ErrorSink::report(eglPrefix, "cannot set swap interval %d on a pbuffer", interval);
        return false;
    }
    return true;
}

// Two null handles release the current context. Otherwise the window must belong to this thread,
// have a pbuffer and carry the format the context was made for; a refusal leaves the current
// binding as it was.
bool EglRendering::makeCurrent(NativeWindow* handle, NativeGLContext* contextHandle) {
    if (handle == nullptr && contextHandle == nullptr) {
        releaseCurrent();
        return true;
    }
    ContextRecord* record = findContext(contextHandle);
    WindowRecord* window = ownWindow(handle);
    if (record == nullptr || window == nullptr || window->surface == EGL_NO_SURFACE) {
        return false;
    }
    int format;
    {
        std::lock_guard<std::mutex> held(registry().lock);
        format = window->pixelFormat;
    }
    if (format != record->format) {
        return false;
    }
    // Skips a needless rebind. EGL is asked too, since the thread's binding may have been changed
    // without going through this class.
    if (currentRecord == record && currentDrawable == window &&
        eglGetCurrentContext() == record->context &&
        eglGetCurrentSurface(EGL_DRAW) == window->surface) {
        return true;
    }
    // Desktop and ES contexts are bound under different APIs, so the old one is released under its
    // own before bindCurrent() switches.
    if (currentRecord != nullptr && currentRecord->api != record->api) {
        releaseCurrent();
    }
    return bindCurrent(record, window);
}

// Only the owning thread may delete a context; from any other the call fails and the context stays
// registered. Erasing the record under the lock means a second call with the same handle finds
// nothing.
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
        contexts.erase(found);
    }
    if (currentRecord == record) {
        releaseCurrent();
    }
    eglDestroyContext(eglDisplay(), record->context);
    delete record;
    return true;
}

NativeGLContext* EglRendering::currentContext() {
    return currentRecord != nullptr ? reinterpret_cast<NativeGLContext*>(currentRecord->id)
                                    : nullptr;
}

NativeWindow* EglRendering::currentWindow() {
    return currentRecord != nullptr && currentDrawable != nullptr ? currentDrawable->handle()
                                                                  : nullptr;
}

// There is no front buffer to present, so a swap only flushes pending drawing, and only if the
// window is current on this thread. Any other window of the thread with a pbuffer just succeeds.
bool EglRendering::swapBuffers(NativeWindow* handle) {
    WindowRecord* window = ownWindow(handle);
    if (window == nullptr || window->surface == EGL_NO_SURFACE) {
        return false;
    }
    if (currentDrawable == window) {
        glFlush();
    }
    return true;
}

bool EglRendering::isPaletteDevice(NativeWindow*) {
    return false;
}

int EglRendering::systemPalette(int, int, PaletteColor*) {
    return 0;
}

bool EglRendering::setPalette(NativeWindow*, const PaletteColor*, int) {
    return false;
}

// Returns an entry point only when the current context can use it. eglGetProcAddress may return a
// pointer even for functions the context does not support, so the name is checked against the
// extension lists first.
Rendering::Procedure EglRendering::getProcAddress(const char* name) {
    ContextRecord* record = currentRecord;
    if (name == nullptr || record == nullptr || std::strncmp(name, "wgl", 3) == 0 ||
        std::strncmp(name, "glX", 3) == 0) {
        return nullptr;
    }
    const char* extension = extensionOf(name);
    // A vendor-suffixed name that belongs to no known extension cannot be checked, so it is
    // refused.
    if (extension == nullptr && hasVendorSuffix(name)) {
        return nullptr;
    }
    if (extension != nullptr) {
        if (!record->extensionsRead) {
            record->extensionsRead = true;
            record->extensions = currentGLExtensions();
            // The display's EGL extensions join the same list, so functions from either kind pass
            // the one test below.
            if (const char* own = eglQueryString(eglDisplay(), EGL_EXTENSIONS)) {
                record->extensions += ' ';
                record->extensions += own;
            }
        }
        if (!hasWord(record->extensions, extension)) {
            return nullptr;
        }
    }
    return eglGetProcAddress(name);
}

} // namespace quorin::platform::egl
