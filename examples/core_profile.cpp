// A window with an OpenGL 3.3 core-profile view, multisampled: one triangle drawn from a vertex
// buffer through a vertex array and a pair of shaders, the way modern OpenGL draws. Escape (or
// the close box) ends the program.
//
//   core_profile            runs until Escape
//   core_profile --check    reads the first frame back (the triangle, the background and the
//                           smoothed edge), reports it and quits

#include <quorin/application/Application.h>
#include <quorin/application/Message.h>
#include <quorin/graphics3d/Context.h>
#include <quorin/gui/OpenGL.h>
#include <quorin/gui/Window.h>
#include <quorin/platform/Rendering.h>
#include <quorin/platform/VirtualKey.h>

#include <quorin/graphics3d/GL.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#ifndef APIENTRY
#define APIENTRY
#endif

namespace {

using namespace quorin;

// Opens one window holding one OpenGL view and turns the run into an exit code. The application
// creates window and view when it starts. The view looks up its GL functions and builds its
// objects on the first frame, because that work needs a current context, and then draws the same
// triangle each frame. In check mode the first frame is also resolved and read back; the verdict
// goes into a global, Quit is posted, and main reads the global once the run is over. Teardown
// hides the window first, so the view can delete its GL objects while their context still exists.
constexpr float Side = 240.0f;
constexpr GLfloat Background[3] = {0.1f, 0.1f, 0.3f};
// The fragment shader holds its own copy of these numbers, and this array is only what the check
// compares against. Change both together, or the check fails on a correct picture.
constexpr GLfloat Triangle[3] = {1.0f, 0.5f, 0.1f};
// Used twice: as the number of samples requested and as the least the check accepts.
constexpr int Samples = 4;

// Written once in main before the application runs, and only read after that.
bool checking = false;
// Atomic because the view sets it while drawing for the window's thread, and main reads it. It
// starts false, so a run that never reaches the check counts as failed.
std::atomic<bool> checkPassed{false};

void quit() {
    application::Messenger::post(application::Application::current(), application::Message::Quit);
}

// The OpenGL 2 to 3.3 functions the view calls. A system's OpenGL header declares only those of
// OpenGL 1.1 (Windows) or may leave them out: they are looked up on the context that has them.
struct Functions {
    // APIENTRY carries the calling convention of the GL entry points, which on 32-bit Windows is
    // not the compiler's default. Each pointer type must match the real function exactly, since
    // the cast in load() hides any mismatch from the compiler.
    GLuint(APIENTRY* createShader)(GLenum);
    void(APIENTRY* shaderSource)(GLuint, GLsizei, const char* const*, const GLint*);
    void(APIENTRY* compileShader)(GLuint);
    void(APIENTRY* getShaderiv)(GLuint, GLenum, GLint*);
    void(APIENTRY* getShaderInfoLog)(GLuint, GLsizei, GLsizei*, char*);
    void(APIENTRY* deleteShader)(GLuint);
    GLuint(APIENTRY* createProgram)();
    void(APIENTRY* attachShader)(GLuint, GLuint);
    void(APIENTRY* linkProgram)(GLuint);
    void(APIENTRY* getProgramiv)(GLuint, GLenum, GLint*);
    void(APIENTRY* useProgram)(GLuint);
    void(APIENTRY* deleteProgram)(GLuint);
    void(APIENTRY* genBuffers)(GLsizei, GLuint*);
    void(APIENTRY* bindBuffer)(GLenum, GLuint);
    void(APIENTRY* bufferData)(GLenum, std::ptrdiff_t, const void*, GLenum);
    void(APIENTRY* deleteBuffers)(GLsizei, const GLuint*);
    void(APIENTRY* genVertexArrays)(GLsizei, GLuint*);
    void(APIENTRY* bindVertexArray)(GLuint);
    void(APIENTRY* deleteVertexArrays)(GLsizei, const GLuint*);
    void(APIENTRY* vertexAttribPointer)(GLuint, GLint, GLenum, GLboolean, GLsizei, const void*);
    void(APIENTRY* enableVertexAttribArray)(GLuint);
    void(APIENTRY* genFramebuffers)(GLsizei, GLuint*);
    void(APIENTRY* bindFramebuffer)(GLenum, GLuint);
    void(APIENTRY* deleteFramebuffers)(GLsizei, const GLuint*);
    void(APIENTRY* genRenderbuffers)(GLsizei, GLuint*);
    void(APIENTRY* bindRenderbuffer)(GLenum, GLuint);
    void(APIENTRY* renderbufferStorage)(GLenum, GLenum, GLsizei, GLsizei);
    void(APIENTRY* deleteRenderbuffers)(GLsizei, const GLuint*);
    void(APIENTRY* framebufferRenderbuffer)(GLenum, GLenum, GLenum, GLuint);
    void(APIENTRY* blitFramebuffer)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint,
                                    GLbitfield, GLenum);

    // False, naming the first one missing, when the context lacks any.
    bool load() {
        bool complete = true;
        // The target type is deduced from the member passed in, so a new function needs only a
        // declaration above and one line below. The lookup asks for the current context's
        // functions, which is why load() runs from the first frame and not from the constructor.
        auto get = [&complete](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
                platform::rendering().getProcAddress(name));
            // Later lookups still run after a miss, but only the first missing name is printed.
            if (function == nullptr && complete) {
                std::fprintf(stderr, "core_profile: the context has no %s\n", name);
                complete = false;
            }
        };
        get(createShader, "glCreateShader");
        get(shaderSource, "glShaderSource");
        get(compileShader, "glCompileShader");
        get(getShaderiv, "glGetShaderiv");
        get(getShaderInfoLog, "glGetShaderInfoLog");
        get(deleteShader, "glDeleteShader");
        get(createProgram, "glCreateProgram");
        get(attachShader, "glAttachShader");
        get(linkProgram, "glLinkProgram");
        get(getProgramiv, "glGetProgramiv");
        get(useProgram, "glUseProgram");
        get(deleteProgram, "glDeleteProgram");
        get(genBuffers, "glGenBuffers");
        get(bindBuffer, "glBindBuffer");
        get(bufferData, "glBufferData");
        get(deleteBuffers, "glDeleteBuffers");
        get(genVertexArrays, "glGenVertexArrays");
        get(bindVertexArray, "glBindVertexArray");
        get(deleteVertexArrays, "glDeleteVertexArrays");
        get(vertexAttribPointer, "glVertexAttribPointer");
        get(enableVertexAttribArray, "glEnableVertexAttribArray");
        get(genFramebuffers, "glGenFramebuffers");
        get(bindFramebuffer, "glBindFramebuffer");
        get(deleteFramebuffers, "glDeleteFramebuffers");
        get(genRenderbuffers, "glGenRenderbuffers");
        get(bindRenderbuffer, "glBindRenderbuffer");
        get(renderbufferStorage, "glRenderbufferStorage");
        get(deleteRenderbuffers, "glDeleteRenderbuffers");
        get(framebufferRenderbuffer, "glFramebufferRenderbuffer");
        get(blitFramebuffer, "glBlitFramebuffer");
        return complete;
    }
};

// Names of OpenGL 2 and 3 that a 1.1 header lacks.
constexpr GLenum ArrayBuffer = 0x8892;
constexpr GLenum StaticDraw = 0x88E4;
constexpr GLenum VertexShader = 0x8B31;
constexpr GLenum FragmentShader = 0x8B30;
constexpr GLenum CompileStatus = 0x8B81;
constexpr GLenum LinkStatus = 0x8B82;
constexpr GLenum SamplesQuery = 0x80A9;
constexpr GLenum ContextProfileMask = 0x9126;
constexpr GLint CoreProfileBit = 0x1;
constexpr GLenum ReadFramebuffer = 0x8CA8;
constexpr GLenum DrawFramebuffer = 0x8CA9;
constexpr GLenum Framebuffer = 0x8D40;
constexpr GLenum Renderbuffer = 0x8D41;
constexpr GLenum ColorAttachment0 = 0x8CE0;
constexpr GLenum Rgba8 = 0x8058;

// The #version line must come first in a shader, so the text starts right after the opening
// parenthesis. Location 0 is the attribute index that setUp() describes and enables.
const char* const vertexSource = R"(#version 330 core
layout(location = 0) in vec2 position;
void main() {
    gl_Position = vec4(position, 0.0, 1.0);
}
)";

const char* const fragmentSource = R"(#version 330 core
out vec4 colour;
void main() {
    colour = vec4(1.0, 0.5, 0.1, 1.0);
}
)";

// The view: asks for a 3.3 core context with four samples per pixel, sets up its vertex array
// and program on the first frame and draws the triangle on every one.
class TriangleView : public gui::OpenGL {
public:
    // The wishes for the context are set here because attach() is where it is obtained or refused.
    explicit TriangleView(const graphics::Rect& frame) : OpenGL(frame) {
        colorBits = 24;
        glMajor = 3;
        glMinor = 3;
        glProfile = Profile::Core;
        samples = Samples;
    }

    void render() override {
        // Neither flag set means that no set-up has been tried. A failure is remembered, so a
        // broken shader is reported once and not on every frame.
        if (!ready && !failed) {
            failed = !setUp();
            ready = !failed;
        }
        // Clearing does not depend on the set-up, so a view whose set-up failed still shows the
        // background.
        glClearColor(Background[0], Background[1], Background[2], 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        if (ready) {
            gl.useProgram(program);
            gl.bindVertexArray(vertexArray);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            gl.bindVertexArray(0);
        }
        if (checking) {
            // When the set-up failed, the short circuit keeps check() from calling function
            // pointers that may be null. The result is stored before Quit is posted, so it is in
            // place when main looks.
            checkPassed = ready && check();
            quit();
        }
    }

    // A system without the context asked for says so through the framework's error line and
    // leaves the view blank; a check has nothing to wait for then.
    bool attach() override {
        const bool attached = OpenGL::attach();
        if (!attached && checking) {
            std::fputs("core_profile: no OpenGL 3.3 core context with 4 samples here\n", stderr);
            quit();
        }
        return attached;
    }

    bool detach() override {
        // The objects go with the view's context, made current again (another view's may be).
        if (ready && getContext3d() != nullptr && getContext3d()->makeCurrent()) {
            gl.deleteVertexArrays(1, &vertexArray);
            gl.deleteBuffers(1, &buffer);
            gl.deleteProgram(program);
            // Keeps a repeated detach from deleting twice, and makes the next frame after a new
            // attach build the objects again.
            ready = false;
        }
        // The base class comes last because the deletions above need the context.
        return OpenGL::detach();
    }

    // The window handles Escape in the same way, so the key works whichever of the two receives
    // it.
    bool keyDown(int key) override {
        if (key == platform::key::Escape) {
            quit();
            return true;
        }
        return OpenGL::keyDown(key);
    }

private:
    // Returns 0 on failure, a value GL never gives to a real shader. On success the caller owns
    // the shader and must delete it.
    GLuint compile(GLenum kind, const char* source) {
        GLuint shader = gl.createShader(kind);
        // One string is passed as an array of one; the null lengths tell GL that it ends at its
        // terminating zero.
        gl.shaderSource(shader, 1, &source, nullptr);
        gl.compileShader(shader);
        GLint compiled = 0;
        gl.getShaderiv(shader, CompileStatus, &compiled);
        if (!compiled) {
            char log[512] = {};
            gl.getShaderInfoLog(shader, sizeof log, nullptr, log);
            std::fprintf(stderr, "core_profile: a shader does not compile: %s\n", log);
            gl.deleteShader(shader);
            return 0;
        }
        return shader;
    }

    bool setUp() {
        if (!gl.load()) {
            return false;
        }
        // Both shaders are compiled before either result is tested, so one run reports the errors
        // of both.
        GLuint vertex = compile(VertexShader, vertexSource);
        GLuint fragment = compile(FragmentShader, fragmentSource);
        if (vertex == 0 || fragment == 0) {
            return false;
        }
        program = gl.createProgram();
        gl.attachShader(program, vertex);
        gl.attachShader(program, fragment);
        gl.linkProgram(program);
        // A shader attached to a program is only marked for deletion here; it goes when the
        // program is deleted.
        gl.deleteShader(vertex);
        gl.deleteShader(fragment);
        GLint linked = 0;
        gl.getProgramiv(program, LinkStatus, &linked);
        if (!linked) {
            std::fputs("core_profile: the program does not link\n", stderr);
            return false;
        }
        // Clip coordinates run from -1 to 1 over the view. At 240 pixels, -0.8 lands at (-0.8 + 1)
        // / 2 * 240 = 24 and 0.8 at 216, with the tip at x = 120. The check's sample points depend
        // on these places.
        const GLfloat corners[] = {-0.8f, -0.8f, 0.8f, -0.8f, 0.0f, 0.8f};
        gl.genVertexArrays(1, &vertexArray);
        // Bound before the attribute calls because the vertex array records them. A core profile
        // draws nothing without one bound.
        gl.bindVertexArray(vertexArray);
        gl.genBuffers(1, &buffer);
        gl.bindBuffer(ArrayBuffer, buffer);
        gl.bufferData(ArrayBuffer, sizeof corners, corners, StaticDraw);
        // Two floats per corner, 8 bytes apart, starting at offset 0. The call captures the buffer
        // bound at this moment, so the bindBuffer above must come first.
        gl.vertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(GLfloat), nullptr);
        gl.enableVertexAttribArray(0);
        gl.bindVertexArray(0);
        // GL keeps an error until it is asked for, so this one query covers the calls before it
        // too.
        return glGetError() == GL_NO_ERROR;
    }

    // Compares red, green and blue, not alpha, within 2 steps of the rounded value. For example,
    // 0.1 becomes 25.5 + 0.5 = 26, so 24 to 28 pass; 0.5 becomes 128, so 126 to 130 pass.
    static bool near(const GLubyte* pixel, const GLfloat* colour) {
        for (int i = 0; i < 3; ++i) {
            const int expected = static_cast<int>(colour[i] * 255.0f + 0.5f);
            if (std::abs(pixel[i] - expected) > 2) {
                return false;
            }
        }
        return true;
    }

    // The back buffer before the swap, its samples resolved into a plain buffer of the check's
    // own (reading a multisampled buffer directly may give one sample of each pixel): the
    // triangle's middle, a corner of the background, and along one row across the triangle's
    // left edge pixels between the two colours, which only a multisampled buffer has.
    bool check() {
        // The window's own buffer's sample count, asked before another buffer is bound.
        GLint samplesGiven = 0;
        glGetIntegerv(SamplesQuery, &samplesGiven);
        const auto side = static_cast<GLsizei>(Side);
        GLuint resolved = 0;
        GLuint colour = 0;
        gl.genRenderbuffers(1, &colour);
        gl.bindRenderbuffer(Renderbuffer, colour);
        gl.renderbufferStorage(Renderbuffer, Rgba8, side, side);
        gl.genFramebuffers(1, &resolved);
        gl.bindFramebuffer(Framebuffer, resolved);
        gl.framebufferRenderbuffer(Framebuffer, ColorAttachment0, Renderbuffer, colour);
        // Binding to Framebuffer set both the read and the draw side. Reading goes back to the
        // window's buffer (0), while drawing stays on the resolved one.
        gl.bindFramebuffer(ReadFramebuffer, 0);
        gl.bindFramebuffer(DrawFramebuffer, resolved);
        // Source and target rectangles are the same size, as GL 3.3 demands when a blit resolves
        // samples.
        gl.blitFramebuffer(0, 0, side, side, 0, 0, side, side, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // glReadPixels takes from the read side, so checkRead() must run after this switch.
        gl.bindFramebuffer(ReadFramebuffer, resolved);
        const bool passed = checkRead(samplesGiven);
        // Puts both sides back on the window's buffer, so that later frames draw there again.
        gl.bindFramebuffer(Framebuffer, 0);
        gl.deleteFramebuffers(1, &resolved);
        gl.deleteRenderbuffers(1, &colour);
        return passed;
    }

    bool checkRead(GLint samplesGiven) {
        GLint profile = 0;
        glGetIntegerv(ContextProfileMask, &profile);
        const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        const int middle = static_cast<int>(Side / 2);
        GLubyte inside[4] = {};
        GLubyte outside[4] = {};
        GLubyte row[static_cast<int>(Side) * 4] = {};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(middle, middle, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, inside);
        glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, outside);
        // Rows count from the bottom. Between y = 100 and 101 the left edge moves from x = 62 to
        // 62.5, so it cuts through pixel 62 and leaves it partly covered.
        glReadPixels(0, 100, static_cast<GLsizei>(Side), 1, GL_RGBA, GL_UNSIGNED_BYTE, row);
        int between = 0;
        // Stopping at the middle keeps the right edge out of the count.
        for (int x = 0; x < middle; ++x) {
            const GLubyte* pixel = row + 4 * x;
            // A pixel with three of four samples covered has a red of about (3 * 255 + 26) / 4 =
            // 198, near neither 255 nor 26, so it counts as smoothed.
            between += !near(pixel, Background) && !near(pixel, Triangle) ? 1 : 0;
        }
        std::printf("core_profile: %s, profile mask %d, %d samples; middle %d %d %d, corner %d %d "
                    "%d, %d smoothed edge pixel(s)\n",
                    version != nullptr ? version : "?", profile, samplesGiven, inside[0], inside[1],
                    inside[2], outside[0], outside[1], outside[2], between);
        // A driver may give more samples than asked, hence at least. The closing error query also
        // catches a failed blit or read, whose zeroed arrays could otherwise mislead.
        return (profile & CoreProfileBit) != 0 && samplesGiven >= Samples &&
               near(inside, Triangle) && near(outside, Background) && between > 0 &&
               glGetError() == GL_NO_ERROR;
    }

    Functions gl = {};
    bool ready = false;
    bool failed = false;
    GLuint program = 0;
    GLuint buffer = 0;
    GLuint vertexArray = 0;
};

class MainWindow : public gui::Window {
public:
    MainWindow() {
        setTitle("Core profile");
        setSize(gui::Size{Side, Side});
    }
    // Hides while this class's overrides are still in place; by the time the base destructor runs
    // they are gone.
    ~MainWindow() override { hide(); }

    bool closeRequested() override {
        quit();
        return true;
    }
    bool keyDown(int key) override {
        if (key == platform::key::Escape) {
            quit();
            return true;
        }
        return Window::keyDown(key);
    }
};

// Owns one reference to the window and one to the view, and gives both back through takeDown() on
// each way out: a failed start, Quit or destruction.
class Program : public application::Application {
public:
    bool onStart() override {
        window = new MainWindow();
        view = new TriangleView(graphics::Rect{0.0f, 0.0f, Side, Side});
        window->addView(view);
        if (!window->show()) {
            std::fputs("core_profile: cannot open a window (is DISPLAY set?)\n", stderr);
            takeDown();
            return false;
        }
        return true;
    }
    bool onQuit() override {
        takeDown();
        return true;
    }
    ~Program() override { takeDown(); }

private:
    // May run more than once, since onQuit() and the destructor both call it; clearing each
    // pointer makes sure its reference is released once. The view is released last, so it is still
    // alive while hide() detaches it.
    void takeDown() {
        if (window != nullptr) {
            window->hide(); // detaches the view on the window's thread
            window->release();
            window = nullptr;
        }
        if (view != nullptr) {
            view->release();
            view = nullptr;
        }
    }

    MainWindow* window = nullptr;
    TriangleView* view = nullptr;
};

} // namespace

int main(int argc, char** argv) {
    // Must be set before run(), because the first frame already depends on it. Only the first
    // argument is looked at.
    checking = argc > 1 && std::strcmp(argv[1], "--check") == 0;
    auto* program = new Program();
    const bool ran = program->run();
    program->release();
    if (!ran) {
        return 1;
    }
    // Reads as (!checking || checkPassed) ? 0 : 1, so a normal run gives 0 and a check gives 0
    // only if it passed. The flag is a global, so it outlives the program released above.
    return !checking || checkPassed ? 0 : 1;
}
