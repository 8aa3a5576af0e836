// The clipboard and the pointer's shapes on the system's own window layer, under Wine: text
// cut in a window of one thread and pasted in a window of another, and the cursor the system
// shows over a view as the pointer comes in through the system's input queue.

#include "tests/support/DisplaySupport.h"

#include "quorin/gui/Clipboard.h"
#include "quorin/gui/View.h"
#include "quorin/gui/Window.h"

#include <string>

namespace quorin::testing {
namespace {

class PlainWindow : public gui::Window {
public:
    PlainWindow() { setSize({120, 100}); }
    ~PlainWindow() override { hide(); }
};

template <typename Body>
bool onWindowThread(gui::Window& window, Body body) {
    return platform::display().runOnOwner(
        window.getHandle(), [](void* context) { (*static_cast<Body*>(context))(); }, &body);
}

std::string textOf(const types::String& text) {
    return std::string(text.getText(), text.getLength());
}

TEST(WindowsClipboardTest, TextCutInOneWindowIsPastedInAnother) {
    PlainWindow cut;
    PlainWindow paste;
    ASSERT_TRUE(cut.show());
    ASSERT_TRUE(paste.show());
    std::string large;
    while (large.size() < 256 * 1024) {
        large += "Grüße, Привет, κόσμος → 日本 🙂\r\n";
    }
    for (const std::string& text :
         {std::string("plain"), std::string("Привет, Ελληνικά → 日本 🙂"),
          large}) {
        bool offered = false;
        onWindowThread(cut, [&] { offered = gui::Clipboard::setText(text); });
        ASSERT_TRUE(offered);
        std::string read;
        onWindowThread(paste, [&] { read = textOf(gui::Clipboard::getText()); });
        EXPECT_EQ(read.size(), text.size());
        EXPECT_TRUE(read == text);
        // What another program reads through the system's own calls: UTF-16.
        ASSERT_TRUE(OpenClipboard(nullptr));
        HANDLE data = GetClipboardData(CF_UNICODETEXT);
        ASSERT_NE(data, nullptr);
        const auto* wide = static_cast<const wchar_t*>(GlobalLock(data));
        ASSERT_NE(wide, nullptr);
        if (text == "plain") {
            EXPECT_EQ(std::wstring(wide), L"plain");
        } else if (text.size() < 100) {
            EXPECT_EQ(std::wstring(wide), L"Привет, Ελληνικά → 日本 \U0001F642");
        }
        GlobalUnlock(data);
        CloseClipboard();
    }
    // Windows keeps no selection: it cannot be set and reads empty.
    bool offered = true;
    std::string selection = "x";
    onWindowThread(cut, [&] {
        offered = gui::Clipboard::setSelectionText("selected");
        selection = textOf(gui::Clipboard::getSelectionText());
    });
    EXPECT_FALSE(offered);
    EXPECT_EQ(selection, "");
    EXPECT_TRUE(cut.hide());
    EXPECT_TRUE(paste.hide());
}

// Text another program put on the clipboard, read through the framework.
TEST(WindowsClipboardTest, TextOfAnotherWriterIsRead) {
    PlainWindow window;
    ASSERT_TRUE(window.show());
    const std::wstring wide = L"écrit ailleurs → ✓";
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t));
    ASSERT_NE(memory, nullptr);
    std::wmemcpy(static_cast<wchar_t*>(GlobalLock(memory)), wide.c_str(), wide.size() + 1);
    GlobalUnlock(memory);
    HWND owner = reinterpret_cast<HWND>(platform::display().getSystemId(window.getHandle()));
    ASSERT_TRUE(OpenClipboard(owner));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_NE(SetClipboardData(CF_UNICODETEXT, memory), nullptr);
    CloseClipboard();
    std::string read;
    onWindowThread(window, [&] { read = textOf(gui::Clipboard::getText()); });
    EXPECT_EQ(read, "écrit ailleurs → ✓");
    EXPECT_TRUE(window.hide());
}

// The shape a view was given is the cursor its window's thread shows over it (WM_SETCURSOR,
// answered in the backend); a view without one shows its window's, and the window's arrow by
// default.
TEST(WindowsCursorTest, AViewsShapeShowsOverIt) {
    TestConnection server;
    PlainWindow window;
    auto* view = new gui::View({0, 0, 50, 50});
    auto* plain = new gui::View({60, 0, 50, 50});
    window.addView(view);
    window.addView(plain);
    ASSERT_TRUE(window.show());
    ASSERT_TRUE(eventually([&] {
        return view->getHandle() != nullptr && plain->getHandle() != nullptr &&
               server.isViewable(platform::display().getSystemId(view->getHandle()));
    }));
    view->setCursor(platform::PointerShape::IBeam);
    window.setCursor(platform::PointerShape::Hand);
    int left = 0;
    int top = 0;
    ASSERT_TRUE(server.origin(platform::display().getSystemId(window.getHandle()), left, top));
    auto shown = [&] {
        unsigned int cursor = 0;
        onWindowThread(window, [&] { cursor = cursorResource(GetCursor()); });
        return cursor;
    };
    struct Case {
        int x;
        int y;
        LPCWSTR system;
    };
    const Case cases[] = {
        {20, 20, reinterpret_cast<LPCWSTR>(IDC_IBEAM)},
        {80, 20, reinterpret_cast<LPCWSTR>(IDC_HAND)},
        {30, 80, reinterpret_cast<LPCWSTR>(IDC_HAND)},
        {20, 20, reinterpret_cast<LPCWSTR>(IDC_IBEAM)},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::to_string(each.x) + "," + std::to_string(each.y));
        server.movePointer(left + each.x, top + each.y);
        EXPECT_TRUE(eventually([&] { return shown() == cursorResource(each.system); }));
    }
    // A change while the pointer is over the view shows at once, without a move.
    view->setCursor(platform::PointerShape::Crosshair);
    EXPECT_TRUE(eventually(
        [&] { return shown() == cursorResource(reinterpret_cast<LPCWSTR>(IDC_CROSS)); }));
    EXPECT_TRUE(window.hide());
    view->release();
    plain->release();
}

} // namespace
} // namespace quorin::testing
