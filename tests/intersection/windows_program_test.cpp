// The intersection program under Wine, as the user starts it: its window found by its title,
// its three buttons clicked with posted mouse messages, the scene's colours and the label's
// pixels read back through the X server (from the view's own drawable, and whether the screen
// shows it), and the close box ending it cleanly. What the label must
// show comes from the same placements made here: the generators are never seeded, so every
// run places the same solids in the same order.

#include <gtest/gtest.h>

#include "samples/intersection/RandomObjects.h"
#include "tests/support/Eventually.h"
#include "tests/support/TempDirectory.h"

#include "tests/support/WindowsHeaders.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quorin::testing {
namespace {

constexpr const char* WindowClass = "quorin::gui::window::class";
constexpr const char* ViewClass = "quorin::gui::view::class";
// A face the interface can load, from the Linux side of the Wine prefix (drive Z:).
constexpr const char* Face = "Z:/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// What the Windows build says while it has no window layer.
constexpr const char* NoWindowSystem = "Win32: this build has no Win32 window system";

// The program in a process of its own, started in `directory`, its output in a file there.
class RunningProgram {
public:
    explicit RunningProgram(const std::filesystem::path& directory)
        : output((directory / "output.txt").string()) {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        HANDLE file = CreateFileA(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return;
        }
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = nullptr;
        startup.hStdOutput = file;
        startup.hStdError = file;
        std::string line = std::string("\"") + QUORIN_INTERSECTION_PROGRAM + "\"";
        const std::string where = directory.string();
        if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, where.c_str(),
                           &startup, &process)) {
            CloseHandle(process.hThread);
            process.hThread = nullptr;
        } else {
            process = {};
        }
        CloseHandle(file);
    }
    ~RunningProgram() {
        if (process.hProcess != nullptr) {
            if (!waitForEnd(0)) {
                TerminateProcess(process.hProcess, 99);
                WaitForSingleObject(process.hProcess, INFINITE);
            }
            CloseHandle(process.hProcess);
        }
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool started() const { return process.hProcess != nullptr; }
    DWORD id() const { return process.dwProcessId; }
    // Waits at most `milliseconds` for the program to end and keeps its exit code.
    bool waitForEnd(DWORD milliseconds) {
        if (WaitForSingleObject(process.hProcess, milliseconds) != WAIT_OBJECT_0) {
            return false;
        }
        GetExitCodeProcess(process.hProcess, &exitCode);
        return true;
    }
    std::string said() const { return test::TempDirectory::contents(output); }

    DWORD exitCode = STILL_ACTIVE;

private:
    std::string output;
    PROCESS_INFORMATION process{};
};

struct Shown {
    HWND window = nullptr;
    HWND view = nullptr;
};

// The program's main window, once it is on the screen with its view, and the view; nothing
// when the program ends first.
Shown shownWindows(RunningProgram& program) {
    Shown shown;
    eventually([&] {
        if (program.waitForEnd(0)) {
            return true;
        }
        HWND window = FindWindowA(WindowClass, "Quorin");
        DWORD owner = 0;
        if (window == nullptr || GetWindowThreadProcessId(window, &owner) == 0 ||
            owner != program.id() || !IsWindowVisible(window)) {
            return false;
        }
        HWND view = FindWindowExA(window, nullptr, ViewClass, "view");
        if (view == nullptr || !IsWindowVisible(view)) {
            return false;
        }
        shown = {window, view};
        return true;
    });
    return shown;
}

// A window's client area as the screen shows it, one 0x00RRGGBB value per pixel, row by row
// from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    int red(int x, int y) const { return (pixels[y * width + x] >> 16) & 0xFF; }
    int green(int x, int y) const { return (pixels[y * width + x] >> 8) & 0xFF; }
    int blue(int x, int y) const { return pixels[y * width + x] & 0xFF; }
};

// Runs a shell script with its arguments, as Wine starts a Unix program, and waits until
// the file `done` exists: Wine's handle of a Unix process does not tell when it has ended.
bool runUnix(const std::string& command, const std::string& done) {
    std::string line = "Z:\\bin\\sh " + command;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return eventually(
        [&] { return GetFileAttributesA(("Z:" + done).c_str()) != INVALID_FILE_ATTRIBUTES; });
}

// Where a picture of the view is read from the X server, with xwd (as tools/run's screenshot
// does). Wine's GDI does not see what OpenGL drew (a BitBlt from the screen answers the black
// beneath it): Wine draws an OpenGL child window into an X window of its own, parked outside
// the screen, and copies that into the top-level window.
enum class Source {
    // The program's top-level window as the screen shows it, cut to the view.
    Screen,
    // The view's own OpenGL drawable, Wine's parked X window of the view's size (the one
    // window of that size inside a 1 x 1 window at -1, -1).
    Drawable,
};

// The Unix side of a capture, written once and removed when the test ends: xwininfo and xwd
// into `<out>.txt`, `<out>.screen` and `<out>.drawable`, then `<out>.done`, which the test
// waits for.
class CaptureScript {
public:
    CaptureScript() : path("/tmp/quorin-capture-" + std::to_string(GetCurrentProcessId()) + ".sh") {
        std::FILE* file = std::fopen(("Z:" + path).c_str(), "wb");
        if (file != nullptr) {
            std::fputs(
                "out=$1\n"
                "xwininfo -name Quorin >\"$out.txt\" 2>/dev/null\n"
                "xwd -name Quorin -silent 2>/dev/null | xwdtopnm >\"$out.screen\" 2>/dev/null\n"
                "id=$(xwininfo -root -tree | awk -v size=\" $2x$3+0+0 \" '\n"
                "    / 1x1\\+-1\\+-1 / { parked = 1; next }\n"
                "    parked && /child/ { next }\n"
                "    parked && index($0, size) { print $1; exit }\n"
                "    { parked = 0 }')\n"
                "[ -n \"$id\" ] && xwd -id \"$id\" -silent 2>/dev/null | xwdtopnm "
                ">\"$out.drawable\" 2>/dev/null\n"
                ": >\"$out.done\"\n",
                file);
            std::fclose(file);
        }
    }
    ~CaptureScript() { DeleteFileA(("Z:" + path).c_str()); }
    CaptureScript(const CaptureScript&) = delete;
    CaptureScript& operator=(const CaptureScript&) = delete;

    const std::string path;
};

const std::string& captureScript() {
    static const CaptureScript script;
    return script.path;
}

// A binary PPM ("P6", width, height, the largest value, then three bytes a pixel) cut to the
// rectangle at (left, top), or an empty picture.
Picture cut(const std::string& bytes, int left, int top, int width, int height) {
    Picture picture;
    int fileWidth = 0;
    int fileHeight = 0;
    int largest = 0;
    int header = 0;
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &fileWidth, &fileHeight, &largest, &header) !=
            3 ||
        largest != 255 || left < 0 || top < 0 || left + width > fileWidth ||
        top + height > fileHeight) {
        return picture;
    }
    const std::size_t start = static_cast<std::size_t>(header) + 1;
    if (bytes.size() < start + 3 * static_cast<std::size_t>(fileWidth) * fileHeight) {
        return picture;
    }
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t at =
                start + 3 * (static_cast<std::size_t>(top + y) * fileWidth + left + x);
            const auto* rgb = reinterpret_cast<const unsigned char*>(bytes.data() + at);
            picture.pixels[static_cast<std::size_t>(y) * width + x] =
                (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2];
        }
    }
    return picture;
}

Picture capture(HWND view, Source source) {
    RECT client{};
    POINT origin{0, 0};
    if (!GetClientRect(view, &client) || !ClientToScreen(view, &origin)) {
        return {};
    }
    const std::string out = "/tmp/quorin-capture-" + std::to_string(GetCurrentProcessId());
    const std::string command = captureScript() + " " + out + " " + std::to_string(client.right) +
                                " " + std::to_string(client.bottom);
    if (!runUnix(command, out + ".done")) {
        return {};
    }
    const auto take = [&](const char* suffix) {
        const std::string file = "Z:" + out + suffix;
        std::string contents = test::TempDirectory::contents(file);
        DeleteFileA(file.c_str());
        return contents;
    };
    const std::string where = take(".txt");
    const std::string screen = take(".screen");
    const std::string drawable = take(".drawable");
    take(".done");
    if (source == Source::Drawable) {
        // xwd leaves out what lies off the screen: the parked window's first row and column,
        // which stay black here.
        const Picture seen = cut(drawable, 0, 0, client.right - 1, client.bottom - 1);
        if (seen.width == 0) {
            return seen;
        }
        Picture picture;
        picture.width = client.right;
        picture.height = client.bottom;
        picture.pixels.assign(static_cast<std::size_t>(picture.width) * picture.height, 0);
        for (int y = 0; y < seen.height; ++y) {
            for (int x = 0; x < seen.width; ++x) {
                picture.pixels[static_cast<std::size_t>(y + 1) * picture.width + x + 1] =
                    seen.pixels[static_cast<std::size_t>(y) * seen.width + x];
            }
        }
        return picture;
    }
    // Where the X window is on the screen, and so where the view is in it.
    const std::size_t xAt = where.find("Absolute upper-left X:");
    const std::size_t yAt = where.find("Absolute upper-left Y:");
    if (xAt == std::string::npos || yAt == std::string::npos) {
        return {};
    }
    return cut(screen, origin.x - std::atoi(where.c_str() + xAt + 22),
               origin.y - std::atoi(where.c_str() + yAt + 22), client.right, client.bottom);
}

// Which pixels show one of the scene's colours (red, green or blue clearly leading the other
// two) or the interface's white text.
enum class Ink { Red, Green, Blue, Text };

bool inked(const Picture& picture, int x, int y, Ink ink) {
    const int r = picture.red(x, y);
    const int g = picture.green(x, y);
    const int b = picture.blue(x, y);
    switch (ink) {
    case Ink::Red:
        return r > 100 && r > 2 * g && r > 2 * b;
    case Ink::Green:
        return g > 100 && g > 2 * r && g > 2 * b;
    case Ink::Blue:
        return b > 100 && b > 2 * r && b > 2 * g;
    case Ink::Text:
        return r > 200 && g > 200 && b > 200;
    }
    return false;
}

// The inked pixels of a rectangle (left, top included; right, bottom not), as a mask.
std::vector<bool> maskOf(const Picture& picture, Ink ink, int left, int top, int right,
                         int bottom) {
    std::vector<bool> mask;
    for (int y = top; y < bottom && y < picture.height; ++y) {
        for (int x = left; x < right && x < picture.width; ++x) {
            mask.push_back(inked(picture, x, y, ink));
        }
    }
    return mask;
}

std::vector<bool> maskOf(const Picture& picture, Ink ink) {
    return maskOf(picture, ink, 0, 0, picture.width, picture.height);
}

int countOf(const std::vector<bool>& mask) {
    int count = 0;
    for (bool each : mask) {
        count += each ? 1 : 0;
    }
    return count;
}

int differences(const std::vector<bool>& a, const std::vector<bool>& b) {
    if (a.size() != b.size()) {
        return static_cast<int>(a.size() + b.size());
    }
    int count = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        count += a[i] != b[i] ? 1 : 0;
    }
    return count;
}

// The label's baseline is the top of its frame, 10 pixels from the bottom of the 300-pixel
// view: its 24-pixel glyphs rise above it, descenders reach a little below.
constexpr int LabelTop = 250;
constexpr int LabelBaseline = 290;

std::vector<bool> labelOf(const Picture& picture) {
    return maskOf(picture, Ink::Text, 0, LabelTop, picture.width, picture.height);
}

// Clicks the view at (x, y) in its own coordinates, as the mouse does: a move there, then the
// left button down and up. The pointer itself goes there first: the messages the system makes
// of the real pointer (when the button takes the capture, say) then agree with the posted ones.
void click(HWND view, int x, int y) {
    POINT screen{x, y};
    ClientToScreen(view, &screen);
    SetCursorPos(screen.x, screen.y);
    const LPARAM at = MAKELPARAM(x, y);
    PostMessageA(view, WM_MOUSEMOVE, 0, at);
    PostMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(view, WM_LBUTTONUP, 0, at);
}

// A fresh directory holding a copy of one DejaVu face: the program lists its working
// directory for its interface font.
class FontDirectory {
public:
    FontDirectory() { std::filesystem::copy_file(Face, directory.path("DejaVuSans.ttf")); }
    const std::filesystem::path& path() const { return directory.path(); }

private:
    test::TempDirectory directory;
};

// The program started in a directory with a font, once its window is on the screen.
class WindowsProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(program.started()) << "CreateProcess failed with " << GetLastError();
        shown = shownWindows(program);
        if (shown.window == nullptr && program.said().find(NoWindowSystem) != std::string::npos) {
            GTEST_SKIP() << "this build has no window layer yet; the program said: "
                         << program.said();
        }
        ASSERT_NE(shown.window, nullptr)
            << "the program never showed its window; it said: " << program.said();
    }

    // The close box ends the program at once, cleanly and silently.
    void closeIt() {
        PostMessageA(shown.window, WM_CLOSE, 0, 0);
        ASSERT_TRUE(program.waitForEnd(20000)) << "the close box did not end the program";
        EXPECT_EQ(program.exitCode, 0u);
        EXPECT_EQ(program.said(), "") << "a clean run says nothing";
        EXPECT_EQ(FindWindowA(WindowClass, "Quorin"), nullptr);
    }

    FontDirectory fonts;
    RunningProgram program{fonts.path()};
    Shown shown;
};

TEST_F(WindowsProgram, ItShowsItsWindowWithTheViewAndTheCloseBoxEndsIt) {
    RECT client{};
    ASSERT_TRUE(GetClientRect(shown.window, &client));
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 300);
    ASSERT_TRUE(GetClientRect(shown.view, &client));
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 300);
    char title[32] = {};
    GetWindowTextA(shown.window, title, sizeof title);
    EXPECT_STREQ(title, "Quorin");
    // Still there a while after it opened: only the close box ends it.
    EXPECT_FALSE(program.waitForEnd(500));
    closeIt();
}

// Black behind the solids, each solid in its own colour.
bool showsTheScene(const Picture& picture) {
    return picture.width == 300 && picture.height == 300 &&
           std::find(picture.pixels.begin(), picture.pixels.end(), 0u) != picture.pixels.end() &&
           countOf(maskOf(picture, Ink::Red)) > 20 && countOf(maskOf(picture, Ink::Green)) > 20 &&
           countOf(maskOf(picture, Ink::Blue)) > 20;
}

// What the program drew into its view: the view's own drawable where Wine keeps it apart, else
// the screen.
Picture drawnView(HWND view) {
    Picture picture = capture(view, Source::Drawable);
    return picture.width != 0 ? picture : capture(view, Source::Screen);
}

TEST_F(WindowsProgram, TheViewsPictureReachesTheScreen) {
    // The top-level window as the screen shows it, not only the view's own drawable: Wine's
    // copy of an OpenGL child window into its top-level window does not arrive, and the win32
    // backend brings the picture there itself.
    Picture screen;
    const bool shownOnScreen =
        eventually([&] { return showsTheScene(screen = capture(shown.view, Source::Screen)); });
    closeIt();
    ASSERT_EQ(screen.width, 300) << "the screen could not be read";
    EXPECT_TRUE(shownOnScreen) << "the view shows no scene on the screen";
}

TEST_F(WindowsProgram, ItsButtonsPlaceTheSolidsAgainAndTheLabelFollows) {
    // The scene and the captions of the three buttons (10, 10 + 50 n, 170 × 40).
    Picture picture;
    const bool drawn = eventually([&] {
        picture = drawnView(shown.view);
        return showsTheScene(picture);
    });
    ASSERT_TRUE(drawn) << "the scene is not drawn";
    for (int button = 0; button < 3; ++button) {
        const int top = 10 + 50 * button;
        EXPECT_GT(countOf(maskOf(picture, Ink::Text, 10, top, 180, top + 40)), 30)
            << "button " << button << " has no caption";
    }

    // The placements the program made at start, then one per click, here as well.
    intersection::RandomObjects expected;
    expected.randomCube();
    expected.randomAlignedBox();
    expected.randomBox();
    // Each text the label showed, with its pixels: the same text shows the same pixels
    // whatever the scene behind it, and another text other pixels.
    std::map<std::string, std::vector<bool>> labels;
    auto checkLabel = [&](const std::string& what) {
        const std::string text = expected.reportText().getText();
        // Two captures that agree: a frame drawn after the placement.
        std::vector<bool> label;
        ASSERT_TRUE(eventually([&] {
            const std::vector<bool> first = labelOf(drawnView(shown.view));
            label = labelOf(drawnView(shown.view));
            return differences(first, label) == 0;
        })) << what;
        const int width = picture.width;
        const int above = countOf(
            maskOf(drawnView(shown.view), Ink::Text, 10, LabelBaseline - 30, width, LabelBaseline));
        if (text.empty()) {
            EXPECT_EQ(countOf(label), 0) << what << ": the label shows text, none was expected";
        } else {
            EXPECT_GT(above, 30) << what << ": no \"" << text << "\" above the label's baseline";
        }
        for (const auto& [shownText, pixels] : labels) {
            // The glyphs' soft edges blend with whatever solid lies behind them: a few
            // pixels of the edge may cross the threshold one way or the other.
            const int apart = differences(pixels, label);
            const int edges = 4 + (countOf(pixels) + countOf(label)) / 20;
            if (shownText == text) {
                EXPECT_LE(apart, edges) << what << ": \"" << text << "\" looks different now";
            } else {
                EXPECT_GT(apart, edges)
                    << what << ": \"" << text << "\" looks like \"" << shownText << "\"";
            }
        }
        labels.emplace(text, label);
    };
    checkLabel("at start");

    struct Button {
        const char* text;
        int y;
        Ink ink;
        void (intersection::RandomObjects::*place)();
    };
    const Button buttons[] = {
        {"Rand Cube", 30, Ink::Red, &intersection::RandomObjects::randomCube},
        {"Rand Aligned Box", 80, Ink::Green, &intersection::RandomObjects::randomAlignedBox},
        {"Rand Box", 130, Ink::Blue, &intersection::RandomObjects::randomBox},
    };
    for (int round = 0; round < 3; ++round) {
        for (const Button& button : buttons) {
            const std::string what =
                std::string(button.text) + " in round " + std::to_string(round + 1);
            const std::vector<bool> before = maskOf(drawnView(shown.view), button.ink);
            click(shown.view, 95, button.y);
            (expected.*button.place)();
            EXPECT_TRUE(eventually([&] {
                return differences(before, maskOf(drawnView(shown.view), button.ink)) > 20;
            })) << what
                << " did not move its solid";
            checkLabel(what);
        }
    }
    EXPECT_GE(labels.size(), 3u) << "the placements showed too few different labels";

    closeIt();
}

} // namespace
} // namespace quorin::testing
