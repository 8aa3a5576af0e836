#pragma once

#include "quorin/io/IOException.h"
#include "quorin/io/SystemFile.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace quorin::test {

struct ReleaseFile {
    void operator()(io::SystemFile* file) const { file->release(); }
};
// Holds the caller's reference to an opened file.
using FileRef = std::unique_ptr<io::SystemFile, ReleaseFile>;

inline FileRef openFile(const std::string& path, int flags) {
    return FileRef(io::SystemFile::open(path.c_str(), flags));
}

// Runs `action`, which should throw an I/O exception, and answers the exception's class path
// and message as "<path>|<message>".
inline std::string failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const io::IOException& error) {
        return std::string(error.getClassPath().getText()) + "|" + error.getMessage().getText();
    }
    return "no exception";
}

inline std::string openFailure(const std::string& path, int flags) {
    return failureOf([&] { openFile(path, flags); });
}

// Runs `action` on this thread. Should it still be running after ten seconds, a watchdog opens
// `fifo` for reading and writing at once (which never waits on Linux), so that an open stuck
// on the FIFO returns and the test fails instead of hanging. Answers whether `action` finished
// without that help.
inline bool finishesWithoutWaiting(const std::string& fifo, const std::function<void()>& action) {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    bool rescued = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!changed.wait_for(lock, std::chrono::seconds(10), [&] { return done; })) {
            rescued = true;
            lock.unlock();
            std::fstream unblock(fifo, std::ios::in | std::ios::out);
        }
    });
    try {
        action();
    } catch (...) {
        ADD_FAILURE() << "the action threw";
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    changed.notify_one();
    watchdog.join();
    return !rescued;
}

// A fresh temporary directory for each test.
class IoTest : public ::testing::Test {
protected:
    TempDirectory directory;
};

} // namespace quorin::test
