#pragma once

// Helpers shared by the messaging tests.
#include "quorin/application/Handler.h"
#include "quorin/application/Message.h"
#include "quorin/system/Thread.h"
#include "tests/support/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace testing_support {

using quorin::testing::eventually;

// Ends the process with a failure when `progress` answers the same value for `seconds`: a
// loop that lost a wake-up can neither be joined nor stopped. Watching a constant makes it a
// plain deadline.
class Watchdog {
public:
    Watchdog(std::function<long()> progress, int seconds)
        : watcher([this, progress = std::move(progress), seconds] {
              long last = progress();
              int still = 0;
              while (!finished) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
                  const long now = progress();
                  still = now == last ? still + 1 : 0;
                  last = now;
                  if (still >= seconds * 100 && !finished) {
                      ADD_FAILURE() << "no progress for " << seconds << " s";
                      std::abort();
                  }
              }
          }) {}
    ~Watchdog() {
        finished = true;
        watcher.join();
    }

private:
    std::atomic<bool> finished{false};
    std::thread watcher;
};

// A handler that records what it was given, and on which thread.
class Recorder : public quorin::application::Handler {
public:
    bool handleMessage(quorin::application::Message* message) override {
        {
            std::lock_guard<std::mutex> hold(mutex);
            codes.push_back(message->getWhat());
            threads.push_back(quorin::system::Thread::current());
        }
        // Without the lock: the hook may send() to this handler again.
        if (onMessage) {
            onMessage(message);
        }
        ++count;
        return true;
    }

    std::vector<std::int32_t> seen() {
        std::lock_guard<std::mutex> hold(mutex);
        return codes;
    }

    std::mutex mutex;
    std::vector<std::int32_t> codes;
    std::vector<quorin::system::Thread*> threads;
    std::function<void(quorin::application::Message*)> onMessage;
    std::atomic<int> count{0};
};

inline std::int32_t messagesInUse() {
    return quorin::application::Message::poolUse().messages;
}

inline std::int32_t parametersInUse() {
    return quorin::application::Message::poolUse().parameters;
}

} // namespace testing_support
