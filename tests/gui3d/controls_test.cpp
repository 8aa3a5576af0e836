// A check box and a slider of an interface root over a real OpenGL view of a real window:
// clicked, dragged and typed at through the X server with XTest (or on Windows, under Wine,
// through the system's input queue), drawn by Mesa and read back on the window's thread.

#include "tests/gui3d/Gui3dSupport.h"
#include "tests/support/DisplaySupport.h"

#include "quorin/application/Message.h"
#include "quorin/application/Messenger.h"
#include "quorin/gui/OpenGL.h"
#include "quorin/gui/Window.h"
#include "quorin/gui3d/CheckBox.h"
#include "quorin/gui3d/Root.h"
#include "quorin/gui3d/Slider.h"
#include "quorin/platform/Platform.h"
#include "quorin/platform/VirtualKey.h"

#include <GL/gl.h>
#if !defined(_WIN32)
#include <X11/keysym.h>
#endif

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

namespace quorin::gui3d::testing {
namespace {

using application::Message;
using graphics::Point;
using graphics::Rect;
using quorin::testing::eventually;
using quorin::testing::TestConnection;
#if defined(_WIN32)
using quorin::testing::Button1;
#endif

constexpr int Width = 240;
constexpr int Height = 160;
// The check box: its box is 16 pixels square, 3 right of the frame's left edge and centred in
// its height; the label follows.
constexpr Rect BoxFrame{12, 30, 150, 24};
constexpr int BoxLeft = 15;
constexpr int BoxTop = 34;
constexpr int BoxSide = 16;
// The slider: 0 to 100 in steps of 5. Its track runs from 8 to 208 in its own coordinates, two
// pixels a unit; the thumb is 10 pixels wide and stands 3 pixels in from the top and bottom.
constexpr Rect SliderFrame{12, 90, 216, 24};
constexpr int SliderY = 102;
constexpr int ThumbRow = 95; // above the track: only the thumb is drawn there

// Root x of the thumb's centre at `value`.
constexpr int thumbX(double value) {
    return static_cast<int>(SliderFrame.x) + 8 + static_cast<int>(value * 2.0);
}

// Messages the controls post, and those the test sends the window's thread.
constexpr std::int32_t BoxChanged = 1;
constexpr std::int32_t SliderChanged = 2;
constexpr std::int32_t Disable = 3;
constexpr std::int32_t Query = 4;
constexpr std::int32_t SetState = 5;
constexpr std::int32_t Marker = 6;

// What a control posted.
struct Record {
    std::int32_t what;
    void* source;
    std::int32_t kind;
    double value;
};

// The root's focus as Query reads it.
enum FocusSeen : int { NoFocus = 0, BoxFocus = 1, SliderFocus = 2, OtherFocus = 3 };

// A root that notes where it last saw the pointer, so a test can wait for a move to arrive
// before it presses a button there (under Wine a press can otherwise overtake the move).
class TrackingRoot : public Root {
public:
    using Root::Root;
    bool mouseMoved(Point point, std::uint32_t buttons) override {
        seenX = static_cast<int>(point.x);
        seenY = static_cast<int>(point.y);
        return Root::mouseMoved(point, buttons);
    }
    std::atomic<int> seenX{-1};
    std::atomic<int> seenY{-1};
};

class ControlsView : public gui::OpenGL {
public:
    explicit ControlsView(const freetype::Font* font) : OpenGL({0, 0, Width, Height}), font(font) {
        colorBits = 24;
        depthBits = 24;
    }

    bool attach() override {
        if (!OpenGL::attach()) {
            return false;
        }
        root = new TrackingRoot(getContext3d());
        root->enable();
        box = new CheckBox(BoxFrame, Message(BoxChanged, this), "Wire");
        box->setFont(font);
        root->addView(box);
        box->release();
        slider = new Slider(SliderFrame, Message(SliderChanged, this), 0.0, 100.0);
        slider->setStep(5.0);
        root->addView(slider);
        slider->release();
        attached.store(true, std::memory_order_release);
        return true;
    }
    bool detach() override {
        if (root != nullptr) {
            root->release();
            root = nullptr;
        }
        return OpenGL::detach();
    }
    void render() override {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        root->processMessages();
        root->draw();
        glFinish();
        std::lock_guard<std::mutex> held(lock);
        glReadBuffer(GL_BACK);
        picture.read(Width, Height);
        ++frames;
    }
    bool handleMessage(Message* message) override {
        switch (message->getWhat()) {
        case BoxChanged:
        case SliderChanged: {
            const Message::Parameter* source = message->findParameter("source");
            const Message::Parameter* value = message->findParameter("value");
            Record record{message->getWhat(), source != nullptr ? source->getPointer() : nullptr,
                          value != nullptr ? value->getKind() : 0,
                          std::numeric_limits<double>::quiet_NaN()};
            if (value != nullptr) {
                record.value = value->getKind() == Message::IntegerKind ? value->getInteger()
                                                                        : value->getDouble();
            }
            std::lock_guard<std::mutex> held(lock);
            records.push_back(record);
            break;
        }
        case Disable:
            box->setEnabled(false);
            slider->setEnabled(false);
            break;
        case Query: {
            gui3d::View* focus = root->getFocusView();
            focusSeen = focus == nullptr  ? NoFocus
                        : focus == box    ? BoxFocus
                        : focus == slider ? SliderFocus
                                          : OtherFocus;
            checkedSeen = box->isChecked();
            valueSeen = slider->getValue();
            ++queries;
            break;
        }
        case SetState: {
            std::lock_guard<std::mutex> held(lock);
            box->setChecked(nextChecked);
            slider->setValue(nextValue);
            break;
        }
        case Marker:
            ++markers;
            break;
        default:
            break;
        }
        return true;
    }
    // What the interface leaves of a key.
    bool keyDown(int key) override {
        ++ownKeys;
        return OpenGL::keyDown(key);
    }

    Pixels frame() {
        std::lock_guard<std::mutex> held(lock);
        return picture;
    }
    std::vector<Record> posted() {
        std::lock_guard<std::mutex> held(lock);
        return records;
    }
    void setState(bool checked, double value) {
        {
            std::lock_guard<std::mutex> held(lock);
            nextChecked = checked;
            nextValue = value;
        }
        application::Messenger::post(this, SetState);
    }

    const freetype::Font* font;
    TrackingRoot* root = nullptr;
    CheckBox* box = nullptr;
    Slider* slider = nullptr;
    std::atomic<bool> attached{false};
    std::atomic<int> frames{0};
    std::atomic<int> markers{0};
    std::atomic<int> queries{0};
    std::atomic<int> ownKeys{0};
    std::atomic<int> focusSeen{NoFocus};
    std::atomic<bool> checkedSeen{false};
    std::atomic<double> valueSeen{0.0};

private:
    std::mutex lock;
    Pixels picture;
    std::vector<Record> records;
    bool nextChecked = false;
    double nextValue = 0.0;
};

class ControlsWindow : public gui::Window {
public:
    ControlsWindow() { setSize({Width, Height}); }
    ~ControlsWindow() override { hide(); }
};

bool closeTo(long rgb, long expected) {
    for (int shift : {16, 8, 0}) {
        const long a = rgb >> shift & 0xFF;
        const long b = expected >> shift & 0xFF;
        if (a - b > 2 || b - a > 2) {
            return false;
        }
    }
    return true;
}

// The default looks, as the frame buffer holds them.
constexpr long MarkColor = 0xFFCC33;
constexpr long FocusColor = 0x4C99FF;
constexpr long BoxFill = 0x333333;
constexpr long HoverBoxFill = 0x4C4C4C;
constexpr long DisabledBoxFill = 0x262626;
constexpr long DisabledThumbFill = 0x595959;

int countIn(const Pixels& p, long color, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            count += closeTo(p.at(x, y), color) ? 1 : 0;
        }
    }
    return count;
}
int markPixels(const Pixels& p) {
    return countIn(p, MarkColor, BoxLeft, BoxTop, BoxLeft + BoxSide, BoxTop + BoxSide);
}
int boxRingPixels(const Pixels& p) {
    return countIn(p, FocusColor, BoxLeft - 4, BoxTop - 4, BoxLeft + BoxSide + 4,
                   BoxTop + BoxSide + 4);
}
int sliderRingPixels(const Pixels& p) {
    return countIn(p, FocusColor, static_cast<int>(SliderFrame.x), static_cast<int>(SliderFrame.y),
                   static_cast<int>(SliderFrame.x + SliderFrame.width),
                   static_cast<int>(SliderFrame.y + SliderFrame.height));
}
// The middle of the thumb's lit columns in a row above the track; -1 when there are none.
double thumbCentre(const Pixels& p) {
    int first = -1;
    int last = -1;
    for (int x = static_cast<int>(SliderFrame.x) + 2;
         x < static_cast<int>(SliderFrame.x + SliderFrame.width) - 2; ++x) {
        if (p.lit(x, ThumbRow)) {
            if (first < 0) {
                first = x;
            }
            last = x;
        }
    }
    return first < 0 ? -1.0 : (first + last) * 0.5;
}
bool thumbAt(const Pixels& p, double value) {
    return std::fabs(thumbCentre(p) - thumbX(value)) <= 1.5;
}

// The keys, as the test's connection sends them.
#if defined(_WIN32)
using KeyCode = int;
constexpr KeyCode SpaceKey = platform::key::Space;
constexpr KeyCode LeftKey = platform::key::Left;
constexpr KeyCode RightKey = platform::key::Right;
constexpr KeyCode UpKey = platform::key::Up;
constexpr KeyCode DownKey = platform::key::Down;
constexpr KeyCode PageUpKey = platform::key::PageUp;
constexpr KeyCode PageDownKey = platform::key::PageDown;
constexpr KeyCode HomeKey = platform::key::Home;
constexpr KeyCode EndKey = platform::key::End;
constexpr KeyCode TabKey = platform::key::Tab;
#else
using KeyCode = KeySym;
constexpr KeyCode SpaceKey = XK_space;
constexpr KeyCode LeftKey = XK_Left;
constexpr KeyCode RightKey = XK_Right;
constexpr KeyCode UpKey = XK_Up;
constexpr KeyCode DownKey = XK_Down;
constexpr KeyCode PageUpKey = XK_Prior;
constexpr KeyCode PageDownKey = XK_Next;
constexpr KeyCode HomeKey = XK_Home;
constexpr KeyCode EndKey = XK_End;
constexpr KeyCode TabKey = XK_Tab;
#endif

class ControlsTest : public ::testing::Test {
protected:
    // Clicks and keys go through the window system; the display-less egl backend only draws.
    static bool hasServer() { return std::strcmp(platform::backendName(), "egl") != 0; }

    void SetUp() override {
        if (!platform::display().isAvailable()) {
            GTEST_SKIP() << "no display";
        }
        if (hasServer()) {
            ASSERT_TRUE(server.isOpen());
        }
        font = dejaVu(14.0f);
        if (font == nullptr) {
            GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
        }
        window = std::make_unique<ControlsWindow>();
        view = new ControlsView(font.get());
        window->addView(view);
        ASSERT_TRUE(window->show());
        ASSERT_TRUE(eventually([&] { return view->attached.load(std::memory_order_acquire); }));
        if (hasServer()) {
            ASSERT_TRUE(eventually([&] { return server.isViewable(xid()); }));
        }
        ASSERT_TRUE(shows([](const Pixels& p) {
            return closeTo(p.at(BoxLeft + 2, BoxTop + 2), BoxFill) && thumbAt(p, 0.0);
        })) << "the box unchecked and the thumb at the minimum";
    }
    void TearDown() override {
        if (window != nullptr) {
            window->hide();
            window.reset();
        }
        if (view != nullptr) {
            view->release();
        }
    }

    std::uintptr_t xid() { return platform::display().getSystemId(view->getHandle()); }

    // Repaints until a frame rendered from now on passes `check`.
    template <typename Check>
    bool shows(Check check) {
        return eventually([&] {
            const int seen = view->frames.load();
            view->invalidate();
            if (!eventually([&] { return view->frames.load() > seen; }, 5.0)) {
                return false;
            }
            return check(view->frame());
        });
    }
    // Moves the pointer to a point of the view and waits until the root has seen it there.
    // Under Wine the first moves into a window just made are at times not reported at all: a
    // move not seen after a while is sent again, from a pixel away.
    void pointAt(int x, int y) {
        int left = 0;
        int top = 0;
        ASSERT_TRUE(server.origin(xid(), left, top));
        auto seen = [&] { return view->root->seenX.load() == x && view->root->seenY.load() == y; };
        const bool there = seen();
        server.movePointer(left + x, top + y);
        if (there) {
            return;
        }
        for (int attempt = 0; attempt < 40 && !eventually(seen, 0.5); ++attempt) {
            server.movePointer(left + x + 1, top + y);
            server.movePointer(left + x, top + y);
        }
        ASSERT_TRUE(seen()) << "the move to " << x << ", " << y;
    }
    void click() {
        server.button(Button1, true);
        server.button(Button1, false);
    }
    void clickAt(int x, int y) {
        pointAt(x, y);
        click();
    }
    void type(KeyCode key) {
        server.key(key, true);
        server.key(key, false);
    }
    // Makes the OpenGL view the window's focus view, clicks a point of it and waits until the
    // window has the keyboard.
    bool focusWindowAt(int x, int y) {
        if (!window->setFocusView(view)) {
            return false;
        }
        clickAt(x, y);
#if defined(_WIN32)
        const auto main =
            reinterpret_cast<HWND>(platform::display().getSystemId(window->getHandle()));
        return eventually([&] { return GetForegroundWindow() == main; });
#else
        const auto top =
            static_cast<::Window>(platform::display().getSystemId(window->getHandle()));
        return eventually([&] {
            ::Window focus = 0;
            int revert = 0;
            XGetInputFocus(server.get(), &focus, &revert);
            return focus == top;
        });
#endif
    }
    // Waits until the window's thread has handled everything that reached it before now, the
    // controls' messages posted meanwhile included.
    void settle() {
        for (int round = 0; round < 2; ++round) {
            const int before = view->markers.load();
            ASSERT_TRUE(application::Messenger::post(view, Marker));
            ASSERT_TRUE(eventually([&] { return view->markers.load() > before; }));
            // The root delivers at the next frame what its controls posted.
            const int frames = view->frames.load();
            view->invalidate();
            ASSERT_TRUE(eventually([&] { return view->frames.load() > frames; }));
        }
    }
    // The state of the controls and the root's focus, read on the window's thread.
    bool query() {
        const int before = view->queries.load();
        return application::Messenger::post(view, Query) &&
               eventually([&] { return view->queries.load() > before; });
    }
    // Whether the root's focus comes to be `expected` (a press reaches the root on its own
    // path, not behind the test's messages).
    bool focusBecomes(FocusSeen expected) {
        return eventually([&] { return query() && view->focusSeen.load() == expected; });
    }
    bool postedCount(std::size_t count) {
        return eventually([&] { return view->posted().size() >= count; });
    }
    // The values the control posted, checking that each message names it and carries a value
    // of its kind.
    std::vector<double> valuesOf(std::int32_t what, const void* control, std::int32_t kind) {
        std::vector<double> values;
        for (const Record& record : view->posted()) {
            if (record.what != what) {
                continue;
            }
            EXPECT_EQ(record.source, control);
            EXPECT_EQ(record.kind, kind);
            values.push_back(record.value);
        }
        return values;
    }
    std::vector<double> boxValues() {
        return valuesOf(BoxChanged, view->box, Message::IntegerKind);
    }
    std::vector<double> sliderValues() {
        return valuesOf(SliderChanged, view->slider, Message::DoubleKind);
    }

    TestConnection server;
    FontPointer font;
    std::unique_ptr<ControlsWindow> window;
    ControlsView* view = nullptr;
};

using Values = std::vector<double>;

TEST_F(ControlsTest, ACheckBoxTogglesByClickAndBySpace) {
    if (!hasServer()) {
        GTEST_SKIP() << "input needs a window system";
    }
    EXPECT_EQ(boxRingPixels(view->frame()), 0) << "no focus yet";
    // The press gives the box the root's focus; the release over it checks it.
    ASSERT_TRUE(focusWindowAt(BoxLeft + 8, BoxTop + 8));
    ASSERT_TRUE(postedCount(1));
    EXPECT_TRUE(shows([](const Pixels& p) { return markPixels(p) > 12 && boxRingPixels(p) > 12; }))
        << "the check mark and the focus ring";
    type(SpaceKey);
    ASSERT_TRUE(postedCount(2));
    EXPECT_TRUE(shows([](const Pixels& p) { return markPixels(p) == 0; })) << "unchecked by Space";
    type(SpaceKey);
    ASSERT_TRUE(postedCount(3));
    // The label is part of the box.
    clickAt(100, static_cast<int>(BoxFrame.y) + 12);
    ASSERT_TRUE(postedCount(4));
    // A press moved off the box before its release does nothing.
    // (Each move is seen before the next step: under Wine a release may otherwise overtake
    // the move before it.)
    pointAt(BoxLeft + 8, BoxTop + 8);
    ASSERT_TRUE(shows(
        [](const Pixels& p) { return closeTo(p.at(BoxLeft + 2, BoxTop + 2), HoverBoxFill); }));
    server.button(Button1, true);
    pointAt(200, static_cast<int>(BoxFrame.y) + 12);
    ASSERT_TRUE(
        shows([](const Pixels& p) { return closeTo(p.at(BoxLeft + 2, BoxTop + 2), BoxFill); }));
    server.button(Button1, false);
    settle();
    EXPECT_EQ(boxValues(), (Values{1, 0, 1, 0}));
    EXPECT_EQ(view->ownKeys.load(), 0) << "the box took both Spaces";
    ASSERT_TRUE(query());
    EXPECT_FALSE(view->checkedSeen.load());
    EXPECT_TRUE(sliderValues().empty());
}

TEST_F(ControlsTest, ASliderFollowsClicksOnItsTrackKeptToItsStepAndEnds) {
    if (!hasServer()) {
        GTEST_SKIP() << "input needs a window system";
    }
    // 37 units along the track: kept to 35, the nearest step.
    clickAt(thumbX(37), SliderY);
    ASSERT_TRUE(postedCount(1));
    EXPECT_TRUE(shows([](const Pixels& p) { return thumbAt(p, 35); }));
    // Past the track's end, still on the slider: the maximum.
    clickAt(static_cast<int>(SliderFrame.x + SliderFrame.width) - 4, SliderY);
    ASSERT_TRUE(postedCount(2));
    EXPECT_TRUE(shows([](const Pixels& p) { return thumbAt(p, 100); }));
    clickAt(static_cast<int>(SliderFrame.x) + 1, SliderY);
    ASSERT_TRUE(postedCount(3));
    // The same place again changes nothing and posts nothing.
    clickAt(static_cast<int>(SliderFrame.x) + 1, SliderY);
    settle();
    EXPECT_EQ(sliderValues(), (Values{35, 100, 0}));
    EXPECT_TRUE(shows([](const Pixels& p) { return thumbAt(p, 0); }));
    ASSERT_TRUE(query());
    EXPECT_EQ(view->valueSeen.load(), 0.0);
    EXPECT_EQ(view->focusSeen.load(), SliderFocus) << "a press gives the slider the focus";
}

TEST_F(ControlsTest, ADraggedThumbFollowsThePointerByWholeStepsUpToTheEnd) {
    if (!hasServer()) {
        GTEST_SKIP() << "input needs a window system";
    }
    // Taken 2 pixels right of its centre: the thumb does not jump by that.
    pointAt(thumbX(0) + 2, SliderY);
    server.button(Button1, true);
    pointAt(thumbX(15) + 2, SliderY);
    ASSERT_TRUE(postedCount(1));
    EXPECT_TRUE(shows([](const Pixels& p) { return thumbAt(p, 15); }));
    pointAt(thumbX(15) + 3, SliderY); // half a unit: the same step, nothing posted
    pointAt(thumbX(20) + 2, SliderY);
    ASSERT_TRUE(postedCount(2));
    // To the slider's right edge, past the track: clamped at the maximum.
    pointAt(static_cast<int>(SliderFrame.x + SliderFrame.width) - 1, SliderY);
    ASSERT_TRUE(postedCount(3));
    server.button(Button1, false);
    // Without the button the thumb stays.
    pointAt(thumbX(50), SliderY);
    settle();
    EXPECT_EQ(sliderValues(), (Values{15, 20, 100}));
    EXPECT_TRUE(shows([](const Pixels& p) { return thumbAt(p, 100); }));
}

TEST_F(ControlsTest, ASliderMovesByStepsPagesAndToItsEndsByKeys) {
    if (!hasServer()) {
        GTEST_SKIP() << "input needs a window system";
    }
    // A press on the thumb gives the slider the focus and moves nothing.
    ASSERT_TRUE(focusWindowAt(thumbX(0), SliderY));
    EXPECT_TRUE(shows([](const Pixels& p) { return sliderRingPixels(p) > 40; })) << "focus ring";
    // One step each, a page (a tenth of the range) each, then the ends, where moving further
    // posts nothing.
    for (KeyCode key : {RightKey, RightKey, LeftKey, PageUpKey, PageDownKey, EndKey, RightKey,
                        PageUpKey, UpKey, HomeKey, LeftKey, DownKey, PageDownKey, UpKey}) {
        type(key);
    }
    ASSERT_TRUE(postedCount(8));
    settle();
    EXPECT_EQ(sliderValues(), (Values{5, 10, 5, 15, 5, 100, 0, 5}));
    EXPECT_EQ(view->ownKeys.load(), 0) << "the slider took every key, moving or not";
    EXPECT_TRUE(shows([](const Pixels& p) { return thumbAt(p, 5); }));
}

TEST_F(ControlsTest, DisabledControlsAreDimmedAndTakeNoInputAndNoFocus) {
    if (!hasServer()) {
        GTEST_SKIP() << "input needs a window system";
    }
    ASSERT_TRUE(focusWindowAt(thumbX(0), SliderY));
    ASSERT_TRUE(focusBecomes(SliderFocus));
    // Disabling the focused slider takes the focus from it.
    ASSERT_TRUE(application::Messenger::post(view, Disable));
    EXPECT_TRUE(shows([](const Pixels& p) {
        return closeTo(p.at(BoxLeft + 2, BoxTop + 2), DisabledBoxFill) &&
               closeTo(p.at(thumbX(0), ThumbRow + 2), DisabledThumbFill) &&
               sliderRingPixels(p) == 0;
    })) << "dimmed, no focus ring";
    EXPECT_TRUE(focusBecomes(NoFocus));

    clickAt(BoxLeft + 8, BoxTop + 8);
    clickAt(thumbX(60), SliderY);
    pointAt(thumbX(0) + 1, SliderY);
    server.button(Button1, true);
    pointAt(thumbX(40), SliderY);
    server.button(Button1, false);
    for (KeyCode key : {SpaceKey, RightKey, EndKey, TabKey, RightKey}) {
        type(key);
    }
    // Waited for, so no key is still on its way when the posts are counted.
    EXPECT_TRUE(eventually([&] { return view->ownKeys.load() >= 4; }))
        << "the keys went on to the OpenGL view";
    settle();
    EXPECT_TRUE(view->posted().empty());
    ASSERT_TRUE(query());
    EXPECT_EQ(view->focusSeen.load(), NoFocus) << "neither a press nor Tab gives them the focus";
    EXPECT_FALSE(view->checkedSeen.load());
    EXPECT_EQ(view->valueSeen.load(), 0.0);
    EXPECT_TRUE(shows([](const Pixels& p) { return markPixels(p) == 0 && thumbAt(p, 0); }));
}

// The setters move what the next frame shows, kept to the range and the step, and post
// nothing.
TEST_F(ControlsTest, TheMarkAndTheThumbShowTheStateTheSettersGive) {
    settle(); // whatever the open asked for is painted
    // The controls ask for the frame that shows the change: nobody else does.
    const int before = view->frames.load();
    view->setState(true, 45);
    EXPECT_TRUE(eventually([&] {
        const Pixels p = view->frame();
        return view->frames.load() > before && markPixels(p) > 12 && thumbAt(p, 45);
    }));
    view->setState(false, 80);
    EXPECT_TRUE(shows([](const Pixels& p) { return markPixels(p) == 0 && thumbAt(p, 80); }));
    view->setState(true, 47);
    EXPECT_TRUE(shows([](const Pixels& p) { return markPixels(p) > 12 && thumbAt(p, 45); }))
        << "kept to the step";
    view->setState(true, 250);
    EXPECT_TRUE(shows([](const Pixels& p) { return thumbAt(p, 100); }));
    view->setState(true, -3);
    EXPECT_TRUE(shows([](const Pixels& p) { return thumbAt(p, 0); }));
    EXPECT_TRUE(view->posted().empty());
}

// Without a display: the values a slider keeps to.
TEST(SliderValues, AreKeptToTheRangeAndTheStep) {
    struct Case {
        double minimum, maximum, step, candidate, expected;
    };
    const Case cases[] = {
        {0, 100, 0, 37.25, 37.25},   // continuous
        {0, 100, 5, 37, 35},         // the nearest step
        {0, 100, 5, 37.5, 40},       // halfway rounds up
        {0, 10, 3, 10, 9},           // the top is the last whole step
        {0, 10, 3, 9.8, 9},          //
        {-1, 1, 0.5, -0.8, -1},      // steps from the minimum
        {10, 20, 4, 17, 18},         //
        {0, 100, 5, -20, 0},         // clamped below
        {0, 100, 5, 1e9, 100},       // and above
        {0, 1, 0.1, 0.3, 0.1 * 3.0}, // a fractional step
    };
    for (const Case& c : cases) {
        Slider slider({0, 0, 100, 20}, Message(), c.minimum, c.maximum);
        slider.setStep(c.step);
        EXPECT_DOUBLE_EQ(slider.constrain(c.candidate), c.expected)
            << c.minimum << ".." << c.maximum << " step " << c.step << " at " << c.candidate;
    }
    // Given the wrong way round, the range is ordered; a NaN value keeps the one there is.
    Slider slider({0, 0, 100, 20}, Message(), 50, -50);
    EXPECT_EQ(slider.getMinimum(), -50);
    EXPECT_EQ(slider.getMaximum(), 50);
    EXPECT_EQ(slider.getValue(), -50);
    slider.setValue(12);
    slider.setValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(slider.getValue(), 12);
    // A new step or range brings the value along; outside a root, input posts nothing but
    // still moves it.
    slider.setStep(10);
    EXPECT_EQ(slider.getValue(), 10);
    slider.setRange(20, 30);
    EXPECT_EQ(slider.getValue(), 20);
    EXPECT_TRUE(slider.changeValue(29));
    EXPECT_EQ(slider.getValue(), 30);
    EXPECT_FALSE(slider.changeValue(31)) << "no change at the end";
    slider.setEnabled(false);
    EXPECT_FALSE(slider.changeValue(20));
    EXPECT_FALSE(slider.acceptsFocus());
}

} // namespace
} // namespace quorin::gui3d::testing
