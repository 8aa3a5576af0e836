#include "quorin/platform/x11/X11Display.h"

#include "quorin/platform/ErrorSink.h"
#include "quorin/platform/GLEntryPoints.h"
#include "quorin/platform/Rendering.h"

#include <GL/glx.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

namespace quorin::platform::x11 {

struct Connection::Format {
    GLXFBConfig config = nullptr;
    Visual* visual = nullptr;
    int depth = 0;
    unsigned long redMask = 0;
    unsigned long greenMask = 0;
    unsigned long blueMask = 0;
    // Filled by describe() on first use.
    bool describedRead = false;
    bool slow = false;
    int samples = 0;
    bool srgb = false;
    PixelFormat described;
};

// Every Format pointer and reference taken from this connection dangles afterwards. Clearing
// formatsRead makes the next formatsOf read the list anew instead of returning the empty one.
// Contexts are unaffected by the deletion itself, since a ContextRecord keeps a format's number
// and visual but no pointer to it.
void forgetFormats(Connection* connection) {
    for (Connection::Format* format : connection->formats) {
        delete format;
    }
    connection->formats.clear();
    connection->formatsRead = false;
}

namespace {

// Mesa's GLX loads its driver for the first connection that asks for frame-buffer
// configurations and unloads it when XCloseDisplay closes the last such connection (after a
// lost display, for example). The driver sets up a process-wide table once that it never
// frees; unloaded, that table is garbage that nothing can reach (the leak checker reports it at
// exit, and a plain GLX program that makes and destroys one context and closes its display
// shows the same), and loading the driver again for a later connection builds another one.
// Kept loaded to the end of the process, as it stays in a run whose connections stay open.
int keepIfDriver(dl_phdr_info* info, std::size_t, void* kept) {
    const char* name = info->dlpi_name;
    const std::size_t length = name != nullptr ? std::strlen(name) : 0;
    constexpr std::size_t suffix = sizeof "_dri.so" - 1;
    if (length > suffix && std::strcmp(name + length - suffix, "_dri.so") == 0 &&
        // Only a library that is loaded already: one more reference, never given back.
        dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr) {
        *static_cast<bool*>(kept) = true;
    }
    return 0;
}

// Until a driver has been found loaded: a connection whose configurations could not be read
// may not have loaded one.
void keepDriverLoaded() {
    static std::mutex lock;
    static bool kept = false;
    std::lock_guard<std::mutex> held(lock);
    if (!kept) {
        dl_iterate_phdr(&keepIfDriver, &kept);
    }
}

// Clamps instead of wrapping: 300 becomes 255 and -1 becomes 0, where a plain cast would give 44
// and 255.
std::uint8_t count8(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// Splits a channel mask into width and position: 0xff0000 has 8 bits set and 16 zeros below them,
// so bits is 8 and shift is 16.
void maskBits(unsigned long mask, std::uint8_t& bits, std::uint8_t& shift) {
    bits = count8(std::popcount(mask));
    // countr_zero of 0 is the full width of the type, so an empty mask is given shift 0
    // explicitly.
    shift = mask == 0 ? 0 : count8(std::countr_zero(mask));
}

int attributeOf(::Display* display, GLXFBConfig config, int attribute) {
    // The call's status is not looked at; starting from 0 means that a query which writes nothing
    // reads as "none".
    int value = 0;
    glXGetFBConfigAttrib(display, config, attribute, &value);
    return value;
}

// What describing a format needs: the attributes GLX knows it by and the visual's masks. Each
// glXGetFBConfigAttrib searches the library's list of all configurations, so a format is
// described only when something asks about it.
void describe(::Display* display, Connection::Format& format) {
    if (format.describedRead) {
        return;
    }
    format.describedRead = true;
    auto get = [&](int attribute) { return attributeOf(display, format.config, attribute); };
    format.slow = get(GLX_CONFIG_CAVEAT) == GLX_SLOW_CONFIG ||
                  get(GLX_CONFIG_CAVEAT) == GLX_NON_CONFORMANT_CONFIG;
    format.samples = get(GLX_SAMPLES);
    // An attribute the library does not know leaves the value 0.
    format.srgb = get(GLX_FRAMEBUFFER_SRGB_CAPABLE_ARB) != 0;
    PixelFormat& described = format.described;
    described.flags = PixelFormat::DrawToWindow | PixelFormat::SupportOpenGL;
    if (get(GLX_DOUBLEBUFFER)) {
        described.flags |= PixelFormat::DoubleBuffer;
    }
    if (get(GLX_STEREO)) {
        described.flags |= 0x02;
    }
    described.pixelType = PixelFormat::TypeRgba;
    maskBits(format.redMask, described.redBits, described.redShift);
    maskBits(format.greenMask, described.greenBits, described.greenShift);
    maskBits(format.blueMask, described.blueBits, described.blueShift);
    described.redBits = count8(get(GLX_RED_SIZE));
    described.greenBits = count8(get(GLX_GREEN_SIZE));
    described.blueBits = count8(get(GLX_BLUE_SIZE));
    described.colorBits = count8(described.redBits + described.greenBits + described.blueBits);
    described.alphaBits = count8(get(GLX_ALPHA_SIZE));
    described.alphaShift =
        described.alphaBits == 0
            ? 0
            : count8(described.redBits + described.greenBits + described.blueBits);
    described.accumRedBits = count8(get(GLX_ACCUM_RED_SIZE));
    described.accumGreenBits = count8(get(GLX_ACCUM_GREEN_SIZE));
    described.accumBlueBits = count8(get(GLX_ACCUM_BLUE_SIZE));
    described.accumAlphaBits = count8(get(GLX_ACCUM_ALPHA_SIZE));
    described.accumBits = count8(described.accumRedBits + described.accumGreenBits +
                                 described.accumBlueBits + described.accumAlphaBits);
    described.depthBits = count8(get(GLX_DEPTH_SIZE));
    described.stencilBits = count8(get(GLX_STENCIL_SIZE));
    described.auxBuffers = count8(get(GLX_AUX_BUFFERS));
}

// GLX_DONT_CARE is 0xFFFFFFFF, which does not fit an int; without the cast the braced list of
// criteria below would be a narrowing conversion.
constexpr int dontCare = static_cast<int>(GLX_DONT_CARE);

// The configurations that draw to windows in RGBA and have a visual: what glXChooseFBConfig
// answers for these criteria, every other criterion left open. `extra` adds criteria.
std::vector<GLXFBConfig> windowConfigs(Connection& connection, int doubleBuffer,
                                       std::initializer_list<int> extra) {
    // Attribute and value alternate, and `extra` has to follow the same pairing. Stereo is named
    // because glXChooseFBConfig would otherwise return only configurations without it. The
    // visual's class is left open here and checked by formatsOf.
    std::vector<int> criteria = {
        GLX_DRAWABLE_TYPE,    GLX_WINDOW_BIT, GLX_RENDER_TYPE,   GLX_RGBA_BIT, GLX_LEVEL,  0,
        GLX_X_RENDERABLE,     True,           GLX_DOUBLEBUFFER,  doubleBuffer, GLX_STEREO, dontCare,
        GLX_TRANSPARENT_TYPE, dontCare,       GLX_X_VISUAL_TYPE, dontCare};
    for (int item : extra) {
        criteria.push_back(item);
    }
    // GLX reads the pairs up to this terminator, so it has to come after the extra ones.
    criteria.push_back(None);
    int count = 0;
    GLXFBConfig* configs =
        glXChooseFBConfig(connection.display, connection.screen, criteria.data(), &count);
    // The handles are copied out so that the array can be freed at once. A null answer gives an
    // empty range and so an empty vector.
    std::vector<GLXFBConfig> chosen(configs, configs + (configs != nullptr ? count : 0));
    if (configs != nullptr) {
        XFree(configs);
    }
    return chosen;
}

// Whether a configuration is one of the formats, asked of GLX directly.
bool drawsToWindowsInRgba(::Display* display, GLXFBConfig config) {
    auto get = [&](int attribute) { return attributeOf(display, config, attribute); };
    return (get(GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT) != 0 &&
           (get(GLX_RENDER_TYPE) & GLX_RGBA_BIT) != 0 && get(GLX_LEVEL) == 0 &&
           get(GLX_X_RENDERABLE) != 0;
}

// The formats of a connection's screen: the frame-buffer configurations that draw to windows
// in RGBA through a true-colour visual, in the server's order. One glXChooseFBConfig finds
// them; asking each of the screen's configurations instead is the way back when a handle it
// answers is not among the screen's.
const std::vector<Connection::Format*>& formatsOf(Connection& connection) {
    if (connection.formatsRead || connection.lost.load(std::memory_order_acquire)) {
        return connection.formats;
    }
    connection.formatsRead = true;
    // The first of these loads the driver and reads the server's configurations.
    GlxSetUp setUp(connection);
    if (sigsetjmp(setUp.faulted, 1) != 0) {
        setUp.end();
    }
    ::Display* display = connection.display;
    int errorBase = 0;
    int eventBase = 0;
    const bool glx = glXQueryExtension(display, &errorBase, &eventBase);
    if (connectionClosed(connection)) {
        return connection.formats;
    }
    if (!glx) {
        ErrorSink::report(glxPrefix, "the display has no GLX extension");
        return connection.formats;
    }
    int count = 0;
    GLXFBConfig* configs = glXGetFBConfigs(display, connection.screen, &count);
    keepDriverLoaded();
    catchMissingExtensions();
    std::vector<bool> usable(static_cast<std::size_t>(std::max(count, 0)), false);
    std::unordered_map<GLXFBConfig, int> position;
    for (int i = 0; i < count; ++i) {
        position.emplace(configs[i], i);
    }
    bool listed = true;
    for (GLXFBConfig config : windowConfigs(connection, dontCare, {})) {
        auto found = position.find(config);
        if (found == position.end()) {
            listed = false;
            break;
        }
        usable[static_cast<std::size_t>(found->second)] = true;
    }
    for (int i = 0; i < count; ++i) {
        if (!listed) {
            usable[static_cast<std::size_t>(i)] = drawsToWindowsInRgba(display, configs[i]);
        }
        if (!usable[static_cast<std::size_t>(i)]) {
            continue;
        }
        XVisualInfo* visual = glXGetVisualFromFBConfig(display, configs[i]);
        if (visual == nullptr) {
            continue;
        }
        if (visual->c_class != TrueColor && visual->c_class != DirectColor) {
            XFree(visual);
            continue;
        }
        auto* format = new Connection::Format();
        format->config = configs[i];
        format->visual = visual->visual;
        format->depth = visual->depth;
        format->redMask = visual->red_mask;
        format->greenMask = visual->green_mask;
        format->blueMask = visual->blue_mask;
        connection.formats.push_back(format);
        XFree(visual);
    }
    if (configs != nullptr) {
        XFree(configs);
    }
    if (connection.formats.empty() && !connectionClosed(connection)) {
        ErrorSink::report(glxPrefix, "no frame-buffer configuration draws to windows in RGBA");
    }
    return connection.formats;
}

// How far a format is from a request: missing bits weigh far more than extra ones, and all the
// rest but slowness and multisampling together less than one missing bit.
constexpr long missingBit = 10000;

// Lower is better, and 0 is an exact match. Reads format.described, so describe must have run on
// the format first.
long distance(const Connection::Format& format, const PixelFormat& request, int defaultDepth) {
    const PixelFormat& have = format.described;
    long score = 0;
    auto counted = [&score](int wanted, int given) {
        // With 24 depth bits requested, a format with 16 costs 8 * 10000 = 80000, while one with
        // 32 costs just 8.
        score += given < wanted ? missingBit * (wanted - given) : (given - wanted);
    };
    counted(request.alphaBits, have.alphaBits);
    counted(request.depthBits, have.depthBits);
    counted(request.stencilBits, have.stencilBits);
    counted(request.accumBits, have.accumBits);
    counted(request.auxBuffers, have.auxBuffers);
    // Colour counts the same in both directions and is never treated as missing: a request for 32
    // against a format with 24 adds 80. Even with all fields at 255, extra bits (5 * 255), colour
    // (2550) and the two small penalties (55) come to 3880, below one missing bit.
    score += 10L * std::abs(static_cast<int>(request.colorBits) - have.colorBits);
    if ((request.flags & PixelFormat::DoubleBuffer) == 0 &&
        (have.flags & PixelFormat::DoubleBuffer) != 0) {
        score += 50;
    }
    // As much as 100 missing bits, so a slow format wins only when the others fall very far short.
    // Multisampling below weighs as much as 10.
    if (format.slow) {
        score += 1000000;
    }
    if (format.samples > 0) {
        score += 100000;
    }
    // A mild preference for the screen's default depth, worth less than one bit of colour
    // difference.
    if (format.depth != defaultDepth) {
        score += 5;
    }
    return score;
}

// The GLX extensions of the connection's screen, as a list of words. Inside GLX set-up.
std::string glxExtensions(Connection& connection) {
    const char* glx = glXQueryExtensionsString(connection.display, connection.screen);
    return glx != nullptr ? glx : "";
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

// Clears the current context's error flags (a few at most: one per kind of error).
void drainErrors() {
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// The extensions of the current context: the classic string, or (a core context has none) the
// list of names one by one.
std::string currentGLExtensions() {
    const auto* gl = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (gl != nullptr) {
        return gl;
    }
    // The classic query is an error there; the error is not the caller's.
    drainErrors();
    using GetStringi = const GLubyte* (*)(GLenum, GLuint);
    auto byIndex = reinterpret_cast<GetStringi>(
        glXGetProcAddress(reinterpret_cast<const GLubyte*>("glGetStringi")));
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

// A context of the backend. Handles are numbers, like window handles, so a deleted context's
// handle is recognised.
struct ContextRecord {
    std::uintptr_t id = 0;
    GLXContext context = nullptr;
    ThreadState* owner = nullptr;
    int format = 0;
    Visual* visual = nullptr;
    std::string extensions;
    bool extensionsRead = false;
};

std::mutex contextsLock;
std::unordered_map<std::uintptr_t, ContextRecord*> contexts;
// Starts at 1 and only grows, so a null handle matches no context and a deleted context's number
// is not handed out again.
std::uintptr_t nextContextId = 1;

// GL's current context belongs to a thread, and so does this record of it. The two variables are
// set and cleared together; the second holds the window's handle, not its X id, which makeCurrent
// compares separately.
thread_local ContextRecord* currentRecord = nullptr;
thread_local NativeWindow* currentDrawable = nullptr;

ContextRecord* findContext(NativeGLContext* handle) {
    std::lock_guard<std::mutex> held(contextsLock);
    auto found = contexts.find(reinterpret_cast<std::uintptr_t>(handle));
    return found == contexts.end() ? nullptr : found->second;
}

// Leaves the calling thread without a current context.
void releaseCurrent() {
    if (currentRecord == nullptr) {
        return;
    }
    ::Display* display = currentRecord->owner->connection->display;
    glXMakeCurrent(display, None, nullptr);
    currentRecord = nullptr;
    currentDrawable = nullptr;
}

int chooseFormat(NativeWindow* handle, const PixelFormat& request, const ContextRequest* context);

// Enters a new context in the handle table.
NativeGLContext* registerContext(ThreadState* state, GLXContext context, int format,
                                 Visual* visual) {
    auto* record = new ContextRecord();
    record->context = context;
    record->owner = state;
    record->format = format;
    record->visual = visual;
    ++state->users;
    std::lock_guard<std::mutex> held(contextsLock);
    record->id = nextContextId++;
    contexts.emplace(record->id, record);
    return reinterpret_cast<NativeGLContext*>(record->id);
}

} // namespace

int GlxRendering::choosePixelFormat(NativeWindow* handle, const PixelFormat& request) {
    return chooseFormat(handle, request, nullptr);
}

int GlxRendering::choosePixelFormat(NativeWindow* handle, const PixelFormat& request,
                                    const ContextRequest& context) {
    if (context.isClassicFormat()) {
        return chooseFormat(handle, request, nullptr);
    }
    return chooseFormat(handle, request, &context);
}

namespace {

// The format choice; `context`, when given, adds its sample count and sRGB capability to what
// a format must have.
int chooseFormat(NativeWindow* handle, const PixelFormat& request, const ContextRequest* context) {
    return static_cast<int>(registry().runOnOwner(handle, 0, [&](WindowRecord* window) {
        if (request.pixelType != PixelFormat::TypeRgba) {
            return std::intptr_t(0);
        }
        Connection& connection = *window->owner->connection;
        GlxSetUp setUp(connection);
        if (sigsetjmp(setUp.faulted, 1) != 0) {
            setUp.end();
        }
        const auto& formats = formatsOf(connection);
        int defaultDepth = DefaultDepth(connection.display, connection.screen);
        bool doubleBuffer = (request.flags & PixelFormat::DoubleBuffer) != 0;
        // The best of the given formats (numbered from 1), the first of equals.
        auto best = [&](const std::vector<int>& numbers, long& bestScore) {
            int chosen = 0;
            for (int number : numbers) {
                Connection::Format& format = *formats[static_cast<std::size_t>(number - 1)];
                describe(connection.display, format);
                if (doubleBuffer && (format.described.flags & PixelFormat::DoubleBuffer) == 0) {
                    continue;
                }
                long score = distance(format, request, defaultDepth);
                if (context != nullptr) {
                    if (format.samples < context->samples || (context->srgb && !format.srgb)) {
                        continue;
                    }
                    // Samples asked for: the fewest that are enough, not the fewest there are.
                    if (context->samples > 0 && format.samples > 0) {
                        score += 100L * (format.samples - context->samples) - 100000;
                    }
                }
                if (chosen == 0 || score < bestScore) {
                    chosen = number;
                    bestScore = score;
                }
            }
            return chosen;
        };
        // A format that lacks no requested bit, is neither slow nor multisampled scores under
        // missingBit, and every such format meets these criteria; so when the best of those
        // that meet them scores under it, it is the best of all.
        std::unordered_map<GLXFBConfig, int> number;
        for (std::size_t i = 0; i < formats.size(); ++i) {
            number.emplace(formats[i]->config, static_cast<int>(i + 1));
        }
        std::vector<int> candidates;
        for (GLXFBConfig config :
             windowConfigs(connection, doubleBuffer ? True : dontCare,
                           {GLX_ALPHA_SIZE, request.alphaBits, GLX_DEPTH_SIZE, request.depthBits,
                            GLX_STENCIL_SIZE, request.stencilBits, GLX_AUX_BUFFERS,
                            request.auxBuffers, GLX_CONFIG_CAVEAT, GLX_NONE})) {
            auto found = number.find(config);
            if (found != number.end()) {
                candidates.push_back(found->second);
            }
        }
        std::sort(candidates.begin(), candidates.end());
        long bestScore = 0;
        // The criteria above leave multisampled and sRGB formats out.
        int chosen = context == nullptr ? best(candidates, bestScore) : 0;
        if (chosen == 0 || bestScore >= missingBit) {
            std::vector<int> all(formats.size());
            for (std::size_t i = 0; i < all.size(); ++i) {
                all[i] = static_cast<int>(i + 1);
            }
            chosen = best(all, bestScore);
        }
        if (chosen == 0 && context != nullptr && !formats.empty() &&
            !connectionClosed(connection)) {
            if (context->samples > 0) {
                ErrorSink::report(glxPrefix, "no pixel format has %d or more samples per pixel%s",
                                  context->samples, context->srgb ? " and sRGB capability" : "");
            } else {
                ErrorSink::report(glxPrefix, "no pixel format has sRGB capability");
            }
        }
        return static_cast<std::intptr_t>(chosen);
    }));
}

} // namespace

bool GlxRendering::setPixelFormat(NativeWindow* handle, int format) {
    return registry().runOnOwner(handle, 0, [&](WindowRecord* window) {
        const auto& formats = formatsOf(*window->owner->connection);
        if (format < 1 || format > static_cast<int>(formats.size())) {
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
        const Connection::Format& chosen = *formats[format - 1];
        if (chosen.visual != window->visual &&
            !recreateWindow(window, chosen.visual, chosen.depth)) {
            // A window or connection that went meanwhile is said once, as such.
            if (isLive(window) && !connectionClosed(*window->owner->connection)) {
                ErrorSink::report(glxPrefix, "cannot give window 0x%lx the visual of format %d",
                                  window->xid, format);
            }
            return std::intptr_t(0);
        }
        std::lock_guard<std::mutex> held(registry().lock);
        window->pixelFormat = format;
        return std::intptr_t(1);
    }) != 0;
}

// On success the result is the number of formats, so a caller can ask for format 1 and then go on
// up to that count. For an unknown window or a number out of range it is 0 and `described` is left
// untouched.
int GlxRendering::describePixelFormat(NativeWindow* handle, int format, PixelFormat& described) {
    return static_cast<int>(registry().runOnOwner(handle, 0, [&](WindowRecord* window) {
        const auto& formats = formatsOf(*window->owner->connection);
        if (format < 1 || format > static_cast<int>(formats.size())) {
            return std::intptr_t(0);
        }
        describe(window->owner->connection->display, *formats[format - 1]);
        described = formats[format - 1]->described;
        return static_cast<std::intptr_t>(formats.size());
    }));
}

// The window a context is to be made for: one of the calling thread's, live, with a pixel
// format among its connection's; false (with a line for a window without a format) otherwise.
struct ContextTarget {
    WindowRecord* window = nullptr;
    ThreadState* state = nullptr;
    int format = 0;
    const Connection::Format* entry = nullptr;
};

bool findContextTarget(NativeWindow* handle, ContextTarget& target) {
    target.window = ownWindow(handle);
    if (target.window == nullptr) {
        return false;
    }
    {
        std::lock_guard<std::mutex> held(registry().lock);
        target.format = target.window->pixelFormat;
    }
    target.state = target.window->owner;
    if (!isLive(target.window)) {
        return false;
    }
    const auto& formats = formatsOf(*target.state->connection);
    if (target.format < 1 || target.format > static_cast<int>(formats.size())) {
        ErrorSink::report(glxPrefix, "a context needs a window with a pixel format");
        return false;
    }
    target.entry = formats[target.format - 1];
    return true;
}

NativeGLContext* GlxRendering::createContext(NativeWindow* handle) {
    ContextTarget target;
    if (!findContextTarget(handle, target)) {
        return nullptr;
    }
    WindowRecord* window = target.window;
    ThreadState* state = target.state;
    const int format = target.format;
    ::Display* display = state->connection->display;
    GlxSetUp setUp(*state->connection);
    if (sigsetjmp(setUp.faulted, 1) != 0) {
        setUp.end();
    }
    ErrorTrap trap(display);
    GLXContext context =
        glXCreateNewContext(display, target.entry->config, GLX_RGBA_TYPE, nullptr, True);
    int error = trap.check();
    if (context == nullptr || error != 0) {
        if (isLive(window) && !connectionClosed(*state->connection)) {
            ErrorSink::report(glxPrefix, "cannot create a context for format %d (X error %d)",
                              format, error);
        }
        if (context != nullptr) {
            glXDestroyContext(display, context);
        }
        return nullptr;
    }
    return registerContext(state, context, format, target.entry->visual);
}

NativeGLContext* GlxRendering::createContext(NativeWindow* handle, const ContextRequest& request) {
    if (request.isClassicContext()) {
        return createContext(handle);
    }
    ContextTarget target;
    if (!findContextTarget(handle, target)) {
        return nullptr;
    }
    WindowRecord* window = target.window;
    ThreadState* state = target.state;
    const int format = target.format;
    Connection& connection = *state->connection;
    ::Display* display = connection.display;
    GlxSetUp setUp(connection);
    if (sigsetjmp(setUp.faulted, 1) != 0) {
        setUp.end();
    }
    const std::string extensions = glxExtensions(connection);
    if (connectionClosed(connection)) {
        return nullptr;
    }
    const bool profiled = request.major > 3 || (request.major == 3 && request.minor >= 2);
    const char* missing = nullptr;
    if (!hasWord(extensions, "GLX_ARB_create_context")) {
        missing = "GLX_ARB_create_context";
    } else if (request.profile == ContextRequest::Profile::ES) {
        if (!hasWord(extensions, "GLX_EXT_create_context_es2_profile") &&
            !hasWord(extensions, "GLX_EXT_create_context_es_profile")) {
            missing = "GLX_EXT_create_context_es2_profile";
        }
    } else if (profiled && !hasWord(extensions, "GLX_ARB_create_context_profile")) {
        missing = "GLX_ARB_create_context_profile";
    }
    using CreateContextAttribs =
        GLXContext (*)(::Display*, GLXFBConfig, GLXContext, Bool, const int*);
    auto create = reinterpret_cast<CreateContextAttribs>(
        glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
    if (missing == nullptr && create == nullptr) {
        missing = "glXCreateContextAttribsARB";
    }
    if (missing != nullptr) {
        ErrorSink::report(glxPrefix, "cannot create an OpenGL %d.%d %s context: no %s",
                          request.major, request.minor, profileName(request.profile), missing);
        return nullptr;
    }
    std::vector<int> attributes = {GLX_CONTEXT_MAJOR_VERSION_ARB, request.major,
                                   GLX_CONTEXT_MINOR_VERSION_ARB, request.minor};
    int flags = (request.debug ? GLX_CONTEXT_DEBUG_BIT_ARB : 0) |
                (request.forwardCompatible ? GLX_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB : 0);
    if (flags != 0) {
        attributes.insert(attributes.end(), {GLX_CONTEXT_FLAGS_ARB, flags});
    }
    // Below 3.2 there are no profiles: the version alone says what the context has.
    if (request.profile == ContextRequest::Profile::ES) {
        attributes.insert(attributes.end(),
                          {GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_ES2_PROFILE_BIT_EXT});
    } else if (profiled) {
        attributes.insert(attributes.end(), {GLX_CONTEXT_PROFILE_MASK_ARB,
                                             request.profile == ContextRequest::Profile::Core
                                                 ? GLX_CONTEXT_CORE_PROFILE_BIT_ARB
                                                 : GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB});
    }
    attributes.push_back(None);
    ErrorTrap trap(display);
    GLXContext context = create(display, target.entry->config, nullptr, True, attributes.data());
    int error = trap.check();
    if (context == nullptr || error != 0) {
        if (isLive(window) && !connectionClosed(connection)) {
            ErrorSink::report(glxPrefix,
                              "the system cannot give an OpenGL %d.%d %s%s%s context for format "
                              "%d (X error %d)",
                              request.major, request.minor, profileName(request.profile),
                              request.debug ? " debug" : "",
                              request.forwardCompatible ? " forward-compatible" : "", format,
                              error);
        }
        if (context != nullptr) {
            glXDestroyContext(display, context);
        }
        return nullptr;
    }
    return registerContext(state, context, format, target.entry->visual);
}

bool GlxRendering::setSwapInterval(int interval) {
    ContextRecord* record = currentRecord;
    if (record == nullptr) {
        return false;
    }
    Connection& connection = *record->owner->connection;
    GlxSetUp setUp(connection);
    if (sigsetjmp(setUp.faulted, 1) != 0) {
        setUp.end();
    }
    const std::string extensions = glxExtensions(connection);
    if (connectionClosed(connection)) {
        return false;
    }
    ErrorTrap trap(connection.display);
    if (hasWord(extensions, "GLX_EXT_swap_control")) {
        using SwapIntervalEXT = void (*)(::Display*, GLXDrawable, int);
        auto set = reinterpret_cast<SwapIntervalEXT>(
            glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
        if (set != nullptr && interval >= 0) {
            set(connection.display, glXGetCurrentDrawable(), interval);
            return trap.check() == 0;
        }
    }
    if (hasWord(extensions, "GLX_MESA_swap_control") && interval >= 0) {
        using SwapIntervalMESA = int (*)(unsigned int);
        auto set = reinterpret_cast<SwapIntervalMESA>(
            glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")));
        if (set != nullptr && set(static_cast<unsigned int>(interval)) == 0) {
            return trap.check() == 0;
        }
    }
    if (!connectionClosed(connection)) {
        ErrorSink::report(glxPrefix,
                          "cannot set swap interval %d (no GLX_EXT_swap_control or "
                          "GLX_MESA_swap_control)",
                          interval);
    }
    return false;
}

bool GlxRendering::makeCurrent(NativeWindow* handle, NativeGLContext* contextHandle) {
    if (handle == nullptr && contextHandle == nullptr) {
        releaseCurrent();
        return true;
    }
    ContextRecord* record = findContext(contextHandle);
    WindowRecord* window = ownWindow(handle);
    // A window that went away has nothing left to draw on.
    if (record == nullptr || window == nullptr || !isLive(window)) {
        return false;
    }
    ::Window xid;
    Visual* visual;
    {
        std::lock_guard<std::mutex> held(registry().lock);
        xid = window->xid;
        visual = window->visual;
    }
    if (visual != record->visual) {
        return false;
    }
    if (currentRecord == record && currentDrawable == handle &&
        glXGetCurrentContext() == record->context && glXGetCurrentDrawable() == xid) {
        return true;
    }
    ::Display* display = window->owner->connection->display;
    // Binding a drawable makes the library's record of it, with the server's help.
    GlxSetUp setUp(*window->owner->connection);
    if (sigsetjmp(setUp.faulted, 1) != 0) {
        setUp.end();
    }
    ErrorTrap trap(display);
    Bool made = glXMakeCurrent(display, xid, record->context);
    if (!made || trap.check() != 0) {
        return false;
    }
    currentRecord = record;
    currentDrawable = handle;
    return true;
}

bool GlxRendering::deleteContext(NativeGLContext* contextHandle) {
    ContextRecord* record = nullptr;
    {
        std::lock_guard<std::mutex> held(contextsLock);
        auto found = contexts.find(reinterpret_cast<std::uintptr_t>(contextHandle));
        if (found == contexts.end()) {
            return false;
        }
        record = found->second;
        // Only the thread that created the context may delete it. Any other gets false, and the
        // context stays in the map.
        if (record->owner != currentState(false)) {
            return false;
        }
        // Removed while the lock is still held, so a second delete of the same handle finds
        // nothing and returns false.
        contexts.erase(found);
    }
    // Must come before the record is freed, or currentRecord would point at deleted memory. GLX
    // would also put off destroying a context that is still current.
    if (currentRecord == record) {
        releaseCurrent();
    }
    glXDestroyContext(record->owner->connection->display, record->context);
    // The owner is copied out because the record goes first. releaseUser comes last: it may
    // destroy the state and give back the connection that glXDestroyContext has just used.
    ThreadState* owner = record->owner;
    delete record;
    releaseUser(owner);
    return true;
}

NativeGLContext* GlxRendering::currentContext() {
    return currentRecord != nullptr ? reinterpret_cast<NativeGLContext*>(currentRecord->id)
                                    : nullptr;
}

NativeWindow* GlxRendering::currentWindow() {
    return currentRecord != nullptr ? currentDrawable : nullptr;
}

// Works on the window alone and does not look at the current context. glXSwapBuffers returns
// nothing, so true means that the swap was requested, not that it has been shown.
bool GlxRendering::swapBuffers(NativeWindow* handle) {
    WindowRecord* window = ownWindow(handle);
    if (window == nullptr || !isLive(window)) {
        return false;
    }
    ::Window xid;
    {
        std::lock_guard<std::mutex> held(registry().lock);
        xid = window->xid;
    }
    glXSwapBuffers(window->owner->connection->display, xid);
    return true;
}

// Palettes. The windows of this backend always draw through a true-colour visual, which has no
// palette to realise.

bool GlxRendering::isPaletteDevice(NativeWindow*) {
    return false;
}

int GlxRendering::systemPalette(int, int, PaletteColor*) {
    return 0;
}

bool GlxRendering::setPalette(NativeWindow*, const PaletteColor*, int) {
    return false;
}

Rendering::Procedure GlxRendering::getProcAddress(const char* name) {
    ContextRecord* record = currentRecord;
    if (name == nullptr || record == nullptr || std::strncmp(name, "wgl", 3) == 0) {
        return nullptr;
    }
    const char* extension = extensionOf(name);
    if (extension == nullptr && hasVendorSuffix(name)) {
        return nullptr;
    }
    if (extension != nullptr) {
        if (!record->extensionsRead) {
            record->extensionsRead = true;
            record->extensions = currentGLExtensions();
            GlxSetUp setUp(*record->owner->connection);
            if (sigsetjmp(setUp.faulted, 1) != 0) {
                setUp.end();
            }
            const char* glx = glXQueryExtensionsString(record->owner->connection->display,
                                                       record->owner->connection->screen);
            if (glx != nullptr) {
                record->extensions += ' ';
                record->extensions += glx;
            }
        }
        if (!hasWord(record->extensions, extension)) {
            return nullptr;
        }
    }
    return glXGetProcAddress(reinterpret_cast<const GLubyte*>(name));
}

} // namespace quorin::platform::x11
