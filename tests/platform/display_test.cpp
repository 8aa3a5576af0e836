// The window layer's own contract: handles, procedures, storage, the queue, painting and
// cross-thread calls, on a real X server.

#include "tests/platform/Recorder.h"

#include "quorin/platform/CreateInfo.h"
#include "quorin/platform/Kernel.h"

#include <thread>

namespace quorin::testing {
namespace {

namespace msg = platform::message;
using platform::display;

std::intptr_t front(platform::NativeWindow* window, std::uint32_t code, std::uintptr_t wParam,
                    std::intptr_t lParam);
// Where front() passes messages on to: the procedure that setProcedure() returned when front() was
// installed.
platform::WindowProcedure behind = nullptr;
std::atomic<int> frontCalls{0};

std::intptr_t front(platform::NativeWindow* window, std::uint32_t code, std::uintptr_t wParam,
                    std::intptr_t lParam) {
    ++frontCalls;
    // Answered here and not passed on, which is why the recorder counts none of these.
    if (code == msg::User + 1) {
        return 42;
    }
    return display().callProcedure(behind, window, code, wParam, lParam);
}

TEST_F(DisplayTest, CreationSendsCreateWithTheParameterAndAMissMeansDestroyed) {
    int parameter = 7;
    platform::NativeWindow* window = topLevel(100, 80, false, &parameter);
    ASSERT_NE(window, nullptr);
    std::vector<Recorded> created = recorder.of(window, msg::Create);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].lParam, reinterpret_cast<std::intptr_t>(&parameter));
    EXPECT_GE(recorder.count(window, msg::GetMinMaxInfo), 1);
    // A window is asked for its size limits before it gets Create, so a procedure must cope with
    // this message before it has set up any state.
    EXPECT_EQ(recorder.codes(window).front(), msg::GetMinMaxInfo) << "tracking comes first";

    platform::NativeWindow* inner = child(window, 1, 2, 30, 20);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(display().getParent(inner), window);
    EXPECT_EQ(display().getWindowThreadId(window), platform::kernel().currentThreadId());

    // Destroying the parent takes the child with it, and each of them gets exactly one Destroy.
    ASSERT_TRUE(display().destroyWindow(window));
    // The window is already gone, so TearDown has nothing left to destroy.
    made.clear();
    EXPECT_EQ(recorder.count(window, msg::Destroy), 1);
    EXPECT_EQ(recorder.count(inner, msg::Destroy), 1);
    // A destroyed window's handle must still be accepted by these calls and answered with false or
    // 0. Callers can then hold a handle that another part has destroyed.
    for (platform::NativeWindow* gone : {window, inner}) {
        EXPECT_FALSE(display().isWindow(gone));
        EXPECT_FALSE(display().destroyWindow(gone));
        EXPECT_FALSE(display().invalidateRect(gone, nullptr, true));
        EXPECT_FALSE(display().postMessage(gone, msg::User, 0, 0));
        EXPECT_EQ(display().sendMessage(gone, msg::User, 0, 0), 0);
        EXPECT_EQ(display().getUserData(gone), 0);
        EXPECT_EQ(display().getSystemId(gone), 0u);
    }
    EXPECT_EQ(display().createWindow("no such class", "", 0, 0, 0, 0, 10, 10, nullptr, nullptr),
              nullptr);
}

TEST_F(DisplayTest, ProceduresCanBePutInFrontOfOneAnother) {
    platform::NativeWindow* window = topLevel();
    ASSERT_NE(window, nullptr);
    behind = display().setProcedure(window, &front);
    EXPECT_EQ(behind, &Recorder::procedure);
    EXPECT_EQ(display().getProcedure(window), &front);
    EXPECT_EQ(display().sendMessage(window, msg::User + 1, 0, 0), 42);
    // The 5 is set in the recorder, so getting it back shows that the message went through front()
    // to the procedure behind it.
    recorder.answer(msg::User + 2, 5);
    EXPECT_EQ(display().sendMessage(window, msg::User + 2, 0, 0), 5) << "passed on behind";
    EXPECT_EQ(recorder.count(window, msg::User + 1), 0);
    // Puts the recorder back in front, so the messages of the window's destruction go straight to
    // it.
    EXPECT_EQ(display().setProcedure(window, behind), &front);

    // The setters return the value that was there before, which is 0 in a new window.
    EXPECT_EQ(display().setUserData(window, 11), 0);
    EXPECT_EQ(display().getUserData(window), 11);
    // An 8-byte value at offset 8 ends at 16, just inside the class's extra bytes; at offset 9 it
    // would end at 17 and is refused. A returned 0 can therefore mean either an old value of 0 or
    // a refusal.
    EXPECT_EQ(display().setExtra(window, 8, 99), 0);
    EXPECT_EQ(display().getExtra(window, 8), 99);
    EXPECT_EQ(display().setExtra(window, 9, 1), 0) << "past the class's 16 bytes";
    EXPECT_EQ(display().getExtra(window, -1), 0);
}

TEST_F(DisplayTest, PaintComesOnlyWhenTheQueueHoldsNothingElse) {
    platform::NativeWindow* window = topLevel(100, 80);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(shownAndActive(window));
    // Cleared only once the window is quiet, because the list of codes is compared exactly below
    // and a late message from showing it would spoil the match.
    recorder.clear();
    platform::WindowRect part{10, 10, 20, 30};
    // Invalidated before the three messages are posted, yet painted after them: the order comes
    // from paint's low priority and not from arrival.
    EXPECT_TRUE(display().invalidateRect(window, &part, false));
    for (int i = 0; i < 3; ++i) {
        display().postMessage(window, msg::User + 10 + i, 0, 0);
    }
    platform::WindowRect update;
    ASSERT_TRUE(display().getUpdateRect(window, update));
    EXPECT_EQ(update, part);
    ASSERT_TRUE(pumpUntil([&] { return recorder.count(window, msg::Paint) == 1; }));
    std::vector<std::uint32_t> codes = recorder.codes(window);
    // No EraseBackground is in the list because the area was invalidated with false as the last
    // argument.
    std::vector<std::uint32_t> expected{msg::User + 10, msg::User + 11, msg::User + 12, msg::Paint};
    EXPECT_EQ(codes, expected);
    EXPECT_FALSE(display().getUpdateRect(window, update)) << "the default paint validates";
}

// The update region is one rectangle around all that was invalidated: a part of it validated
// leaves it whole, and only a rectangle that covers it all empties it.
TEST_F(DisplayTest, TheUpdateRegionIsKeptAsItsBoundingBox) {
    platform::NativeWindow* window = topLevel(200, 150);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(shownAndActive(window));
    // Starts from an empty region, so nothing left over from showing the window can widen the box.
    ASSERT_TRUE(display().validateRect(window, nullptr));
    const platform::WindowRect first{10, 10, 20, 20};
    const platform::WindowRect second{100, 80, 120, 90};
    ASSERT_TRUE(display().invalidateRect(window, &first, false));
    ASSERT_TRUE(display().invalidateRect(window, &second, false));
    // The smallest left and top and the largest right and bottom of the two: 10, 10 from the first
    // and 120, 90 from the second.
    const platform::WindowRect box{10, 10, 120, 90};
    platform::WindowRect update;
    ASSERT_TRUE(display().getUpdateRect(window, update));
    EXPECT_EQ(update, box);
    // The box's whole top half: a region that kept what was left would shrink to the bottom.
    const platform::WindowRect top{0, 0, 200, 50};
    // Cutting everything above 50 out of the box would leave 10, 50, 120, 90; the box must stay
    // 10, 10, 120, 90 instead.
    EXPECT_TRUE(display().validateRect(window, &top));
    ASSERT_TRUE(display().getUpdateRect(window, update)) << "a part leaves the box as it is";
    EXPECT_EQ(update, box);
    const platform::WindowRect all{0, 0, 200, 150};
    EXPECT_TRUE(display().validateRect(window, &all));
    EXPECT_FALSE(display().getUpdateRect(window, update));
}

TEST_F(DisplayTest, InvalidateFromAnotherThreadWakesTheOwner) {
    platform::NativeWindow* window = topLevel(100, 80);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(shownAndActive(window));
    recorder.clear();
    // This thread joins without pumping, so invalidateRect() must not wait for the owner; it only
    // marks the area and wakes the queue.
    std::thread other([&] { display().invalidateRect(window, nullptr, true); });
    other.join();
    // The owner sleeps in get() until the wake-up; the paint then comes by itself, behind
    // whatever the window system may still have had to say.
    platform::ThreadQueue& queue = platform::ThreadQueue::current();
    platform::NativeMessage message;
    // Other messages are dispatched on the way. The check comes after the dispatch, so when the
    // loop ends the paint has been handled and message still holds it.
    do {
        ASSERT_TRUE(queue.get(message));
        queue.dispatch(message);
    } while (message.code != msg::Paint);
    EXPECT_EQ(message.window, window);
    // Invalidated with true, so the background is erased once as part of the paint.
    EXPECT_EQ(recorder.count(window, msg::EraseBackground), 1);
}

// Counts the close requests of a window in the counter its creation parameter points to.
std::intptr_t countCloses(platform::NativeWindow* window, std::uint32_t code, std::uintptr_t wParam,
                          std::intptr_t lParam) {
    // The counter's address arrives only with Create, so it is stored as user data here for the
    // later Close messages. The counter must outlive the window.
    if (code == msg::Create) {
        auto* info = reinterpret_cast<const platform::CreateInfo*>(lParam);
        display().setUserData(window, reinterpret_cast<std::intptr_t>(info->parameter));
        return 0;
    }
    // Not passed on to the default procedure, since the same window has to stay for all 1500
    // requests.
    if (code == msg::Close) {
        ++*reinterpret_cast<std::atomic<int>*>(display().getUserData(window));
        return 0;
    }
    return display().defaultProcedure(window, code, wParam, lParam);
}

// Events that come one at a time, each right after the owner has served the one before, find
// it on its way back to sleep on its connection, again and again. An event the backend has read
// from the connection but not yet turned into a message would wait there for the next one, and
// the last one for ever. Several owners at once, each sent to by a connection of its own, so
// the moment is met often.
TEST_F(DisplayTest, EveryEventReachesAnOwnerThatSleepsBetweenThem) {
    platform::WindowClass windowClass;
    windowClass.name = "quorin::test::close-counter";
    windowClass.procedure = &countCloses;
    display().registerClass(windowClass);
    constexpr int owners = 4;
    constexpr int requests = 1500;
    // Shared by three threads: the owner fills in the ids and counts, its sender reads them and
    // sets sent, and the test reads the outcome. The fields are atomic for that reason, and the
    // array must live until all of these threads are joined.
    struct Owner {
        std::atomic<int> closes{0};
        std::atomic<std::uintptr_t> xid{0};
        std::atomic<std::uint32_t> threadId{0};
        std::atomic<bool> sent{false};
        std::thread thread;
    };
    Owner all[owners];
    for (Owner& owner : all) {
        owner.thread = std::thread([&owner, &windowClass] {
            platform::NativeWindow* window =
                display().createWindow(windowClass.name, "owner", platform::style::Caption, 0, 0, 0,
                                       40, 40, nullptr, &owner.closes);
            platform::ThreadQueue& queue = platform::ThreadQueue::current();
            // Stored before xid, and after the queue has been fetched: a sender that sees a
            // non-zero xid knows the thread id is there too.
            owner.threadId = platform::kernel().currentThreadId();
            owner.xid = display().getSystemId(window);
            platform::NativeMessage message;
            // Ends when get() returns false, which the Quit posted at the end of the test brings
            // about. The window is then destroyed on the thread that made it.
            while (queue.get(message)) {
                queue.dispatch(message);
            }
            display().destroyWindow(window);
        });
    }
    std::vector<std::thread> senders;
    for (Owner& owner : all) {
        senders.emplace_back([&owner] {
            TestConnection server;
            if (!server.isOpen() || !eventually([&] { return owner.xid.load() != 0; })) {
                return;
            }
            for (int request = 0; request < requests; ++request) {
                // Only one request is under way at a time: request 0 waits for closes to become 1
                // before request 1 is sent, so no later event can push a stuck one through.
                server.requestClose(owner.xid.load());
                // Watched closely, so the next one comes while the owner is on its way back.
                auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (owner.closes.load() == request && std::chrono::steady_clock::now() < until) {
                    std::this_thread::yield();
                }
                // The 20 seconds ran out. Returning with sent still false lets the test report how
                // many requests arrived instead of hanging.
                if (owner.closes.load() == request) {
                    return;
                }
            }
            owner.sent = true;
        });
    }
    for (std::thread& sender : senders) {
        sender.join();
    }
    for (Owner& owner : all) {
        EXPECT_TRUE(owner.sent.load()) << owner.closes.load() << " of " << requests << " arrived";
        EXPECT_EQ(owner.closes.load(), requests);
        // Posted only after all senders are joined, because the owner destroys its window on Quit
        // and a request still under way would be lost.
        platform::ThreadQueue::postThread(owner.threadId.load(), msg::Quit, 0, 0);
        owner.thread.join();
    }
}

TEST_F(DisplayTest, TextAndPositionFromAnotherThreadAreServedByTheOwner) {
    platform::NativeWindow* window = topLevel(100, 80);
    ASSERT_NE(window, nullptr);
    std::atomic<bool> done{false};
    // The outer size of a 150 x 90 client area.
    platform::WindowRect outer{0, 0, 150, 90};
    // The styles must be those topLevel() uses: the frame is added according to them, and with
    // others the client area would not come out at 150 x 90.
    ASSERT_TRUE(display().adjustWindowRect(
        outer,
        platform::style::Caption | platform::style::SystemMenu | platform::style::SizingBorder, 0));
    std::thread other([&] {
        display().setWindowText(window, "from afar");
        display().setWindowPosition(window, 0, 0, outer.width(), outer.height(),
                                    platform::style::NoMove);
        done = true;
    });
    // The other thread's calls are served by this one, which owns the window, so it pumps until
    // done is set. Joining first could leave each waiting for the other.
    ASSERT_TRUE(pumpUntil([&] { return done.load(); }));
    other.join();
    char text[32];
    EXPECT_EQ(display().getWindowText(window, text, sizeof text), 9);
    EXPECT_STREQ(text, "from afar");
    std::vector<Recorded> sizes = recorder.of(window, msg::Size);
    // Creation may have recorded sizes of its own, so the last one is checked: width in the low
    // word, height in the high word.
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(msg::lowWord(sizes.back().lParam), 150);
    EXPECT_EQ(msg::highWord(sizes.back().lParam), 90);
    platform::WindowRect client;
    ASSERT_TRUE(display().getClientRect(window, client));
    EXPECT_EQ(client, (platform::WindowRect{0, 0, 150, 90}));
}

TEST_F(DisplayTest, TrackingSizesHoldTopLevelWindows) {
    // Set before the window is made, because creation already asks for the limits. Answering keeps
    // the default procedure from handling the message.
    recorder.answer(msg::GetMinMaxInfo, 0);
    platform::NativeWindow* window = topLevel(100, 80);
    ASSERT_NE(window, nullptr);
    // The recorder leaves the defaults: 1 to 32767.
    ASSERT_TRUE(display().setWindowPosition(window, 0, 0, 40000, 0, platform::style::NoMove));
    platform::WindowRect rect;
    ASSERT_TRUE(display().getWindowRect(window, rect));
    // Sizes out of range are moved to the nearest limit and not refused: 40000 becomes 32767 and 0
    // becomes 1.
    EXPECT_EQ(rect.width(), 32767);
    EXPECT_EQ(rect.height(), 1);
}

TEST_F(DisplayTest, TrueColourHasNoPalette) {
    platform::NativeWindow* window = topLevel();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(display().isPaletteDevice(display().getDrawable(window)));
    platform::PaletteEntry entries[256];
    // The entries are filled in even without a palette, with red running from 0 in the first to
    // 255 in the last. createPalette() still returns null for them, so callers must expect null on
    // such a display.
    EXPECT_EQ(display().getSystemPaletteEntries(0, 256, entries), 256);
    EXPECT_EQ(display().createPalette(entries, 256), nullptr);
    EXPECT_EQ(entries[255].red, 255);
    EXPECT_EQ(entries[0].red, 0);
}

} // namespace
} // namespace quorin::testing
