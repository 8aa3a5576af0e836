#pragma once

// Window sinks for the backend's tests that record every event they get, in one log shared by
// all the windows of a test, with the thread each came on.

#include "quorin/platform/Display.h"
#include "quorin/platform/Kernel.h"
#include "quorin/platform/Platform.h"
#include "quorin/platform/WindowEvents.h"
#include "tests/support/DisplaySupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

namespace quorin::testing {

// One event as a sink got it (or, with ThreadMessage, a thread message the test's loop took).
struct Recorded {
    enum Kind {
        Created,
        Destroyed,
        Moved,
        Resized,
        Exposed,
        CloseRequested,
        Activated,
        FocusChanged,
        Key,
        Text,
        PointerMoved,
        PointerButton,
        Wheel,
        PointerEntered,
        PointerLeft,
        ThreadMessage,
    };
    Kind kind = Created;
    platform::NativeWindow* window = nullptr;
    std::uint32_t threadId = 0;
    // Moved, Resized: the position or the size; the pointer events: the position.
    int x = 0;
    int y = 0;
    platform::WindowRect area;
    // Activated, FocusChanged: the state; PointerButton: down.
    bool flag = false;
    platform::KeyEvent key;
    // Text: the code point; ThreadMessage: the code.
    std::uint32_t code = 0;
    std::uint32_t modifiers = 0;
    platform::PointerEvent pointer;
    platform::Button button = platform::Button::Left;
    float delta = 0.0f;
    // Key: what keyState() answered for the event's key inside the call.
    std::int16_t keyState = 0;
};

class Recorder {
public:
    // The window procedure is a plain function with no object of its own, so it finds the recorder
    // here.
    static Recorder& instance() {
        static Recorder recorder;
        return recorder;
    }

    void add(Recorded event) {
        event.threadId = platform::kernel().currentThreadId();
        std::lock_guard<std::mutex> held(lock);
        events.push_back(event);
    }
    void clear() {
        std::lock_guard<std::mutex> held(lock);
        events.clear();
    }
    std::vector<Recorded> all() {
        std::lock_guard<std::mutex> held(lock);
        return events;
    }
    // The events of one window (null: the thread messages), in order.
    std::vector<Recorded> of(platform::NativeWindow* window) {
        std::lock_guard<std::mutex> held(lock);
        std::vector<Recorded> found;
        for (const Recorded& each : events) {
            if (each.window == window) {
                found.push_back(each);
            }
        }
        return found;
    }
    std::vector<Recorded> of(platform::NativeWindow* window, Recorded::Kind kind) {
        std::vector<Recorded> found;
        for (const Recorded& each : of(window)) {
            if (each.kind == kind) {
                found.push_back(each);
            }
        }
        return found;
    }
    int count(platform::NativeWindow* window, Recorded::Kind kind) {
        return static_cast<int>(of(window, kind).size());
    }
    std::vector<Recorded::Kind> kinds(platform::NativeWindow* window) {
        std::vector<Recorded::Kind> found;
        for (const Recorded& each : of(window)) {
            found.push_back(each.kind);
        }
        return found;
    }

private:
    std::mutex lock;
    std::vector<Recorded> events;
};

// The sink of one window: records each call in the shared log under the window's handle, and
// takes the input it is told to.
class RecordingSink : public platform::WindowEvents {
public:
    // Subclasses count calls of their own; the fixture destroys them through this class.
    virtual ~RecordingSink() = default;

    void created(platform::NativeWindow* made) override {
        window = made;
        record(Recorded::Created);
    }
    void destroyed() override { record(Recorded::Destroyed); }
    void moved(int x, int y) override {
        Recorded event = make(Recorded::Moved);
        event.x = x;
        event.y = y;
        Recorder::instance().add(event);
    }
    void resized(int width, int height) override {
        Recorded event = make(Recorded::Resized);
        event.x = width;
        event.y = height;
        Recorder::instance().add(event);
    }
    void exposed(const platform::WindowRect& area) override {
        Recorded event = make(Recorded::Exposed);
        event.area = area;
        Recorder::instance().add(event);
    }
    void closeRequested() override { record(Recorded::CloseRequested); }
    void activated(bool active) override {
        Recorded event = make(Recorded::Activated);
        event.flag = active;
        Recorder::instance().add(event);
    }
    void focusChanged(bool focused) override {
        Recorded event = make(Recorded::FocusChanged);
        event.flag = focused;
        Recorder::instance().add(event);
    }
    bool key(const platform::KeyEvent& key) override {
        Recorded event = make(Recorded::Key);
        event.key = key;
        event.modifiers = key.modifiers;
        event.keyState = platform::display().keyState(key.key);
        Recorder::instance().add(event);
        return takesInput;
    }
    bool text(std::uint32_t codePoint, std::uint32_t modifiers) override {
        Recorded event = make(Recorded::Text);
        event.code = codePoint;
        event.modifiers = modifiers;
        Recorder::instance().add(event);
        return takesInput;
    }
    bool pointerMoved(const platform::PointerEvent& pointer) override {
        Recorder::instance().add(pointed(Recorded::PointerMoved, pointer));
        return takesInput;
    }
    bool pointerButton(const platform::PointerEvent& pointer, platform::Button button,
                       bool down) override {
        Recorded event = pointed(Recorded::PointerButton, pointer);
        event.button = button;
        event.flag = down;
        Recorder::instance().add(event);
        return takesInput;
    }
    bool wheel(const platform::PointerEvent& pointer, float delta) override {
        Recorded event = pointed(Recorded::Wheel, pointer);
        event.delta = delta;
        Recorder::instance().add(event);
        return takesInput;
    }
    void pointerEntered(const platform::PointerEvent& pointer) override {
        Recorder::instance().add(pointed(Recorded::PointerEntered, pointer));
    }
    void pointerLeft() override { record(Recorded::PointerLeft); }

    platform::NativeWindow* window = nullptr;
    bool takesInput = true;

private:
    Recorded make(Recorded::Kind kind) const {
        Recorded event;
        event.kind = kind;
        event.window = window;
        return event;
    }
    Recorded pointed(Recorded::Kind kind, const platform::PointerEvent& pointer) const {
        Recorded event = make(kind);
        event.pointer = pointer;
        event.x = pointer.x;
        event.y = pointer.y;
        event.modifiers = pointer.modifiers;
        return event;
    }
    void record(Recorded::Kind kind) const { Recorder::instance().add(make(kind)); }
};

// A fixture with a display and recording sinks; windows it makes are destroyed after.
class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!platform::display().isAvailable()) {
            GTEST_SKIP() << "no X display";
        }
        recorder.clear();
    }

    // The windows live on a window system that a connection of the test's own can ask (not on
    // the display-less egl backend, whose windows only the process knows).
    static bool hasServer() { return std::strcmp(platform::backendName(), "egl") != 0; }
    void TearDown() override {
        for (auto it = made.rbegin(); it != made.rend(); ++it) {
            platform::display().destroyWindow(*it);
        }
        made.clear();
        sinks.clear();
    }

    // A new sink, kept until the test ends.
    RecordingSink* sink() {
        sinks.push_back(std::make_unique<RecordingSink>());
        return sinks.back().get();
    }

    platform::NativeWindow* topLevel(int width = 200, int height = 150, bool visible = true,
                                     RecordingSink* events = nullptr) {
        platform::WindowOptions options;
        options.className = "quorin::test::recorder";
        options.title = "test";
        options.x = 40;
        options.y = 40;
        options.width = width;
        options.height = height;
        options.visible = visible;
        platform::NativeWindow* window =
            platform::display().createWindow(options, events != nullptr ? events : sink());
        if (window != nullptr) {
            made.push_back(window);
        }
        return window;
    }
    platform::NativeWindow* child(platform::NativeWindow* parent, int x, int y, int width,
                                  int height, RecordingSink* events = nullptr) {
        platform::WindowOptions options;
        options.parent = parent;
        options.className = "quorin::test::recorder";
        options.title = "view";
        options.x = x;
        options.y = y;
        options.width = width;
        options.height = height;
        return platform::display().createWindow(options, events != nullptr ? events : sink());
    }

    // Pumps until a new top-level window has painted and been activated: the focus comes last
    // of what showing it brings, so after that the window system is quiet until the test acts.
    bool shownAndActive(platform::NativeWindow* window) {
        return pumpUntil([&] {
            return recorder.count(window, Recorded::Exposed) >= 1 &&
                   recorder.count(window, Recorded::Activated) >= 1;
        });
    }

    Recorder& recorder = Recorder::instance();
    std::vector<std::unique_ptr<RecordingSink>> sinks;
    std::vector<platform::NativeWindow*> made;
};

inline std::ostream& operator<<(std::ostream& out, Recorded::Kind kind) {
    static const char* const names[] = {
        "Created", "Destroyed",      "Moved",        "Resized",
        "Exposed", "CloseRequested", "Activated",    "FocusChanged",
        "Key",     "Text",           "PointerMoved", "PointerButton",
        "Wheel",   "PointerEntered", "PointerLeft",  "ThreadMessage"};
    return out << names[kind];
}

} // namespace quorin::testing
