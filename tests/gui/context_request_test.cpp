// OpenGL views that ask for a version, profile, flags, multisampling, sRGB or a swap interval:
// what the context really has, read back from OpenGL itself (Mesa here, Wine's WGL on Windows),
// what a request the system cannot meet does, and how the rendering context record treats a
// context without the fixed-function pipeline.

#include "tests/support/Eventually.h"

#include "quorin/graphics3d/Context.h"
#include "quorin/graphics3d/Graphics3dException.h"
#include "quorin/graphics3d/Light.h"
#include "quorin/gui/OpenGL.h"
#include "quorin/gui/Window.h"
#include "quorin/platform/Display.h"
#include "quorin/platform/ErrorSink.h"
#include "quorin/platform/Platform.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#endif
#include <GL/gl.h>
#if !defined(_WIN32)
#include <GL/glx.h>
#endif

#include <atomic>
#include <cstring>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// Now and then (about one run in 30 of the multisampled case) LeakSanitizer finds a block of
// about 1 MB held at the process's end that swrast_dri.so allocated and lost itself, with no
// frame of ours on its stack (its rasterizer threads end on their own time): the driver's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\n";
}
#endif

namespace quorin::testing {
namespace {

using Profile = gui::OpenGL::Profile;

// Names of OpenGL 3 that a 1.1 header lacks.
constexpr GLenum MajorVersion = 0x821B;
constexpr GLenum MinorVersion = 0x821C;
constexpr GLenum ContextFlags = 0x821E;
constexpr GLenum ContextProfileMask = 0x9126;
constexpr GLenum Samples = 0x80A9;
constexpr GLenum FramebufferSrgb = 0x8DB9;
constexpr GLint CoreProfileBit = 0x1;
constexpr GLint CompatibilityProfileBit = 0x2;
constexpr GLint ForwardCompatibleFlag = 0x1;
constexpr GLint DebugFlag = 0x2;

// What a view asks for.
struct Request {
    const char* name;
    int major = 1;
    int minor = 0;
    Profile profile = Profile::Compatibility;
    bool debug = false;
    bool forwardCompatible = false;
    int samples = 0;
    bool srgb = false;
    int swapInterval = -1;
};

void PrintTo(const Request& request, std::ostream* out) {
    *out << request.name;
}

// Whether the display offers swap control, asked of it through a connection of the test's own;
// unknown (true) on Windows, where the outcome is checked either way.
#if !defined(_WIN32)
// The display-less egl backend: pbuffers, which wait for no refresh.
bool onEgl() {
    return std::strcmp(quorin::platform::backendName(), "egl") == 0;
}
#endif

bool offersSwapControl() {
#if defined(_WIN32)
    return true;
#else
    if (onEgl()) {
        return true;
    }
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    const char* list = glXQueryExtensionsString(display, DefaultScreen(display));
    const std::string extensions = list != nullptr ? std::string(" ") + list + " " : "";
    XCloseDisplay(display);
    return extensions.find(" GLX_EXT_swap_control ") != std::string::npos ||
           extensions.find(" GLX_MESA_swap_control ") != std::string::npos;
#endif
}

// What the context it got has, read right after attach with the context current.
struct Reading {
    bool attached = false;
    std::string version;
    GLint major = 0;
    GLint minor = 0;
    GLint profileMask = 0;
    GLint flags = 0;
    GLint samples = 0;
    bool srgbEnabled = false;
    bool fixedFunction = false;
    // The matrix stack refused with the framework's exception; its message.
    bool refused = false;
    std::string refusal;
    // A light destroyed with the context current (its destructor looks at the light stack).
    bool lightDestroyed = false;
    // A matrix mode set through the record went through without an OpenGL error.
    bool matrixModeSet = false;
    // How many of the material, light, texture and mode stacks were refused.
    int stacksRefused = 0;
    bool sharedStacksKept = false;
};

class PlainLight : public graphics3d::Light {
public:
    void apply(int) override {}
};

class RequestView : public gui::OpenGL {
public:
    explicit RequestView(const Request& request) : OpenGL({0, 0, 64, 64}) {
        colorBits = 24;
        depthBits = 24;
        glMajor = request.major;
        glMinor = request.minor;
        glProfile = request.profile;
        glDebug = request.debug;
        glForwardCompatible = request.forwardCompatible;
        samples = request.samples;
        srgb = request.srgb;
        swapInterval = request.swapInterval;
    }

    bool attach() override {
        Reading& r = reading;
        r.attached = OpenGL::attach();
        if (r.attached) {
            const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
            r.version = version != nullptr ? version : "";
            glGetIntegerv(MajorVersion, &r.major);
            glGetIntegerv(MinorVersion, &r.minor);
            glGetIntegerv(ContextFlags, &r.flags);
            glGetIntegerv(Samples, &r.samples);
            r.srgbEnabled = glIsEnabled(FramebufferSrgb) == GL_TRUE;
            if (r.major >= 3 && r.version.rfind("OpenGL ES", 0) != 0) {
                glGetIntegerv(ContextProfileMask, &r.profileMask);
            }
            while (glGetError() != GL_NO_ERROR) {
            }
            graphics3d::Context* context = getContext3d();
            r.fixedFunction = context->hasFixedFunction();
            try {
                context->getMatrixStack().setMode(GL_MODELVIEW);
                r.matrixModeSet = glGetError() == GL_NO_ERROR;
            } catch (const graphics3d::Graphics3dException& refused) {
                r.refused = true;
                r.refusal = refused.getMessage().getText();
            }
            // The other fixed-function stacks answer as the matrix stack does; the shader stack
            // and the frame buffer belong to every context.
            auto refuses = [](auto stack) {
                try {
                    stack();
                } catch (const graphics3d::Graphics3dException&) {
                    return true;
                }
                return false;
            };
            r.stacksRefused = refuses([&] { context->getMaterialStack(); }) +
                              refuses([&] { context->getLightStack(); }) +
                              refuses([&] { context->getTextureStack(); }) +
                              refuses([&] { context->getModeStack(); });
            r.sharedStacksKept = !refuses([&] { context->getShaderStack().reset(); }) &&
                                 !refuses([&] { context->getFrameBuffer(); });
            auto* light = new PlainLight();
            light->release();
            r.lightDestroyed = true;
        }
        done.store(true, std::memory_order_release);
        return r.attached;
    }

    Reading reading;
    std::atomic<bool> done{false};
};

// The error sink's lines while a test runs.
std::mutex linesLock;
std::vector<std::string> lines;

void capture(const char* line) {
    std::lock_guard<std::mutex> held(linesLock);
    lines.emplace_back(line);
}

class ContextRequestTest : public ::testing::TestWithParam<Request> {
protected:
    void SetUp() override {
        if (!platform::display().isAvailable()) {
            GTEST_SKIP() << "no display";
        }
        {
            std::lock_guard<std::mutex> held(linesLock);
            lines.clear();
        }
        platform::ErrorSink::setHandler(&capture);
    }
    void TearDown() override { platform::ErrorSink::setHandler(nullptr); }

    // Attaches a view with the request in a window of its own; answers what it read.
    Reading attach(const Request& request) {
        gui::Window window;
        window.setSize(gui::Size{64, 64});
        auto* view = new RequestView(request);
        window.addView(view);
        EXPECT_TRUE(window.show());
        EXPECT_TRUE(eventually([&] { return view->done.load(std::memory_order_acquire); }));
        Reading reading = view->reading;
        window.hide();
        view->release();
        return reading;
    }

    std::vector<std::string> reported() {
        std::lock_guard<std::mutex> held(linesLock);
        return lines;
    }
};

std::string describe(const Reading& r) {
    return r.version + " profile mask " + std::to_string(r.profileMask) + " flags " +
           std::to_string(r.flags) + " samples " + std::to_string(r.samples);
}

// Requests the system meets: the context has at least what was asked for.
class MetRequest : public ContextRequestTest {};

TEST_P(MetRequest, TheContextHasWhatWasAskedFor) {
    const Request& request = GetParam();
    const Reading r = attach(request);
    if (request.swapInterval >= 0 && !offersSwapControl()) {
        // Xvfb's GLX has none: the request is refused like any the system cannot meet.
        EXPECT_FALSE(r.attached);
        ASSERT_EQ(reported().size(), 1u);
        EXPECT_NE(reported().front().find("swap interval"), std::string::npos)
            << reported().front();
        return;
    }
#if defined(_WIN32)
    if (request.swapInterval >= 0 && !r.attached) {
        ASSERT_EQ(reported().size(), 1u);
        EXPECT_NE(reported().front().find("swap interval"), std::string::npos)
            << reported().front();
        return;
    }
#endif
    ASSERT_TRUE(r.attached) << (reported().empty() ? "" : reported().front());
    EXPECT_TRUE(reported().empty()) << reported().front();
    if (request.major > 1) {
        EXPECT_GE(r.major * 100 + r.minor, request.major * 100 + request.minor) << describe(r);
    }
    const bool es = r.version.rfind("OpenGL ES", 0) == 0;
    EXPECT_EQ(es, request.profile == Profile::ES) << describe(r);
    const bool core = request.profile == Profile::Core;
    if (core) {
        EXPECT_NE(r.profileMask & CoreProfileBit, 0) << describe(r);
    } else if (!es && r.major * 100 + r.minor >= 302) {
        EXPECT_NE(r.profileMask & CompatibilityProfileBit, 0) << describe(r);
    }
    if (request.debug) {
        EXPECT_NE(r.flags & DebugFlag, 0) << describe(r);
    }
    if (request.forwardCompatible) {
        EXPECT_NE(r.flags & ForwardCompatibleFlag, 0) << describe(r);
    }
    if (request.samples > 0) {
        EXPECT_GE(r.samples, request.samples) << describe(r);
    } else {
        EXPECT_EQ(r.samples, 0) << describe(r);
    }
    // ES has sRGB writes on by default; elsewhere they are on exactly when asked for.
    if (!es) {
        EXPECT_EQ(r.srgbEnabled, request.srgb) << describe(r);
    }
    // The record keeps its stacks in a context with the fixed-function pipeline and refuses
    // them, by its exception, in one without.
    const bool fixedFunction = !core && !es && !request.forwardCompatible;
    EXPECT_EQ(r.fixedFunction, fixedFunction) << describe(r);
    EXPECT_EQ(r.refused, !fixedFunction) << describe(r);
    EXPECT_EQ(r.matrixModeSet, fixedFunction) << describe(r);
    EXPECT_EQ(r.stacksRefused, fixedFunction ? 0 : 4) << describe(r);
    EXPECT_TRUE(r.sharedStacksKept);
    if (r.refused) {
        EXPECT_NE(r.refusal.find("MatrixStack"), std::string::npos) << r.refusal;
    }
    EXPECT_TRUE(r.lightDestroyed);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, MetRequest,
    ::testing::Values(
        Request{"Classic"}, Request{"Core33", 3, 3, Profile::Core},
        Request{"Compatibility33", 3, 3, Profile::Compatibility}, Request{"Compatibility21", 2, 1},
        Request{"CoreForwardCompatibleDebug", 3, 2, Profile::Core, true, true},
        Request{"Multisampled", 1, 0, Profile::Compatibility, false, false, 4},
        Request{"CoreMultisampledSrgb", 3, 3, Profile::Core, false, false, 4, true},
        Request{"Srgb", 1, 0, Profile::Compatibility, false, false, 0, true},
        Request{"NoSwapWait", 1, 0, Profile::Compatibility, false, false, 0, false, 0},
        Request { "SwapEachRefresh", 3, 3, Profile::Core, false, false, 0, false, 1 }
#if !defined(_WIN32)
        // Mesa gives ES contexts on GLX; Wine's WGL does not pass them through.
        ,
        Request{"ES30", 3, 0, Profile::ES}
#endif
        ),
    [](const ::testing::TestParamInfo<Request>& info) { return std::string(info.param.name); });

// Requests beyond the system: attach fails and one line says why.
class UnmetRequest : public ContextRequestTest {};

TEST_P(UnmetRequest, AttachFailsWithOneLine) {
    const Request& request = GetParam();
    const Reading r = attach(request);
    EXPECT_FALSE(r.attached) << describe(r);
    const std::vector<std::string> said = reported();
    ASSERT_EQ(said.size(), 1u);
    const std::string prefix = said[0].substr(0, said[0].find(' '));
#if defined(_WIN32)
    EXPECT_EQ(prefix, "WGL:") << said[0];
#else
    EXPECT_EQ(prefix, onEgl() ? "EGL:" : "GLX:") << said[0];
#endif
    if (request.major > 1) {
        EXPECT_NE(said[0].find(std::to_string(request.major) + "." + std::to_string(request.minor)),
                  std::string::npos)
            << said[0];
    } else {
        EXPECT_NE(said[0].find("samples"), std::string::npos) << said[0];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, UnmetRequest,
    ::testing::Values(Request{"Version99", 9, 9, Profile::Core},
                      Request{"CompatibilityVersion99", 9, 9, Profile::Compatibility},
                      Request{"TooManySamples", 1, 0, Profile::Compatibility, false, false, 256}),
    [](const ::testing::TestParamInfo<Request>& info) { return std::string(info.param.name); });

} // namespace
} // namespace quorin::testing
