// Cut and paste with other programs on a real X server of the test's own: xclip reads what a
// window offers and offers what a window reads, both selections, through the whole selection
// protocol (large texts in parts, owners that go away or never answer).

#include "tests/support/DisplaySupport.h"

#include "quorin/gui/Clipboard.h"
#include "quorin/gui/Window.h"

#include <X11/Xatom.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <unistd.h>

namespace quorin::testing {
namespace {

class PlainWindow : public gui::Window {
public:
    PlainWindow() { setSize({120, 100}); }
    ~PlainWindow() override { hide(); }
};

// Runs `body` on the window's thread, where the clipboard is used.
template <typename Body>
bool onWindowThread(gui::Window& window, Body body) {
    return platform::display().runOnOwner(
        window.getHandle(), [](void* context) { (*static_cast<Body*>(context))(); }, &body);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A text past the size that goes in one property, in both directions (ours is 64 KiB, xclip's
// about 1 MiB on a server with big requests), non-ASCII all through.
std::string largeText() {
    std::string text;
    for (int line = 0; text.size() < 3 * 1024 * 1024; ++line) {
        text += std::to_string(line) + ": Grüße, Привет, κόσμος → 日本語 🙂\n";
    }
    return text;
}

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!platform::display().isAvailable() || !server.isOpen()) {
            GTEST_SKIP() << "no X display";
        }
        if (std::system("command -v xclip >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "xclip missing (tools/packages.txt)";
        }
        char pattern[] = "/tmp/quorin-clipboard-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        ASSERT_TRUE(window.show());
    }
    void TearDown() override {
        if (!directory.empty()) {
            std::system(("rm -rf '" + directory + "'").c_str());
        }
    }

    // What xclip reads from the selection, as `target`; false when it failed or hung.
    bool xclipReads(const char* selection, const char* target, std::string& text) {
        const std::string out = directory + "/out";
        const std::string command = std::string("timeout 20 xclip -o -selection ") + selection +
                                    " -t " + target + " > '" + out + "'";
        const int status = std::system(command.c_str());
        text = readFile(out);
        return status == 0;
    }
    // xclip takes the selection with the text and serves it from the background until another
    // client takes it over.
    // xclip's first process ends before the one it leaves behind has sent its claim: the
    // offer stands once the server names a new owner and xclip itself reads the text back.
    bool xclipOffers(const char* selection, const std::string& text) {
        const std::string in = directory + "/in";
        writeFile(in, text);
        ::Display* x = server.get();
        const Atom atom =
            XInternAtom(x, std::string(selection) == "primary" ? "PRIMARY" : "CLIPBOARD", False);
        const ::Window before = XGetSelectionOwner(x, atom);
        const std::string command =
            std::string("xclip -i -selection ") + selection + " '" + in + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0 || !eventually([&] {
                const ::Window now = XGetSelectionOwner(x, atom);
                return now != None && now != before;
            })) {
            return false;
        }
        std::string served;
        return eventually(
            [&] { return xclipReads(selection, "UTF8_STRING", served) && served == text; });
    }
    bool offer(platform::Selection selection, const std::string& text) {
        bool offered = false;
        onWindowThread(window, [&] {
            offered = selection == platform::Selection::Primary
                          ? gui::Clipboard::setSelectionText(text)
                          : gui::Clipboard::setText(text);
        });
        return offered;
    }
    std::string take(platform::Selection selection) {
        std::string text;
        onWindowThread(window, [&] {
            types::String got = selection == platform::Selection::Primary
                                    ? gui::Clipboard::getSelectionText()
                                    : gui::Clipboard::getText();
            text.assign(got.getText(), got.getLength());
        });
        return text;
    }

    TestConnection server;
    PlainWindow window;
    std::string directory;
};

struct Case {
    const char* name;
    platform::Selection selection;
    std::string text;
};

std::vector<Case> cases() {
    return {
        {"plain", platform::Selection::Clipboard, "hello, clipboard"},
        {"non-ASCII", platform::Selection::Clipboard,
         "Привет, Ελληνικά → 日本 🙂"},
        {"large", platform::Selection::Clipboard, largeText()},
        {"primary", platform::Selection::Primary, "the selection, Grüße"},
        {"empty", platform::Selection::Clipboard, ""},
    };
}

const char* nameOf(platform::Selection selection) {
    return selection == platform::Selection::Primary ? "primary" : "clipboard";
}

TEST_F(ClipboardTest, XclipReadsWhatAWindowOffers) {
    for (const Case& each : cases()) {
        SCOPED_TRACE(each.name);
        ASSERT_TRUE(offer(each.selection, each.text));
        std::string read;
        ASSERT_TRUE(xclipReads(nameOf(each.selection), "UTF8_STRING", read));
        EXPECT_EQ(read.size(), each.text.size());
        EXPECT_TRUE(read == each.text);
        // The window still has it, and answers itself without the server.
        EXPECT_TRUE(take(each.selection) == each.text);
    }
}

TEST_F(ClipboardTest, OlderReadersGetTheTargetsAndLatin1) {
    ASSERT_TRUE(offer(platform::Selection::Clipboard, "Grüße → x"));
    std::string targets;
    ASSERT_TRUE(xclipReads("clipboard", "TARGETS", targets));
    for (const char* name : {"TARGETS", "UTF8_STRING", "STRING", "TEXT"}) {
        EXPECT_NE(targets.find(name), std::string::npos) << name << " in " << targets;
    }
    std::string latin1;
    ASSERT_TRUE(xclipReads("clipboard", "STRING", latin1));
    // What ISO 8859-1 cannot hold is a question mark.
    EXPECT_EQ(latin1, "Gr\xFC\xDF"
                      "e ? x");
    std::string text;
    ASSERT_TRUE(xclipReads("clipboard", "TEXT", text));
    EXPECT_EQ(text, "Grüße → x");
}

TEST_F(ClipboardTest, AWindowReadsWhatXclipOffers) {
    for (const Case& each : cases()) {
        if (each.text.empty()) {
            continue; // xclip offers nothing for an empty file on some versions
        }
        SCOPED_TRACE(each.name);
        ASSERT_TRUE(xclipOffers(nameOf(each.selection), each.text));
        const std::string read = take(each.selection);
        EXPECT_EQ(read.size(), each.text.size());
        EXPECT_TRUE(read == each.text);
    }
}

// Another program taking the selection ends the window's offer: what is read then is the other
// program's, and taking it back works.
TEST_F(ClipboardTest, AnotherOwnerTakesOverAndBack) {
    ASSERT_TRUE(offer(platform::Selection::Clipboard, "ours"));
    ASSERT_TRUE(xclipOffers("clipboard", "theirs"));
    EXPECT_EQ(take(platform::Selection::Clipboard), "theirs");
    ASSERT_TRUE(offer(platform::Selection::Clipboard, "ours again"));
    std::string read;
    ASSERT_TRUE(xclipReads("clipboard", "UTF8_STRING", read));
    EXPECT_EQ(read, "ours again");
    // The other selection was never ours.
    ASSERT_TRUE(xclipOffers("primary", "their selection"));
    EXPECT_EQ(take(platform::Selection::Primary), "their selection");
    EXPECT_EQ(take(platform::Selection::Clipboard), "ours again");
}

// A window of another thread of the program reads what the first offers.
TEST_F(ClipboardTest, WindowsOfTwoThreadsShareIt) {
    PlainWindow other;
    ASSERT_TRUE(other.show());
    ASSERT_TRUE(offer(platform::Selection::Clipboard, "между потоками"));
    std::string read;
    onWindowThread(other, [&] {
        types::String got = gui::Clipboard::getText();
        read.assign(got.getText(), got.getLength());
    });
    EXPECT_EQ(read, "между потоками");
    EXPECT_TRUE(other.hide());
}

// An owner that never answers, and one that went away: the read gives up with nothing, and the
// window's thread goes on serving its loop.
TEST_F(ClipboardTest, SilentAndVanishedOwnersGiveNothing) {
    ::Display* x = server.get();
    const Atom clipboard = XInternAtom(x, "CLIPBOARD", False);
    ::Window owner = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(x, clipboard, owner, CurrentTime);
    server.sync();
    ASSERT_EQ(XGetSelectionOwner(x, clipboard), owner);
    // The test's connection reads none of the requests sent to it.
    EXPECT_EQ(take(platform::Selection::Clipboard), "");
    platform::WindowRect rect;
    EXPECT_TRUE(platform::display().getClientRect(window.getHandle(), rect));
    XDestroyWindow(x, owner);
    server.sync();
    ASSERT_EQ(XGetSelectionOwner(x, clipboard), static_cast<::Window>(None));
    EXPECT_EQ(take(platform::Selection::Clipboard), "");
    // And a later offer works as before.
    ASSERT_TRUE(offer(platform::Selection::Clipboard, "after"));
    std::string read;
    ASSERT_TRUE(xclipReads("clipboard", "UTF8_STRING", read));
    EXPECT_EQ(read, "after");
}

// A thread without windows has no clipboard: a clear failure, not a hang.
TEST_F(ClipboardTest, AThreadWithoutWindowsHasNone) {
    std::string text = "left alone";
    EXPECT_FALSE(platform::display().setClipboardText(platform::Selection::Clipboard, "x", 1));
    EXPECT_FALSE(platform::display().getClipboardText(platform::Selection::Clipboard, text));
    EXPECT_TRUE(text.empty());
}

} // namespace
} // namespace quorin::testing
