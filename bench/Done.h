#pragma once

#include <condition_variable>
#include <mutex>

namespace quorin::bench {

// A flag the measuring thread sleeps on while the loops it measures play: it takes no processor
// from them, so pinning the process to two cores leaves both to them.
class Done {
public:
    void reset() {
        std::lock_guard<std::mutex> hold(mutex);
        done = false;
    }
    void set() {
        {
            std::lock_guard<std::mutex> hold(mutex);
            done = true;
        }
        changed.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> hold(mutex);
        changed.wait(hold, [this] { return done; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
};

} // namespace quorin::bench
