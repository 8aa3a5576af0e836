/*
 * Checks where ErrorSink::report delivers a message: standard error by default, a log handler with
 * its user pointer, or a handler that takes one whole line. Standard error is redirected to a
 * temporary file and read back, while the handlers append to vectors compared at the end.
 * Installed handlers outlive the call that sets them, so each test that installs one takes it out
 * again before its first later ASSERT can return early.
 */
#include "quorin/platform/ErrorSink.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

using quorin::platform::ErrorSink;

struct Line {
    ErrorSink::Level level;
    std::string prefix;
    std::string text;
};

// The user pointer must be the std::vector<Line> given to setLogHandler. Prefix and text are
// copied into strings, so a recorded line does not depend on the caller's buffers.
void record(ErrorSink::Level level, const char* prefix, const char* text, void* user) {
    static_cast<std::vector<Line>*>(user)->push_back({level, prefix, text});
}

// At file scope because this handler receives no user pointer; the test using it clears it first.
std::vector<std::string> oldStyleLines;
void recordLine(const char* line) {
    oldStyleLines.emplace_back(line);
}

// What reaching the standard error stream wrote, read back from a file put in its place.
class StandardErrorCapture {
public:
    StandardErrorCapture() : file(std::tmpfile()) {
        // Output buffered earlier must go to the real stream, not into the file.
        std::fflush(stderr);
        saved = dup(fileno(stderr));
        dup2(fileno(file), fileno(stderr));
    }
    ~StandardErrorCapture() { restore(); }
    std::string text() {
        // Restoring first flushes pending output into the file, and lets later failure messages
        // reach the real stream.
        restore();
        std::string all;
        std::rewind(file);
        for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
            all.push_back(static_cast<char>(c));
        }
        return all;
    }

private:
    void restore() {
        // A saved value of -1 means already restored, so the destructor does nothing after text().
        if (saved >= 0) {
            std::fflush(stderr);
            dup2(saved, fileno(stderr));
            close(saved);
            saved = -1;
        }
    }
    std::FILE* file;
    int saved = -1;
};

TEST(ErrorSink, DefaultWritesOneLineToStandardError) {
    StandardErrorCapture capture;
    ErrorSink::report("X11: ", "lost the connection to %s (%d)", ":4711", 7);
    ErrorSink::report(ErrorSink::Level::Warning, "GLX: ", "no %s", "multisampling");
    EXPECT_EQ(capture.text(), "X11: lost the connection to :4711 (7)\nGLX: no multisampling\n");
}

TEST(ErrorSink, LogHandlerGetsLevelPrefixTextAndItsPointer) {
    std::vector<Line> lines;
    std::vector<Line> others;
    const ErrorSink::LogRoute before = ErrorSink::setLogHandler(&record, &lines);
    EXPECT_EQ(before.handler, nullptr);

    StandardErrorCapture capture;
    ErrorSink::report("X11: ", "window %d already destroyed", 12);
    ErrorSink::report(ErrorSink::Level::Warning, "WGL: ", "nearest format %d", 5);
    ErrorSink::report(ErrorSink::Level::Information, "Platform: ", "backend x11");
    ErrorSink::report(ErrorSink::Level::Error, "", "no prefix");

    // Installing another route answers this one, pointer and all.
    const ErrorSink::LogRoute replaced = ErrorSink::setLogHandler(&record, &others);
    EXPECT_EQ(replaced.handler, &record);
    EXPECT_EQ(replaced.user, &lines);
    ErrorSink::report("GLX: ", "to the other log");
    // The route points at a local vector, so it must go before that vector does.
    ErrorSink::setLogHandler(nullptr);
    EXPECT_EQ(capture.text(), "") << "a routed line does not reach standard error as well";

    // The loop below indexes expected by lines.size(), so a wrong count has to stop here.
    ASSERT_EQ(lines.size(), 4U);
    const Line expected[] = {
        {ErrorSink::Level::Error, "X11: ", "window 12 already destroyed"},
        {ErrorSink::Level::Warning, "WGL: ", "nearest format 5"},
        {ErrorSink::Level::Information, "Platform: ", "backend x11"},
        {ErrorSink::Level::Error, "", "no prefix"},
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].level, expected[i].level) << i;
        EXPECT_EQ(lines[i].prefix, expected[i].prefix) << i;
        EXPECT_EQ(lines[i].text, expected[i].text) << i;
    }
    ASSERT_EQ(others.size(), 1U);
    EXPECT_EQ(others[0].prefix, "GLX: ");
    EXPECT_EQ(others[0].text, "to the other log");
}

TEST(ErrorSink, LineHookStillGetsWholeLinesUnlessALogHandlerIsSet) {
    oldStyleLines.clear();
    const ErrorSink::Handler before = ErrorSink::setHandler(&recordLine);
    ErrorSink::report("X11: ", "first");
    std::vector<Line> lines;
    ErrorSink::setLogHandler(&record, &lines);
    ErrorSink::report("X11: ", "second");
    // Removing the log handler brings the line hook back: "third" reaches it without being
    // installed again.
    ErrorSink::setLogHandler(nullptr);
    ErrorSink::report(ErrorSink::Level::Information, "X11: ", "third");
    EXPECT_EQ(ErrorSink::setHandler(before), &recordLine);

    EXPECT_EQ(oldStyleLines, (std::vector<std::string>{"X11: first", "X11: third"}));
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].text, "second");
}

} // namespace
