// What the Win32 window layer does of its own, with real window messages: the system's queue
// is drained into the thread's queue ahead of the procedures, so what the system would only
// tell at the moment a message is taken travels with the message; a window of another thread
// is answered by the system itself; and a handle of a destroyed window answers nothing.

#include "tests/platform/Recorder.h"

#include "quorin/platform/Kernel.h"
#include "quorin/platform/Rendering.h"
#include "quorin/platform/ThreadQueue.h"

#include <atomic>
#include <functional>
#include <thread>

namespace quorin::testing {
namespace {

namespace msg = platform::message;
using platform::display;

using Win32DisplayTest = DisplayTest;

INPUT keyInput(WORD virtualKey, bool press) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(virtualKey, 0));
    input.ki.dwFlags = press ? 0 : KEYEVENTF_KEYUP;
    return input;
}

// A whole typing burst reaches the system's queue before the owner looks: by the time the
// procedures run, the thread's key state shows the end of the burst. Each key message still
// carries the modifiers held when it happened, and each character follows its own key.
TEST_F(Win32DisplayTest, KeysDrainedTogetherKeepTheirModifiersAndCharactersBehindThem) {
    platform::NativeWindow* window = topLevel(120, 90);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(shownAndActive(window));
    HWND native = reinterpret_cast<HWND>(display().getSystemId(window));
    SetForegroundWindow(native);
    ASSERT_TRUE(pumpUntil([&] { return GetForegroundWindow() == native; }));
    recorder.clear();

    INPUT burst[] = {keyInput(VK_LSHIFT, true),  keyInput('A', true), keyInput('A', false),
                     keyInput(VK_LSHIFT, false), keyInput('B', true), keyInput('B', false)};
    ASSERT_EQ(SendInput(6, burst, sizeof(INPUT)), 6u);
    // Nothing is taken until all of it waits in the system's queue.
    ASSERT_TRUE(eventually([] { return (GetQueueStatus(QS_KEY) & (QS_KEY << 16)) != 0; }));
    Sleep(200);
    ASSERT_TRUE(pumpUntil([&] {
        for (const Recorded& each : recorder.of(window, msg::KeyUp)) {
            if (each.wParam == 'B') {
                return true;
            }
        }
        return false;
    }));

    std::vector<Recorded> keys;
    for (std::uint32_t code : {msg::KeyDown, msg::KeyUp, msg::Char}) {
        for (const Recorded& each : recorder.of(window, code)) {
            keys.push_back(each);
        }
    }
    std::vector<std::uint32_t> order;
    for (std::uint32_t code : recorder.codes(window)) {
        if (code == msg::KeyDown || code == msg::KeyUp || code == msg::Char) {
            order.push_back(code);
        }
    }
    const std::vector<std::uint32_t> expected{msg::KeyDown, msg::KeyDown, msg::Char, msg::KeyUp,
                                              msg::KeyUp,   msg::KeyDown, msg::Char, msg::KeyUp};
    EXPECT_EQ(order, expected) << "each character right behind its key";

    auto modifiersOf = [](const Recorded& each) -> std::uint32_t {
        if ((each.lParam & msg::KeyModifiersCarried) == 0) {
            return 0x100;
        }
        return static_cast<std::uint32_t>((each.lParam >> msg::KeyModifierShift) & 0xFF);
    };
    auto find = [&](std::uint32_t code, std::uintptr_t key) -> const Recorded* {
        for (const Recorded& each : keys) {
            if (each.code == code && each.wParam == key) {
                return &each;
            }
        }
        return nullptr;
    };
    const Recorded* downA = find(msg::KeyDown, 'A');
    const Recorded* charA = find(msg::Char, 'A');
    const Recorded* downB = find(msg::KeyDown, 'B');
    const Recorded* charB = find(msg::Char, 'b');
    ASSERT_NE(downA, nullptr);
    ASSERT_NE(charA, nullptr) << "shift was held: a capital";
    ASSERT_NE(downB, nullptr);
    ASSERT_NE(charB, nullptr) << "shift was up again: a small letter";
    EXPECT_EQ(modifiersOf(*downA), msg::ModLeftShift);
    EXPECT_EQ(modifiersOf(*charA), msg::ModLeftShift);
    EXPECT_EQ(modifiersOf(*downB), 0u);
    EXPECT_EQ(modifiersOf(*charB), 0u);
    EXPECT_EQ(downA->lParam & 0xFFFF, 1) << "the system's own bits stay";
    EXPECT_EQ(display().keyState(VK_LSHIFT) & 0x8000, 0) << "the thread's state is at the end";
}

// The owner of a window sleeps in its queue; a send from another thread wakes it, is answered
// by its procedure there, and the answer comes back.
TEST_F(Win32DisplayTest, ASendFromAnotherThreadReachesAnOwnerAsleepInItsQueue) {
    std::atomic<platform::NativeWindow*> window{nullptr};
    std::atomic<std::uint32_t> ownerId{0};
    std::thread owner([&] {
        platform::NativeWindow* made =
            display().createWindow(Recorder::className, "owner", platform::style::Caption, 0, 0, 0,
                                   80, 60, nullptr, nullptr);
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
    recorder.answer(msg::User + 3, 9);
    for (int round = 0; round < 20; ++round) {
        Sleep(5); // the owner is asleep again
        std::atomic<std::intptr_t> answer{0};
        std::thread sender(
            [&] { answer = display().sendMessage(window.load(), msg::User + 3, round, 0); });
        const bool answered = eventually([&] { return answer.load() == 9; }, 10.0);
        EXPECT_TRUE(answered) << "round " << round;
        if (!answered) {
            // The owner never woke: end it through its own queue, or the suite hangs.
            platform::ThreadQueue::postThread(ownerId.load(), msg::Quit, 0, 0);
            sender.join();
            owner.join();
            return;
        }
        sender.join();
    }
    EXPECT_EQ(recorder.count(window.load(), msg::User + 3), 20);
    platform::ThreadQueue::postThread(ownerId.load(), msg::Quit, 0, 0);
    owner.join();
}

// Another thread cannot destroy a window (the system refuses, and the window stays); once its
// owner has, every operation given its handle answers false, null or 0 and does nothing.
TEST_F(Win32DisplayTest, AHandleOfADestroyedWindowAnswersNothing) {
    platform::NativeWindow* window = topLevel(100, 80);
    ASSERT_NE(window, nullptr);
    platform::NativeWindow* inner = child(window, 5, 5, 40, 30);
    ASSERT_NE(inner, nullptr);
    bool refused = false;
    std::thread([&] { refused = !display().destroyWindow(window); }).join();
    EXPECT_TRUE(refused) << "only the owner destroys";
    EXPECT_TRUE(display().isWindow(window));

    ASSERT_TRUE(display().destroyWindow(window));
    made.clear();
    platform::Display& d = display();
    platform::Rendering& r = platform::rendering();
    for (platform::NativeWindow* gone : {window, inner}) {
        platform::WindowRect rect{1, 2, 3, 4};
        platform::PaintInfo paint;
        platform::PixelFormat format;
        int x = 0;
        int y = 0;
        char text[8] = "left";
        const struct {
            const char* what;
            std::function<bool()> answersNothing;
        } cases[] = {
            {"isWindow", [&] { return !d.isWindow(gone); }},
            {"destroyWindow", [&] { return !d.destroyWindow(gone); }},
            {"getParent", [&] { return d.getParent(gone) == nullptr; }},
            {"getWindowThreadId", [&] { return d.getWindowThreadId(gone) == 0; }},
            {"getSystemId", [&] { return d.getSystemId(gone) == 0; }},
            {"getProcedure", [&] { return d.getProcedure(gone) == nullptr; }},
            {"setProcedure", [&] { return d.setProcedure(gone, &Recorder::procedure) == nullptr; }},
            {"getUserData", [&] { return d.getUserData(gone) == 0; }},
            {"setUserData", [&] { return d.setUserData(gone, 5) == 0; }},
            {"getExtra", [&] { return d.getExtra(gone, 0) == 0; }},
            {"setExtra", [&] { return d.setExtra(gone, 0, 5) == 0; }},
            {"sendMessage", [&] { return d.sendMessage(gone, msg::User, 0, 0) == 0; }},
            {"postMessage", [&] { return !d.postMessage(gone, msg::User, 0, 0); }},
            {"invalidateRect", [&] { return !d.invalidateRect(gone, nullptr, true); }},
            {"validateRect", [&] { return !d.validateRect(gone, nullptr); }},
            {"getUpdateRect", [&] { return !d.getUpdateRect(gone, rect); }},
            {"beginPaint", [&] { return d.beginPaint(gone, paint) == nullptr; }},
            {"endPaint", [&] { return !d.endPaint(gone, paint); }},
            {"updateWindow", [&] { return !d.updateWindow(gone); }},
            {"getDrawable", [&] { return d.getDrawable(gone) == nullptr; }},
            {"setWindowText", [&] { return !d.setWindowText(gone, "x"); }},
            {"getWindowText",
             [&] { return d.getWindowText(gone, text, sizeof text) == 0 && text[0] == '\0'; }},
            {"getClientRect", [&] { return !d.getClientRect(gone, rect); }},
            {"getWindowRect", [&] { return !d.getWindowRect(gone, rect); }},
            {"clientToScreen", [&] { return !d.clientToScreen(gone, x, y); }},
            {"setWindowPosition", [&] { return !d.setWindowPosition(gone, 0, 0, 9, 9, 0); }},
            {"showWindow", [&] { return !d.showWindow(gone, platform::style::Show); }},
            {"isWindowVisible", [&] { return !d.isWindowVisible(gone); }},
            {"trackMouseLeave", [&] { return !d.trackMouseLeave(gone); }},
            {"isPaletteDevice", [&] { return !d.isPaletteDevice(gone); }},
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
}

} // namespace
} // namespace quorin::testing
