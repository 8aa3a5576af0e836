// What the Win32 window layer does of its own, with real window messages: the classes and
// windows it makes, the system's queue drained into the thread's queue ahead of the procedure
// (so what the system would only tell at the moment a message is taken travels with it),
// characters as whole code points, system keys that keep their meaning, a window of another
// thread served by the system itself, and a handle of a destroyed window that answers nothing.

#include "tests/platform/Recorder.h"

#include "quorin/platform/ErrorSink.h"
#include "quorin/platform/Kernel.h"
#include "quorin/platform/Rendering.h"
#include "quorin/platform/ThreadQueue.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace quorin::testing {
namespace {

namespace msg = platform::message;
namespace modifier = platform::modifier;
using platform::display;

using Win32DisplayTest = DisplayTest;

HWND hwndOf(platform::NativeWindow* window) {
    return reinterpret_cast<HWND>(display().getSystemId(window));
}

INPUT keyInput(WORD virtualKey, bool press) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(virtualKey, 0));
    input.ki.dwFlags = press ? 0 : KEYEVENTF_KEYUP;
    return input;
}

// The events of a window that are keys or text, in order.
std::vector<Recorded> keysAndText(Recorder& recorder, platform::NativeWindow* window) {
    std::vector<Recorded> found;
    for (const Recorded& each : recorder.of(window)) {
        if (each.kind == Recorded::Key || each.kind == Recorded::Text) {
            found.push_back(each);
        }
    }
    return found;
}

// Brings a new top-level window to the front, with the keyboard focus, and quiet.
bool focused(platform::NativeWindow* window) {
    HWND native = hwndOf(window);
    SetForegroundWindow(native);
    return pumpUntil([&] { return GetForegroundWindow() == native && GetFocus() == native; });
}

// The classes are registered on first use, one per class name: a top-level window's redraws
// on every resize, a child's does not, and both keep their own device context. A top-level
// window has the framework's one style and the sunken edge, and the client size asked for at
// the client position asked for; a child is just shown. Characters reach the windows in UTF-16.
TEST_F(Win32DisplayTest, WindowsAreMadeOfTheBackendsOwnUnicodeClasses) {
    platform::NativeWindow* window = topLevel(160, 120, false);
    ASSERT_NE(window, nullptr);
    platform::NativeWindow* inner = nullptr;
    {
        platform::WindowOptions options;
        options.parent = window;
        options.className = "quorin::test::win32::child";
        options.title = "view";
        options.x = 3;
        options.y = 4;
        options.width = 50;
        options.height = 40;
        inner = display().createWindow(options, sink());
    }
    ASSERT_NE(inner, nullptr);
    HWND top = hwndOf(window);
    HWND child = hwndOf(inner);

    EXPECT_EQ(GetClassLongPtrA(top, GCL_STYLE), CS_VREDRAW | CS_HREDRAW | CS_OWNDC);
    EXPECT_EQ(GetClassLongPtrA(child, GCL_STYLE), static_cast<ULONG_PTR>(CS_OWNDC));
    EXPECT_EQ(GetClassLongPtrA(top, GCLP_HBRBACKGROUND), 5u);
    EXPECT_NE(GetClassLongPtrA(top, GCLP_HCURSOR), 0u);
    char name[64] = {};
    GetClassNameA(top, name, sizeof name);
    EXPECT_STREQ(name, "quorin::test::recorder");
    GetClassNameA(child, name, sizeof name);
    EXPECT_STREQ(name, "quorin::test::win32::child");
    EXPECT_TRUE(IsWindowUnicode(top));
    EXPECT_TRUE(IsWindowUnicode(child));

    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrA(top, GWL_STYLE)) & ~WS_CLIPSIBLINGS,
              0x00CD0000u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrA(top, GWL_EXSTYLE)) & WS_EX_CLIENTEDGE,
              static_cast<DWORD>(WS_EX_CLIENTEDGE));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrA(child, GWL_STYLE)) & (WS_CHILD | WS_VISIBLE),
              static_cast<DWORD>(WS_CHILD | WS_VISIBLE));
    RECT client{};
    ASSERT_TRUE(GetClientRect(top, &client));
    EXPECT_EQ(client.right, 160);
    EXPECT_EQ(client.bottom, 120);
    POINT origin{0, 0};
    ClientToScreen(top, &origin);
    EXPECT_EQ(origin.x, 40);
    EXPECT_EQ(origin.y, 40);
    RECT placed{};
    GetWindowRect(child, &placed);
    MapWindowPoints(HWND_DESKTOP, top, reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_EQ(placed.left, 3);
    EXPECT_EQ(placed.top, 4);
    EXPECT_EQ(placed.right - placed.left, 50);
    char title[16] = {};
    EXPECT_EQ(display().getTitle(inner, title, sizeof title), 4);
    EXPECT_STREQ(title, "view");

    // A second window of a known class, and a class of that name someone else registered
    // with a procedure of its own, which the backend does not take for one of its own.
    EXPECT_NE(topLevel(20, 20, false), nullptr);
    WNDCLASSEXA foreign{};
    foreign.cbSize = sizeof foreign;
    foreign.lpfnWndProc = &DefWindowProcA;
    foreign.hInstance = GetModuleHandleA(nullptr);
    foreign.lpszClassName = "quorin::test::win32::foreign";
    ASSERT_NE(RegisterClassExA(&foreign), 0);
    static std::string lines;
    lines.clear();
    platform::ErrorSink::Handler previous =
        platform::ErrorSink::setHandler([](const char* line) { lines += line; });
    platform::WindowOptions options;
    options.className = foreign.lpszClassName;
    options.width = 10;
    options.height = 10;
    EXPECT_EQ(display().createWindow(options, sink()), nullptr);
    platform::ErrorSink::setHandler(previous);
    EXPECT_EQ(lines.rfind("Win32: ", 0), 0u) << lines;
    EXPECT_NE(lines.find("quorin::test::win32::foreign"), std::string::npos) << lines;
    UnregisterClassA(foreign.lpszClassName, GetModuleHandleA(nullptr));
}

// A window made visible is shown, activated and given the focus inside CreateWindowExA, and
// the system tells a top-level window its first size only at the end of that: the sink still
// hears of its place and size right behind created(), before anything else.
TEST_F(Win32DisplayTest, AVisibleWindowHearsItsPlaceAndSizeFirst) {
    platform::NativeWindow* window = topLevel(120, 90, true);
    ASSERT_NE(window, nullptr);
    std::vector<Recorded> seen = recorder.of(window);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0].kind, Recorded::Created);
    EXPECT_EQ(seen[1].kind, Recorded::Moved);
    EXPECT_EQ(seen[1].x, 40);
    EXPECT_EQ(seen[1].y, 40);
    EXPECT_EQ(seen[2].kind, Recorded::Resized);
    EXPECT_EQ(seen[2].x, 120);
    EXPECT_EQ(seen[2].y, 90);
    EXPECT_EQ(recorder.count(window, Recorded::Moved), 1) << "what did not change is not told";
    EXPECT_EQ(recorder.count(window, Recorded::Resized), 1);
}

// A whole typing burst reaches the system's queue before the owner looks: by the time the
// procedure runs, the thread's key state shows the end of the burst. Each key event still
// carries the modifiers held when it happened, and each character follows its own key.
TEST_F(Win32DisplayTest, KeysDrainedTogetherKeepTheirModifiersAndCharactersBehindThem) {
    platform::NativeWindow* window = topLevel(120, 90);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(shownAndActive(window));
    ASSERT_TRUE(focused(window));
    recorder.clear();

    INPUT burst[] = {keyInput(VK_LSHIFT, true),  keyInput('A', true), keyInput('A', false),
                     keyInput(VK_LSHIFT, false), keyInput('B', true), keyInput('B', false)};
    ASSERT_EQ(SendInput(6, burst, sizeof(INPUT)), 6u);
    // Nothing is taken until all of it waits in the system's queue.
    ASSERT_TRUE(eventually([] { return (GetQueueStatus(QS_KEY) & (QS_KEY << 16)) != 0; }));
    Sleep(200);
    ASSERT_TRUE(pumpUntil([&] {
        for (const Recorded& each : recorder.of(window, Recorded::Key)) {
            if (each.key.key == 'B' && !each.key.down) {
                return true;
            }
        }
        return false;
    }));

    std::vector<Recorded> seen;
    for (const Recorded& each : keysAndText(recorder, window)) {
        // The shift key's own events aside (the system reports it as VK_SHIFT or VK_LSHIFT).
        if (each.kind == Recorded::Text || each.key.key == 'A' || each.key.key == 'B') {
            seen.push_back(each);
        }
    }
    ASSERT_EQ(seen.size(), 6u);
    const struct {
        Recorded::Kind kind;
        std::uint32_t what; // the key, or the code point
        bool down;
        std::uint32_t modifiers;
    } expected[] = {
        {Recorded::Key, 'A', true, modifier::LeftShift},
        {Recorded::Text, 'A', true, modifier::LeftShift},
        {Recorded::Key, 'A', false, modifier::LeftShift},
        {Recorded::Key, 'B', true, 0},
        {Recorded::Text, 'b', true, 0},
        {Recorded::Key, 'B', false, 0},
    };
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].kind, expected[i].kind);
        if (seen[i].kind == Recorded::Key) {
            EXPECT_EQ(static_cast<std::uint32_t>(seen[i].key.key), expected[i].what);
            EXPECT_EQ(seen[i].key.down, expected[i].down);
            EXPECT_FALSE(seen[i].key.repeat);
            EXPECT_EQ(seen[i].key.scanCode, static_cast<int>(MapVirtualKeyA(expected[i].what, 0)));
        } else {
            EXPECT_EQ(seen[i].code, expected[i].what);
        }
        EXPECT_EQ(seen[i].modifiers, expected[i].modifiers);
    }
    EXPECT_EQ(display().keyState(VK_LSHIFT) & 0x8000, 0) << "the thread's state is at the end";
}

// The system's repeat bit makes a repeat; the two halves of a character outside the Basic
// Multilingual Plane make one code point, a lone half nothing, and a character outside the
// code page arrives whole.
TEST_F(Win32DisplayTest, RepeatsAndCharactersAsTheFrameworkHasThem) {
    platform::NativeWindow* window = topLevel(120, 90);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(shownAndActive(window));
    recorder.clear();
    HWND native = hwndOf(window);
    // A key that types nothing, so the only characters are the ones posted.
    const LPARAM first = 1 | (0x3F << 16);
    PostMessageW(native, WM_KEYDOWN, VK_F5, first);
    PostMessageW(native, WM_KEYDOWN, VK_F5, first | (LPARAM(1) << 30));
    for (WPARAM unit : {0xD83DU, 0xDE00U, 0xDE00U, 0x00E9U, 0x20ACU, 0xD83DU, 0x0078U}) {
        PostMessageW(native, WM_CHAR, unit, first);
    }
    ASSERT_TRUE(pumpUntil([&] { return recorder.count(window, Recorded::Text) >= 4; }));
    pumpUntil([] { return false; }, 0.2);
    std::vector<Recorded> keys = recorder.of(window, Recorded::Key);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_FALSE(keys[0].key.repeat);
    EXPECT_TRUE(keys[1].key.repeat);
    EXPECT_EQ(keys[0].key.scanCode, 0x3F);
    std::vector<std::uint32_t> text;
    for (const Recorded& each : recorder.of(window, Recorded::Text)) {
        text.push_back(each.code);
    }
    EXPECT_EQ(text, (std::vector<std::uint32_t>{0x1F600, 0xE9, 0x20AC, 'x'}));
}

// A system key keeps its meaning whatever the sink answers for it: Alt+F4 asks for the close,
// and the sink hears the keys with the Alt modifier first.
TEST_F(Win32DisplayTest, SystemKeysKeepTheirMeaning) {
    platform::NativeWindow* window = topLevel(120, 90);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(shownAndActive(window));
    ASSERT_TRUE(focused(window));
    recorder.clear();
    INPUT keys[] = {keyInput(VK_LMENU, true), keyInput(VK_F4, true), keyInput(VK_F4, false),
                    keyInput(VK_LMENU, false)};
    ASSERT_EQ(SendInput(4, keys, sizeof(INPUT)), 4u);
    ASSERT_TRUE(pumpUntil([&] { return recorder.count(window, Recorded::CloseRequested) == 1; }));
    bool sawF4 = false;
    for (const Recorded& each : recorder.of(window, Recorded::Key)) {
        if (each.key.key == VK_F4 && each.key.down) {
            sawF4 = true;
            EXPECT_EQ(each.modifiers & modifier::LeftAlt, modifier::LeftAlt);
        }
    }
    EXPECT_TRUE(sawF4);
    EXPECT_TRUE(display().isWindow(window)) << "a close request closes nothing";
}

// The owner of a window sleeps in its queue; a run from another thread wakes it, is carried
// out there, and the caller goes on once it has been. A message of the run's code that
// runOnOwner did not send calls nothing.
TEST_F(Win32DisplayTest, ARunFromAnotherThreadReachesAnOwnerAsleepInItsQueue) {
    std::atomic<platform::NativeWindow*> window{nullptr};
    std::atomic<std::uint32_t> ownerId{0};
    RecordingSink* events = sink();
    std::thread owner([&] {
        platform::WindowOptions options;
        options.className = "quorin::test::recorder";
        options.width = 80;
        options.height = 60;
        options.visible = false;
        platform::NativeWindow* made = display().createWindow(options, events);
        platform::ThreadQueue& queue = platform::ThreadQueue::current();
        ownerId = platform::kernel().currentThreadId();
        window = made;
        platform::NativeMessage message;
        while (queue.get(message)) {
            queue.dispatch(message);
        }
        display().destroyWindow(made);
    });
    ASSERT_TRUE(eventually([&] { return window.load() != nullptr; }));
    struct Count {
        std::atomic<int> runs{0};
        std::atomic<std::uint32_t> thread{0};
    } count;
    auto task = [](void* context) {
        auto* counted = static_cast<Count*>(context);
        counted->thread = platform::kernel().currentThreadId();
        ++counted->runs;
    };
    for (int round = 0; round < 20; ++round) {
        Sleep(5); // the owner is asleep again
        std::atomic<bool> ran{false};
        std::thread caller([&] { ran = display().runOnOwner(window.load(), task, &count); });
        const bool answered = eventually([&] { return ran.load(); }, 10.0);
        EXPECT_TRUE(answered) << "round " << round;
        if (!answered) {
            // The owner never woke: end it through its own queue, or the suite hangs.
            platform::ThreadQueue::postThread(ownerId.load(), msg::Quit, 0, 0);
            caller.join();
            owner.join();
            return;
        }
        caller.join();
    }
    EXPECT_EQ(count.runs.load(), 20);
    EXPECT_EQ(count.thread.load(), ownerId.load());
    // A forged run: the code the backend uses, with a pointer that is no run of its own.
    char junk[64];
    std::memset(junk, 0xFF, sizeof junk);
    SendMessageW(hwndOf(window.load()), WM_USER + 0x0151, 0, reinterpret_cast<LPARAM>(junk));
    EXPECT_EQ(count.runs.load(), 20);
    platform::ThreadQueue::postThread(ownerId.load(), msg::Quit, 0, 0);
    owner.join();
}

// Another thread cannot destroy a window (the system refuses, and the window stays); once its
// owner has, every operation given its handle answers false, null or 0 and does nothing. A
// true-colour display has no palettes.
TEST_F(Win32DisplayTest, AHandleOfADestroyedWindowAnswersNothing) {
    platform::NativeWindow* window = topLevel(100, 80);
    ASSERT_NE(window, nullptr);
    platform::NativeWindow* inner = child(window, 5, 5, 40, 30);
    ASSERT_NE(inner, nullptr);
    platform::Rendering& r = platform::rendering();
    platform::PaletteColor colors[256];
    EXPECT_FALSE(r.isPaletteDevice(window));
    EXPECT_EQ(r.systemPalette(0, 256, colors), 0);
    EXPECT_FALSE(r.setPalette(window, colors, 256));
    bool refused = false;
    std::thread([&] { refused = !display().destroyWindow(window); }).join();
    EXPECT_TRUE(refused) << "only the owner destroys";
    EXPECT_TRUE(display().isWindow(window));

    ASSERT_TRUE(display().destroyWindow(window));
    made.clear();
    platform::Display& d = display();
    for (platform::NativeWindow* gone : {window, inner}) {
        platform::WindowRect rect{1, 2, 3, 4};
        platform::PixelFormat format;
        int x = 0;
        int y = 0;
        char text[8] = "left";
        std::atomic<int> runs{0};
        const struct {
            const char* what;
            std::function<bool()> answersNothing;
        } cases[] = {
            {"isWindow", [&] { return !d.isWindow(gone); }},
            {"destroyWindow", [&] { return !d.destroyWindow(gone); }},
            {"getParent", [&] { return d.getParent(gone) == nullptr; }},
            {"getWindowThreadId", [&] { return d.getWindowThreadId(gone) == 0; }},
            {"getSystemId", [&] { return d.getSystemId(gone) == 0; }},
            {"runOnOwner",
             [&] {
                 return !d.runOnOwner(
                            gone, [](void* c) { ++*static_cast<std::atomic<int>*>(c); }, &runs) &&
                        runs.load() == 0;
             }},
            {"invalidate", [&] { return !d.invalidate(gone, nullptr); }},
            {"update", [&] { return !d.update(gone); }},
            {"setTitle", [&] { return !d.setTitle(gone, "x"); }},
            {"getTitle",
             [&] { return d.getTitle(gone, text, sizeof text) == 0 && text[0] == '\0'; }},
            {"getClientRect", [&] { return !d.getClientRect(gone, rect); }},
            {"getWindowRect", [&] { return !d.getWindowRect(gone, rect); }},
            {"clientToScreen", [&] { return !d.clientToScreen(gone, x, y); }},
            {"setGeometry", [&] { return !d.setGeometry(gone, 0, 0, 9, 9, true, true); }},
            {"setSizeLimits", [&] { return !d.setSizeLimits(gone, 1, 1, 90, 90); }},
            {"show", [&] { return !d.show(gone, true); }},
            {"isVisible", [&] { return !d.isVisible(gone); }},
            {"isPaletteDevice", [&] { return !r.isPaletteDevice(gone); }},
            {"setPalette", [&] { return !r.setPalette(gone, colors, 16); }},
            {"choosePixelFormat", [&] { return r.choosePixelFormat(gone, format) == 0; }},
            {"setPixelFormat", [&] { return !r.setPixelFormat(gone, 1); }},
            {"describePixelFormat", [&] { return r.describePixelFormat(gone, 1, format) == 0; }},
            {"createContext", [&] { return r.createContext(gone) == nullptr; }},
            {"swapBuffers", [&] { return !r.swapBuffers(gone); }},
        };
        for (const auto& each : cases) {
            EXPECT_TRUE(each.answersNothing()) << each.what;
        }
    }
    EXPECT_EQ(recorder.count(window, Recorded::Destroyed), 1);
    EXPECT_EQ(recorder.count(inner, Recorded::Destroyed), 1);
}

} // namespace
} // namespace quorin::testing
