// A probe that bench/startup_bench.sh preloads into the program it measures (LD_PRELOAD), the
// framework's program and the bare one alike, so that both are measured by the same code and
// neither has to report anything itself. It wraps glXSwapBuffers and a few calls of start-up
// interest and, once the program has presented QUORIN_PROBE_FRAMES frames after a warm-up of
// QUORIN_PROBE_WARMUP, writes one line of figures to the file QUORIN_PROBE_OUT and ends the
// process:
//
//   first_frame_ms cpu_per_frame_us frames_per_second peak_rss_kib threads x_connections
//   followed by name=milliseconds pairs: when each step of the start-up ended, counted from
//   QUORIN_PROBE_START (CLOCK_REALTIME nanoseconds, taken by the runner just before it
//   started the program), and the span of the FreeType calls that open faces and load
//   glyphs (font_first, font_last; font_inside is the time spent inside them).
//
// The first frame counts as presented when its swap has returned and the X server has
// answered a round trip after it (the image is then on the server's screen).
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace {

// The wall clock, which the runner can read from the shell too ($EPOCHREALTIME).
double wallMs() {
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double cpuUs() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return (static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec));
}

long numberFrom(const char* name, long fallback) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::atol(value) : fallback;
}

double startMs() {
    static const double start = static_cast<double>(numberFrom("QUORIN_PROBE_START", 0)) * 1e-6;
    return start;
}

std::mutex timelineLock;
std::string timeline;
std::atomic<int> connections{0};
std::atomic<int> threads{1};
std::map<std::string, double> lastMarks; // under timelineLock too

void mark(const char* name) {
    char entry[96];
    std::snprintf(entry, sizeof entry, " %s=%.2f", name, wallMs() - startMs());
    std::lock_guard<std::mutex> held(timelineLock);
    timeline += entry;
}

// The last of several: replaced on every call.
void markLast(const char* name) {
    const double at = wallMs() - startMs();
    std::lock_guard<std::mutex> held(timelineLock);
    lastMarks[name] = at;
}

// Marks the first time a step is reached, wherever it is reached from.
void markOnce(const char* name) {
    static std::mutex lock;
    static std::set<std::string> seen;
    {
        std::lock_guard<std::mutex> held(lock);
        if (!seen.insert(name).second) {
            return;
        }
    }
    mark(name);
}

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The span of some calls (those into FreeType that open faces and load glyphs; XSync), and the
// time spent in them.
struct Span {
    std::mutex lock;
    double first = -1, last = 0, inside = 0;

    // FreeType may call its own exported functions: only the outermost call counts.
    static inline thread_local int depth = 0;

    void add(double begin) {
        if (--depth > 0) {
            return;
        }
        const double end = wallMs();
        std::lock_guard<std::mutex> held(lock);
        if (first < 0) {
            first = begin - startMs();
        }
        last = end - startMs();
        inside += end - begin;
    }
} fontWork, syncs;

// After the globals above, so that the timeline exists when it is marked.
struct Loaded {
    Loaded() { mark("loaded"); }
} loadedMark;

} // namespace

extern "C" {

Display* XOpenDisplay(const char* name) {
    static auto real = next<Display* (*)(const char*)>("XOpenDisplay");
    markOnce("x_open_called");
    Display* display = real(name);
    const int n = ++connections;
    char label[32];
    std::snprintf(label, sizeof label, "x_connection_%d", n);
    mark(label);
    return display;
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*),
                   void* argument) {
    static auto real =
        next<int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>("pthread_create");
    // The first few: the program's own come first; Mesa's renderer threads follow.
    const int n = ++threads;
    if (n <= 4) {
        char label[32];
        std::snprintf(label, sizeof label, "thread_%d", n);
        mark(label);
    }
    return real(thread, attributes, body, argument);
}

FT_Error FT_Init_FreeType(FT_Library* library) {
    static auto real = next<FT_Error (*)(FT_Library*)>("FT_Init_FreeType");
    const FT_Error error = real(library);
    markOnce("freetype_ready");
    return error;
}

FT_Error FT_New_Face(FT_Library library, const char* path, FT_Long index, FT_Face* face) {
    static auto real =
        next<FT_Error (*)(FT_Library, const char*, FT_Long, FT_Face*)>("FT_New_Face");
    ++Span::depth;
    const double begin = wallMs();
    const FT_Error error = real(library, path, index, face);
    fontWork.add(begin);
    return error;
}

FT_Error FT_Open_Face(FT_Library library, const FT_Open_Args* arguments, FT_Long index,
                      FT_Face* face) {
    static auto real =
        next<FT_Error (*)(FT_Library, const FT_Open_Args*, FT_Long, FT_Face*)>("FT_Open_Face");
    ++Span::depth;
    const double begin = wallMs();
    const FT_Error error = real(library, arguments, index, face);
    fontWork.add(begin);
    return error;
}

FT_Error FT_Load_Glyph(FT_Face face, FT_UInt glyph, FT_Int32 flags) {
    static auto real = next<FT_Error (*)(FT_Face, FT_UInt, FT_Int32)>("FT_Load_Glyph");
    ++Span::depth;
    const double begin = wallMs();
    const FT_Error error = real(face, glyph, flags);
    fontWork.add(begin);
    return error;
}

FT_Error FT_Load_Char(FT_Face face, FT_ULong code, FT_Int32 flags) {
    static auto real = next<FT_Error (*)(FT_Face, FT_ULong, FT_Int32)>("FT_Load_Char");
    ++Span::depth;
    const double begin = wallMs();
    const FT_Error error = real(face, code, flags);
    fontWork.add(begin);
    return error;
}

FT_Error FT_Render_Glyph(FT_GlyphSlot slot, FT_Render_Mode mode) {
    static auto real = next<FT_Error (*)(FT_GlyphSlot, FT_Render_Mode)>("FT_Render_Glyph");
    ++Span::depth;
    const double begin = wallMs();
    const FT_Error error = real(slot, mode);
    fontWork.add(begin);
    return error;
}

// Listing the configurations (or choosing a visual) is what loads Mesa's driver; the
// framework then describes every configuration, the bare program takes the one it asked for.
Bool glXQueryExtension(Display* display, int* error, int* event) {
    static auto real = next<Bool (*)(Display*, int*, int*)>("glXQueryExtension");
    const Bool present = real(display, error, event);
    markOnce("glx_queried");
    return present;
}

XVisualInfo* glXChooseVisual(Display* display, int screen, int* attributes) {
    static auto real = next<XVisualInfo* (*)(Display*, int, int*)>("glXChooseVisual");
    XVisualInfo* visual = real(display, screen, attributes);
    markOnce("fb_configs_listed");
    markOnce("pixel_format");
    return visual;
}

GLXFBConfig* glXGetFBConfigs(Display* display, int screen, int* count) {
    static auto real = next<GLXFBConfig* (*)(Display*, int, int*)>("glXGetFBConfigs");
    GLXFBConfig* configs = real(display, screen, count);
    markOnce("fb_configs_listed");
    return configs;
}

int glXGetFBConfigAttrib(Display* display, GLXFBConfig config, int attribute, int* value) {
    static auto real = next<int (*)(Display*, GLXFBConfig, int, int*)>("glXGetFBConfigAttrib");
    const int answer = real(display, config, attribute, value);
    markLast("formats_described");
    return answer;
}

Window XCreateWindow(Display* display, Window parent, int x, int y, unsigned width, unsigned height,
                     unsigned border, int depth, unsigned type, Visual* visual, unsigned long mask,
                     XSetWindowAttributes* attributes) {
    static auto real =
        next<Window (*)(Display*, Window, int, int, unsigned, unsigned, unsigned, int, unsigned,
                        Visual*, unsigned long, XSetWindowAttributes*)>("XCreateWindow");
    const Window window =
        real(display, parent, x, y, width, height, border, depth, type, visual, mask, attributes);
    markLast("x_window_created");
    return window;
}

int XSync(Display* display, Bool discard) {
    static auto real = next<int (*)(Display*, Bool)>("XSync");
    ++Span::depth;
    const double begin = wallMs();
    const int answer = real(display, discard);
    syncs.add(begin);
    return answer;
}

XVisualInfo* glXGetVisualFromFBConfig(Display* display, GLXFBConfig config) {
    static auto real = next<XVisualInfo* (*)(Display*, GLXFBConfig)>("glXGetVisualFromFBConfig");
    XVisualInfo* visual = real(display, config);
    markLast("pixel_format");
    return visual;
}

GLXContext glXCreateNewContext(Display* display, GLXFBConfig config, int type, GLXContext share,
                               Bool direct) {
    static auto real =
        next<GLXContext (*)(Display*, GLXFBConfig, int, GLXContext, Bool)>("glXCreateNewContext");
    GLXContext context = real(display, config, type, share, direct);
    markOnce("gl_context");
    return context;
}

GLXContext glXCreateContext(Display* display, XVisualInfo* visual, GLXContext share, Bool direct) {
    static auto real =
        next<GLXContext (*)(Display*, XVisualInfo*, GLXContext, Bool)>("glXCreateContext");
    GLXContext context = real(display, visual, share, direct);
    markOnce("gl_context");
    return context;
}

Bool glXMakeContextCurrent(Display* display, GLXDrawable draw, GLXDrawable read,
                           GLXContext context) {
    static auto real =
        next<Bool (*)(Display*, GLXDrawable, GLXDrawable, GLXContext)>("glXMakeContextCurrent");
    const Bool made = real(display, draw, read, context);
    if (context != nullptr) {
        markOnce("gl_current");
    }
    return made;
}

Bool glXMakeCurrent(Display* display, GLXDrawable drawable, GLXContext context) {
    static auto real = next<Bool (*)(Display*, GLXDrawable, GLXContext)>("glXMakeCurrent");
    const Bool made = real(display, drawable, context);
    if (context != nullptr) {
        markOnce("gl_current");
    }
    return made;
}

void glClear(GLbitfield mask) {
    static auto real = next<void (*)(GLbitfield)>("glClear");
    markOnce("first_clear");
    real(mask);
}

void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    static auto real = next<void (*)(Display*, GLXDrawable)>("glXSwapBuffers");
    static const long warmup = numberFrom("QUORIN_PROBE_WARMUP", 50);
    static const long frames = numberFrom("QUORIN_PROBE_FRAMES", 250);
    static long swaps = 0;
    static double firstFrame = 0, cpuAtStart = 0, timeAtStart = 0;
    if (swaps == 0) {
        mark("first_swap_called");
    }
    real(display, drawable);
    ++swaps;
    if (swaps == 1) {
        XSync(display, False);
        firstFrame = wallMs() - startMs();
        mark("first_frame");
    } else if (swaps == 2) {
        mark("second_frame");
    }
    if (swaps == warmup) {
        cpuAtStart = cpuUs();
        timeAtStart = wallMs();
    } else if (swaps == warmup + frames) {
        const double cpu = cpuUs() - cpuAtStart;
        const double seconds = (wallMs() - timeAtStart) * 1e-3;
        rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        if (const char* path = std::getenv("QUORIN_PROBE_OUT")) {
            if (FILE* out = std::fopen(path, "w")) {
                std::lock_guard<std::mutex> held(timelineLock);
                std::lock_guard<std::mutex> font(fontWork.lock);
                std::lock_guard<std::mutex> sync(syncs.lock);
                std::string lasts;
                for (const auto& [name, at] : lastMarks) {
                    char entry[96];
                    std::snprintf(entry, sizeof entry, " %s=%.2f", name.c_str(), at);
                    lasts += entry;
                }
                std::fprintf(out,
                             "%.2f %.1f %.2f %ld %d %d%s%s font_first=%.2f font_last=%.2f "
                             "font_inside=%.2f x_syncs_inside=%.2f\n",
                             firstFrame, cpu / static_cast<double>(frames),
                             static_cast<double>(frames) / seconds, usage.ru_maxrss, threads.load(),
                             connections.load(), timeline.c_str(), lasts.c_str(), fontWork.first,
                             fontWork.last, fontWork.inside, syncs.inside);
                std::fclose(out);
            }
        }
        _exit(0);
    }
}

} // extern "C"
