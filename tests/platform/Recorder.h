/*
 * Lets a test create windows, see which messages reached them and choose the replies. Windows of
 * the recording class send their messages to one static procedure, which stores them in the single
 * Recorder; tests then query it by window and code. DisplayTest registers the class and empties
 * the recorder before each test, so a test sets its answers after SetUp and before the message it
 * wants answered.
 */
#pragma once

// A window class for the backend's tests whose procedure records every message it gets and
// answers from a table the test fills in.

#include "quorin/platform/CreateInfo.h"
#include "quorin/platform/Display.h"
#include "quorin/platform/WindowMessage.h"
#include "quorin/platform/WindowStyle.h"
#include "tests/support/DisplaySupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace quorin::testing {

// One message as it arrived. The window may be destroyed by the time a test reads this, so the
// pointer serves for comparing; lParam is likewise a bare number, except that for Create it holds
// the creation parameter.
struct Recorded {
    platform::NativeWindow* window;
    std::uint32_t code;
    std::uintptr_t wParam;
    std::intptr_t lParam;
};

class Recorder {
public:
    static constexpr const char* className = "quorin::test::recorder";

    // The window procedure is a plain function with no object of its own, so it finds the recorder
    // here.
    static Recorder& instance() {
        static Recorder recorder;
        return recorder;
    }

    // The lock covers only the recording and the lookup. It is released before the default
    // procedure runs, because a message sent back to this procedure from there would lock a mutex
    // that its own thread still holds.
    static std::intptr_t procedure(platform::NativeWindow* window, std::uint32_t code,
                                   std::uintptr_t wParam, std::intptr_t lParam) {
        Recorder& self = instance();
        {
            std::lock_guard<std::mutex> held(self.lock);
            // The creation record lives only for the call: its parameter is what is kept.
            std::intptr_t kept = lParam;
            if (code == platform::message::Create) {
                kept = reinterpret_cast<std::intptr_t>(
                    reinterpret_cast<const platform::CreateInfo*>(lParam)->parameter);
            }
            self.messages.push_back({window, code, wParam, kept});
            auto answer = self.answers.find(code);
            // An answer replaces the default handling altogether, and it goes by code alone: it
            // holds for all windows of the class.
            if (answer != self.answers.end()) {
                return answer->second;
            }
        }
        return platform::display().defaultProcedure(window, code, wParam, lParam);
    }

    void registerClass() {
        platform::WindowClass windowClass;
        windowClass.name = className;
        windowClass.procedure = &procedure;
        windowClass.style = platform::style::OwnDeviceContext;
        // Room for two 8-byte values, at offsets 0 and 8; the storage test relies on this size.
        windowClass.extraBytes = 16;
        platform::display().registerClass(windowClass);
    }

    // Drops the answers along with the messages, so a test that clears midway must set again those
    // it still needs.
    void clear() {
        std::lock_guard<std::mutex> held(lock);
        messages.clear();
        answers.clear();
    }
    void answer(std::uint32_t code, std::intptr_t result) {
        std::lock_guard<std::mutex> held(lock);
        answers[code] = result;
    }
    // Returns copies in order of arrival, so the caller can go through them without the lock while
    // more messages come in.
    std::vector<Recorded> of(platform::NativeWindow* window, std::uint32_t code) {
        std::lock_guard<std::mutex> held(lock);
        std::vector<Recorded> found;
        for (const Recorded& each : messages) {
            if (each.window == window && each.code == code) {
                found.push_back(each);
            }
        }
        return found;
    }
    // of() takes the lock, which is not recursive, so this must not hold it as well.
    int count(platform::NativeWindow* window, std::uint32_t code) {
        return static_cast<int>(of(window, code).size());
    }
    std::vector<std::uint32_t> codes(platform::NativeWindow* window) {
        std::lock_guard<std::mutex> held(lock);
        std::vector<std::uint32_t> found;
        for (const Recorded& each : messages) {
            if (each.window == window) {
                found.push_back(each.code);
            }
        }
        return found;
    }

private:
    std::mutex lock;
    std::vector<Recorded> messages;
    std::map<std::uint32_t, std::intptr_t> answers;
};

// A fixture with a display and the recording class; windows it makes are destroyed after.
class DisplayTest : public ::testing::Test {
protected:
    // A skip returns from here at once and the test body does not run; TearDown still does, and
    // finds made empty.
    void SetUp() override {
        if (!platform::display().isAvailable()) {
            GTEST_SKIP() << "no X display";
        }
        Recorder::instance().registerClass();
        // The recorder outlives each test, and a new window may get the address of an old one,
        // whose messages would then be counted as its own.
        Recorder::instance().clear();
    }
    void TearDown() override {
        for (platform::NativeWindow* window : made) {
            platform::display().destroyWindow(window);
        }
        made.clear();
    }

    // The parameter comes back as lParam of the recorded Create message. A window that could not
    // be made is returned as null and not kept for TearDown.
    platform::NativeWindow* topLevel(int width = 200, int height = 150, bool visible = true,
                                     void* parameter = nullptr) {
        platform::NativeWindow* window = platform::display().createWindow(
            Recorder::className, "test",
            platform::style::Caption | platform::style::SystemMenu | platform::style::SizingBorder |
                (visible ? platform::style::Visible : 0),
            0, 40, 40, width, height, nullptr, parameter);
        if (window != nullptr) {
            made.push_back(window);
        }
        return window;
    }
    // Not added to made: a child is destroyed along with its parent.
    platform::NativeWindow* child(platform::NativeWindow* parent, int x, int y, int width,
                                  int height) {
        return platform::display().createWindow(Recorder::className, "view",
                                                platform::style::Child | platform::style::Visible,
                                                0, x, y, width, height, parent, nullptr);
    }

    // Pumps until a new top-level window has painted and been activated: the focus comes last
    // of what showing it brings, so after that the window system is quiet until the test acts.
    bool shownAndActive(platform::NativeWindow* window) {
        // Counts from the last clear(), so clearing between creating the window and this call
        // could discard the very messages it waits for.
        return pumpUntil([&] {
            return recorder.count(window, platform::message::Paint) >= 1 &&
                   recorder.count(window, platform::message::Activate) >= 1;
        });
    }

    Recorder& recorder = Recorder::instance();
    std::vector<platform::NativeWindow*> made;
};

} // namespace quorin::testing
