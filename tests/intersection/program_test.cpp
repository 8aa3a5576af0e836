// The intersection program as the user starts it: it opens its window on the display and ends
// when the window is closed, and without a display it says so and fails. A hostile display ends
// it as soundly: its window destroyed by another client, or the X server itself gone.

#include "tests/freetype/FontconfigSetting.h"
#include "tests/intersection/ProgramSupport.h"
#include "tests/support/DisplaySupport.h"

#include "quorin/platform/ErrorSink.h"
#include "samples/intersection/MainWindow.h"
#include "samples/intersection/OpenGLTicker.h"
#include "samples/intersection/SampleApplication.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace quorin::testing {
namespace {

// The exit status of a shell command, or -1 when it did not exit normally.
int exitStatus(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the program in `directory` with `environment` before it; its output goes to `output`.
// A program that does not end in time is stopped (status 124).
std::string command(const std::string& environment, const std::filesystem::path& directory,
                    const std::string& output) {
    return "cd '" + directory.string() + "' && " + environment + " timeout 60 '" +
           QUORIN_INTERSECTION_PROGRAM + "' >'" + output + "' 2>&1";
}

TEST(Program, WithoutADisplayItSaysSoAndFails) {
    const struct {
        const char* what;
        const char* environment;
    } cases[] = {
        {"no DISPLAY", "env -u DISPLAY"},
        {"a display nobody serves", "env DISPLAY=:4711"},
    };
    FontDirectory fonts;
    for (const auto& each : cases) {
        const std::string output = (fonts.path() / "output.txt").string();
        const int status =
            exitStatus(std::system(command(each.environment, fonts.path(), output).c_str()));
        EXPECT_EQ(status, 1) << each.what;
        const std::string said = test::TempDirectory::contents(output);
        EXPECT_NE(said.find("X11: cannot open display"), std::string::npos) << said;
        EXPECT_NE(said.find("intersection: cannot open the main window"), std::string::npos)
            << said;
    }
}

// The top-level window with the given name, or 0.
::Window findWindow(::Display* display, const char* wanted) {
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    ::Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
        return 0;
    }
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            if (std::strcmp(name, wanted) == 0) {
                found = children[i];
            }
            XFree(name);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

TEST(Program, TheCloseBoxEndsItCleanly) {
    TestConnection server;
    if (!server.isOpen()) {
        GTEST_SKIP() << "no X display";
    }
    FontDirectory fonts;
    const std::string output = (fonts.path() / "output.txt").string();
    std::atomic<int> status{-2};
    std::thread program(
        [&] { status = exitStatus(std::system(command("", fonts.path(), output).c_str())); });
    ::Window window = 0;
    EXPECT_TRUE(eventually([&] {
        window = findWindow(server.get(), "Quorin");
        return window != 0 || status.load() != -2;
    }));
    if (window != 0) {
        // Still there a while after it opened: only the close box ends it.
        EXPECT_EQ(status.load(), -2);
        server.requestClose(window);
    }
    program.join();
    EXPECT_NE(window, 0u) << "the program never showed its window";
    EXPECT_EQ(status.load(), 0);
    EXPECT_EQ(test::TempDirectory::contents(output), "") << "a clean run says nothing";
    XSync(server.get(), False);
    EXPECT_EQ(findWindow(server.get(), "Quorin"), 0u);
}

// The program in a process of its own, started in `directory` with `display` as its DISPLAY
// (the inherited one when empty), its output in a file.
class RunningProgram {
public:
    RunningProgram(const std::filesystem::path& directory, const std::string& display)
        : output((directory / "output.txt").string()) {
        std::vector<std::string> variables;
        for (char** each = environ; *each != nullptr; ++each) {
            if (display.empty() || std::strncmp(*each, "DISPLAY=", 8) != 0) {
                variables.emplace_back(*each);
            }
        }
        if (!display.empty()) {
            variables.push_back("DISPLAY=" + display);
        }
        // The sanitizer options are the suite's own, leak checks included: a leak on the way
        // out ends the program with the sanitizer's status, not its own.
        std::vector<char*> environment;
        for (std::string& each : variables) {
            environment.push_back(each.data());
        }
        environment.push_back(nullptr);
        const std::string where = directory.string();
        pid = fork();
        if (pid == 0) {
            const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (chdir(where.c_str()) != 0 || file < 0) {
                _exit(126);
            }
            dup2(file, 1);
            dup2(file, 2);
            char* const arguments[] = {const_cast<char*>("intersection"), nullptr};
            execve(QUORIN_INTERSECTION_PROGRAM, arguments, environment.data());
            _exit(127);
        }
    }
    ~RunningProgram() {
        if (pid > 0 && !ended) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // Processor seconds (user and system, all threads) used so far.
    double processorSeconds() const {
        std::istringstream fields(readLine("/proc/" + std::to_string(pid) + "/stat"));
        std::string field;
        // The name in field 2 has no blanks here; fields 14 and 15 are the user and system ticks.
        double ticks = 0;
        for (int index = 1; fields >> field && index <= 15; ++index) {
            if (index >= 14) {
                ticks += std::stod(field);
            }
        }
        return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    // Waits at most `seconds` for the program to end.
    bool waitForEnd(double seconds) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!ended) {
            int status = 0;
            rusage usage{};
            if (wait4(pid, &status, WNOHANG, &usage) == pid) {
                ended = true;
                exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
                processorAtEnd =
                    static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
                break;
            }
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> said;
        std::ifstream file(output);
        for (std::string line; std::getline(file, line);) {
            said.push_back(line);
        }
        return said;
    }

    int exitStatus = -1000;
    double processorAtEnd = 0;

private:
    std::string output;
    pid_t pid = -1;
    bool ended = false;
};

// The program's main window once it is on the screen, or 0.
::Window shownWindow(::Display* display) {
    ::Window window = 0;
    eventually([&] {
        window = findWindow(display, "Quorin");
        XWindowAttributes attributes{};
        return window != 0 && XGetWindowAttributes(display, window, &attributes) != 0 &&
               attributes.map_state == IsViewable;
    });
    return window;
}

// How long the program may take to end once its display has failed it. Nothing on the way out
// waits for a timeout or a poll interval: the window's thread finishes the frame under way,
// asks the server whether it is still there, and takes down the GL context with the driver's
// threads. That is 20 to 80 ms on an idle machine, and 30 to 210 ms on two cores shared with
// four busy loops. Under AddressSanitizer the same is 120 to 350 ms, but about one run in ten
// of those takes 1.5 to 4.5 s (one caught in the act was the sanitizer unmapping a block of
// 860 MB that the driver freed with its context).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double Promptly = 10.0;
#else
constexpr double Promptly = 1.0;
#endif

// Another client destroys the main window (as `xdotool windowclose` does) or kills the
// program's connection to the server (as `xkill` does): the program ends as from the close
// box, says so at most once, and never burns processor time on the way.
TEST(Program, AWindowTakenAwayByAnotherClientEndsItAsTheCloseBoxDoes) {
    TestConnection server;
    if (!server.isOpen()) {
        GTEST_SKIP() << "no X display";
    }
    const struct {
        const char* what;
        std::function<void(::Display*, ::Window)> takeAway;
    } cases[] = {
        {"destroyed", [](::Display* display, ::Window window) { XDestroyWindow(display, window); }},
        {"its client killed",
         [](::Display* display, ::Window window) { XKillClient(display, window); }},
    };
    for (const auto& each : cases) {
        FontDirectory fonts;
        RunningProgram program(fonts.path(), "");
        const ::Window window = shownWindow(server.get());
        ASSERT_NE(window, 0u) << each.what << ": the program never showed its window";
        const double processorBefore = program.processorSeconds();
        const auto takenAt = std::chrono::steady_clock::now();
        each.takeAway(server.get(), window);
        XSync(server.get(), False);
        ASSERT_TRUE(program.waitForEnd(Promptly)) << each.what << ": still running";
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - takenAt).count();
        EXPECT_EQ(program.exitStatus, 0) << each.what;
        EXPECT_LE(program.lines().size(), 1u) << each.what << ": " << program.lines().front();
        // Never more than one processor busy on average on the way out.
        EXPECT_LE(program.processorAtEnd - processorBefore, seconds + 0.1) << each.what;
    }
}

// Pixels of a rectangle of the window that `wanted` takes (given 0xRRGGBB); -1 when it
// cannot be read.
int countPixels(::Display* display, ::Window window, int x, int y, int width, int height,
                const std::function<bool(unsigned long)>& wanted) {
    XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return -1;
    }
    int found = 0;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            found += wanted(XGetPixel(image, column, row) & 0xFFFFFF);
        }
    }
    XDestroyImage(image);
    return found;
}

// Pixels in the captions' light grey (every channel above 180): the buttons' face is dark
// grey, the scene behind them black or a solid's colour.
int captionPixels(::Display* display, ::Window window, int x, int y, int width, int height) {
    return countPixels(display, window, x, y, width, height, [](unsigned long rgb) {
        return ((rgb >> 16) & 0xFF) > 180 && ((rgb >> 8) & 0xFF) > 180 && (rgb & 0xFF) > 180;
    });
}

// The buttons' frames, top to bottom.
constexpr int ButtonX = 10;
constexpr int ButtonWidth = 170;
constexpr int ButtonHeight = 40;
constexpr int ButtonTops[] = {10, 60, 110};

// Installed, the program starts in any folder: with no font file there it captions its
// buttons in the system's narrow sans face, which fontconfig finds.
TEST(Program, StartedInAFolderWithoutFontsItCaptionsItsButtonsInTheSystemsFont) {
    TestConnection server;
    if (!server.isOpen()) {
        GTEST_SKIP() << "no X display";
    }
    test::TempDirectory empty;
    RunningProgram program(empty.path(), "");
    const ::Window window = shownWindow(server.get());
    ASSERT_NE(window, 0u) << "the program never showed its window";
    for (const int top : ButtonTops) {
        EXPECT_TRUE(eventually([&] {
            return captionPixels(server.get(), window, ButtonX, top, ButtonWidth, ButtonHeight) >
                   100;
        })) << "the button at y "
            << top << " has no caption";
    }
    if (std::filesystem::exists(
            "/usr/share/fonts/truetype/liberation/LiberationSansNarrow-Regular.ttf")) {
        // In the narrow face the longest caption keeps clear of its button's sides.
        const int top = ButtonTops[1];
        EXPECT_EQ(captionPixels(server.get(), window, ButtonX, top, 3, ButtonHeight), 0);
        EXPECT_EQ(
            captionPixels(server.get(), window, ButtonX + ButtonWidth - 3, top, 3, ButtonHeight),
            0);
    }
    server.requestClose(window);
    ASSERT_TRUE(program.waitForEnd(30.0));
    EXPECT_EQ(program.exitStatus, 0);
    EXPECT_EQ(program.lines(), std::vector<std::string>{}) << "a font was found: nothing to say";
}

// With no font in the folder nor on the system (fontconfig given a configuration without
// fonts) it says so in one line, searches once, and goes on without captions.
TEST(Program, WithNoFontAnywhereItSaysSoOnceAndGoesOnWithoutCaptions) {
    TestConnection server;
    if (!server.isOpen()) {
        GTEST_SKIP() << "no X display";
    }
    freetype::testing::FontconfigSetting nothing(false);
    test::TempDirectory empty;
    RunningProgram program(empty.path(), "");
    const ::Window window = shownWindow(server.get());
    ASSERT_NE(window, 0u) << "the program never showed its window";
    // A frame is drawn once the scene shows: some pixel other than black.
    EXPECT_TRUE(eventually([&] {
        return countPixels(server.get(), window, 0, 0, 300, 300,
                           [](unsigned long rgb) { return rgb != 0; }) > 0;
    })) << "the scene is not drawn";
    for (const int top : ButtonTops) {
        EXPECT_EQ(captionPixels(server.get(), window, ButtonX, top, ButtonWidth, ButtonHeight), 0);
    }
    server.requestClose(window);
    ASSERT_TRUE(program.waitForEnd(30.0));
    EXPECT_EQ(program.exitStatus, 0);
    EXPECT_EQ(program.lines(),
              std::vector<std::string>{
                  "intersection: no interface font in the working directory (NoMatchException) "
                  "nor on the system (none found); the buttons and the label are not drawn"});
}

// An X server of the test's own, which it can kill. Its name is checked: with servers started
// and killed around it (by tests running beside this one), the number Xvfb picks for itself
// can still answer for another server (it picks by the sockets it can bind, and another may
// hold one of them); killing ours would then leave the program drawing on that one. Then a
// number of the test's own choosing, well above those, is tried instead.
class PrivateServer {
public:
    PrivateServer() {
        for (int attempt = 0; attempt < 5 && name.empty(); ++attempt) {
            const int chosen =
                attempt == 0 ? -1 : 200 + static_cast<int>((getpid() * 13 + attempt * 101) % 700);
            start(chosen);
            if (name.empty() || !answersForItself()) {
                stop();
                name.clear();
            }
        }
    }
    ~PrivateServer() { stop(); }
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    void stop() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }

    // A connection of the test's own (null when the server does not answer).
    ::Display* connect() const {
        ::Display* display = nullptr;
        eventually([&] { return (display = XOpenDisplay(name.c_str())) != nullptr; });
        return display;
    }

    std::string name;

private:
    // On a number Xvfb picks, or on `display` when it is not negative.
    void start(int display) {
        int ends[2];
        if (pipe(ends) != 0) {
            return;
        }
        // Made before the fork: the child only execs.
        const std::string descriptor = std::to_string(ends[1]);
        // Appended, not ":" + std::to_string(): GCC 12 at -O3 warns falsely (-Wrestrict) on
        // that form.
        std::string number(":");
        number += std::to_string(display);
        std::vector<const char*> arguments = {"Xvfb"};
        if (display >= 0) {
            arguments.push_back(number.c_str());
        }
        for (const char* each : {"-displayfd", descriptor.c_str(), "-screen", "0", "640x480x24",
                                 "-nolisten", "tcp", "+extension", "GLX"}) {
            arguments.push_back(each);
        }
        arguments.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            close(ends[0]);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            execvp("Xvfb", const_cast<char* const*>(arguments.data()));
            _exit(127);
        }
        close(ends[1]);
        pollfd ready{ends[0], POLLIN, 0};
        char text[16] = {};
        if (poll(&ready, 1, 30000) == 1 && read(ends[0], text, sizeof text - 1) > 0) {
            name = ":";
            name += std::to_string(std::atoi(text));
        }
        close(ends[0]);
    }

    // Whether a connection by the name reaches the server this object started.
    bool answersForItself() const {
        ::Display* display = connect();
        if (display == nullptr) {
            return false;
        }
        ucred peer{};
        socklen_t length = sizeof peer;
        const bool own =
            getsockopt(ConnectionNumber(display), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
            peer.pid == pid;
        XCloseDisplay(display);
        return own;
    }

    pid_t pid = -1;
};

// The X server goes away under the running program: one line says so, and the program ends at
// once with a failure, instead of being ended by Xlib from whichever thread noticed first.
TEST(Program, LosingTheDisplayEndsItWithOneLineAndAFailure) {
    PrivateServer server;
    ASSERT_FALSE(server.name.empty()) << "Xvfb did not start";
    ::Display* display = server.connect();
    ASSERT_NE(display, nullptr);
    FontDirectory fonts;
    RunningProgram program(fonts.path(), server.name);
    {
        const ::Window window = shownWindow(display);
        // The test's own connection goes before the server does.
        XCloseDisplay(display);
        ASSERT_NE(window, 0u) << "the program never showed its window";
    }
    const double processorBefore = program.processorSeconds();
    const auto lostAt = std::chrono::steady_clock::now();
    server.stop();
    ASSERT_TRUE(program.waitForEnd(Promptly)) << "still running";
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - lostAt).count();
    EXPECT_EQ(program.exitStatus, 1);
    const std::vector<std::string> said = program.lines();
    std::string all;
    for (const std::string& line : said) {
        all += line + "\n";
    }
    ASSERT_EQ(said.size(), 1u) << all;
    EXPECT_EQ(said[0], "X11: lost the connection to the display \"" + server.name + "\"");
    EXPECT_LE(program.processorAtEnd - processorBefore, seconds + 0.1);
}

// Polls the server without pause until `condition` holds, for at most `seconds`: a program's
// set-up is over in tens of milliseconds, and each poll is a round trip. Answers when it held.
template <typename Condition>
std::chrono::steady_clock::time_point pollUntil(Condition&& condition, double seconds, bool& held) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!(held = condition()) && std::chrono::steady_clock::now() < until) {
    }
    return std::chrono::steady_clock::now();
}

// A top-level window of the program (on a server of the test's own, the only other client), or
// 0.
::Window anyTopLevel(::Display* display) {
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    ::Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0 &&
        count > 0) {
        found = children[0];
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

bool viewable(::Display* display, ::Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

double secondsBetween(std::chrono::steady_clock::time_point from,
                      std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// How long an undisturbed start takes on this build and machine from the program's main window
// appearing to its being shown: what lies between is the OpenGL set-up of its view
// (configurations, pixel format, context), and the first frame follows right after.
struct SetUpSpans {
    double fromWindow = 0;
};

SetUpSpans measureSetUp() {
    SetUpSpans spans;
    PrivateServer server;
    ::Display* display = server.name.empty() ? nullptr : server.connect();
    if (display == nullptr) {
        return spans;
    }
    FontDirectory fonts;
    RunningProgram program(fonts.path(), server.name);
    bool held = false;
    ::Window window = 0;
    const auto created = pollUntil([&] { return (window = anyTopLevel(display)) != 0; }, 30, held);
    const auto shown = pollUntil([&] { return viewable(display, window); }, 30, held);
    if (held) {
        spans.fromWindow = secondsBetween(created, shown);
    }
    XCloseDisplay(display);
    return spans;
}

// The moments of the sweeps: from the start of the span to half as long again after it, so the
// first frame's binding is among them too.
constexpr int SweepSteps = 12;
std::chrono::duration<double> sweepDelay(double span, int step) {
    return std::chrono::duration<double>(span * 1.5 * step / (SweepSteps - 1));
}

std::string allOf(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) {
        all += line + "\n";
    }
    return all;
}

// The display goes away while the program sets up the OpenGL view of its main window (from the
// window's appearance on: before it the window cannot open, which the program says instead),
// the connection dying inside the GL library's own calls: the program ends as it does when the
// display goes later, with a failure and one line, and never by a signal.
TEST(Program, LosingTheDisplayDuringItsOpenGLSetUpEndsItWithOneLineAndAFailure) {
    const SetUpSpans spans = measureSetUp();
    ASSERT_GT(spans.fromWindow, 0) << "the program never showed its window";
    for (int step = 0; step < SweepSteps; ++step) {
        const auto delay = sweepDelay(spans.fromWindow, step);
        const std::string when =
            std::to_string(delay.count() * 1000) + " ms after the window appeared";
        PrivateServer server;
        ASSERT_FALSE(server.name.empty()) << "Xvfb did not start";
        ::Display* display = server.connect();
        ASSERT_NE(display, nullptr);
        FontDirectory fonts;
        RunningProgram program(fonts.path(), server.name);
        bool appeared = false;
        const auto at = pollUntil([&] { return anyTopLevel(display) != 0; }, 30, appeared);
        // The test's own connection goes before the server does.
        XCloseDisplay(display);
        ASSERT_TRUE(appeared) << when << ": the program never made its window";
        std::this_thread::sleep_until(at + delay);
        server.stop();
        ASSERT_TRUE(program.waitForEnd(Promptly + 20)) << when << ": still running";
        const std::vector<std::string> said = program.lines();
        EXPECT_EQ(program.exitStatus, 1) << when << " (negative: ended by that signal)\n"
                                         << allOf(said);
        ASSERT_EQ(said.size(), 1u) << when << "\n" << allOf(said);
        EXPECT_EQ(said[0], "X11: lost the connection to the display \"" + server.name + "\"")
            << when;
    }
}

// Another client kills the program's connection (as `xkill` or `xdotool windowkill` do) as
// soon as its main window appears, and at moments through the OpenGL set-up after that: the
// program ends as from the close box, with one line that says so, never by a signal.
TEST(Program, ItsClientKilledDuringItsOpenGLSetUpEndsItAsTheCloseBoxDoes) {
    const SetUpSpans spans = measureSetUp();
    ASSERT_GT(spans.fromWindow, 0) << "the program never showed its window";
    PrivateServer server;
    ASSERT_FALSE(server.name.empty()) << "Xvfb did not start";
    ::Display* display = server.connect();
    ASSERT_NE(display, nullptr);
    for (int step = 0; step < SweepSteps; ++step) {
        const auto delay = sweepDelay(spans.fromWindow, step);
        const std::string when =
            std::to_string(delay.count() * 1000) + " ms after the window appeared";
        FontDirectory fonts;
        RunningProgram program(fonts.path(), server.name);
        ::Window window = 0;
        bool appeared = false;
        const auto at =
            pollUntil([&] { return (window = anyTopLevel(display)) != 0; }, 30, appeared);
        ASSERT_TRUE(appeared) << when << ": the program never made its window";
        std::this_thread::sleep_until(at + delay);
        XKillClient(display, window);
        XSync(display, False);
        ASSERT_TRUE(program.waitForEnd(Promptly + 20)) << when << ": still running";
        const std::vector<std::string> said = program.lines();
        EXPECT_EQ(program.exitStatus, 0) << when << " (negative: ended by that signal)\n"
                                         << allOf(said);
        ASSERT_EQ(said.size(), 1u) << when << "\n" << allOf(said);
        EXPECT_EQ(said[0], "X11: the display \"" + server.name +
                               "\" closed a connection of this program; the windows on it are gone")
            << when;
        // Nothing of it is left on the server for the next round.
        XSync(display, False);
        EXPECT_EQ(anyTopLevel(display), 0u) << when;
    }
    XCloseDisplay(display);
}

std::mutex sinkLock;
std::vector<std::string> sunk;

// The program's application, which also looks at its window and ticker once they are taken
// down: neither may keep a thread.
class WatchedApplication : public intersection::SampleApplication {
public:
    bool onQuit() override {
        intersection::MainWindow* window = getWindow();
        intersection::OpenGLTicker* ticker = getTicker();
        window->retain();
        ticker->retain();
        const bool quit = SampleApplication::onQuit();
        leftRunning = window->isRunning() || ticker->isActive();
        ticker->release();
        window->release();
        return quit;
    }
    bool leftRunning = true;
};

// In a child of the test's process: runs the program's application on `display` and answers
// what went wrong as bits (0: nothing).
int runUntilTheDisplayGoes(const std::string& display) {
    setenv("DISPLAY", display.c_str(), 1);
    platform::ErrorSink::setHandler([](const char* line) {
        std::lock_guard<std::mutex> held(sinkLock);
        sunk.emplace_back(line);
    });
    FontDirectory fonts;
    WorkingDirectory inFonts(fonts.path());
    auto* program = new WatchedApplication();
    const bool ran = program->run();
    int wrong = ran ? 1 : 0;
    if (program->leftRunning) {
        wrong |= 2;
    }
    program->release();
    std::lock_guard<std::mutex> held(sinkLock);
    if (sunk.size() != 1 ||
        sunk[0] != "X11: lost the connection to the display \"" + display + "\"") {
        for (const std::string& line : sunk) {
            std::fprintf(stderr, "said: %s\n", line.c_str());
        }
        wrong |= 4;
    }
    return wrong;
}

// The same in the program's own process: run() answers false, one line says why, and no thread
// of the framework is left behind, blocked on a dead connection or spinning on it. The child
// ends with _exit: the static objects of the test's process are the parent's to end.
TEST(Program, LosingTheDisplayMakesRunAnswerFalseAndLeavesNoThreadBehind) {
    PrivateServer server;
    ASSERT_FALSE(server.name.empty()) << "Xvfb did not start";
    const pid_t child = fork();
    if (child == 0) {
        std::fflush(stdout);
        _exit(runUntilTheDisplayGoes(server.name));
    }
    ASSERT_GT(child, 0);
    ::Display* display = server.connect();
    const ::Window window = display != nullptr ? shownWindow(display) : 0;
    if (display != nullptr) {
        XCloseDisplay(display);
    }
    EXPECT_NE(window, 0u) << "the application never showed its window";
    server.stop();
    int status = 0;
    const bool ended =
        eventually([&] { return waitpid(child, &status, WNOHANG) == child; }, Promptly + 20);
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended) << "run() did not end after the display went away";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    const int wrong = WEXITSTATUS(status);
    EXPECT_EQ(wrong & 1, 0) << "run() answered true";
    EXPECT_EQ(wrong & 2, 0) << "the window's or the ticker's thread was left behind";
    EXPECT_EQ(wrong & 4, 0) << "not the one line about the lost display";
}

} // namespace
} // namespace quorin::testing
