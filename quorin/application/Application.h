#pragma once

#include "quorin/application/MessageQueue.h"
#include "quorin/application/Messenger.h"
#include "quorin/container/Queue.h"
#include "quorin/system/Mutex.h"
#include "quorin/system/Signal.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorin::application {

// The program's application: a messenger whose messages are handled by the main loop, run()
// on the thread that calls it (the main thread). The program derives its own class, creates
// one object of it, and runs it; onStart() builds the windows and threads, onQuit() takes
// them down.
//
// The loop ends when it takes a Message::Quit whose target is the application itself.
// Urgent messages (send() from another thread) are handled before every message waiting when
// they arrive, normal ones in the order they were posted.
class Application : public Messenger {
    QUORIN_CLASS_PATH(Messenger, "Application")

public:
    // Becomes the current application.
    Application();
    // Messages still queued (those behind the quit message, say) go back to their pool.
    ~Application() override;

    bool queueUrgentMessage(Message* message) override;
    // A message the queue has no room for (memory has run out) goes back to its pool, and the
    // answer is false.
    bool queueMessage(Message* message) override;
    bool isLooper() const override { return false; }

    // Called by run() before the loop starts; answering false ends run() at once with false.
    virtual bool onStart();
    // Called by run() when the quit message arrives, before it returns.
    virtual bool onQuit();

    // onStart(), then the main loop on the calling thread until the quit message; the
    // application takes posts from the moment onStart() has returned. Answers true after the
    // quit message.
    bool run();

    // The application constructed last and not yet destroyed; null when there is none.
    static Application* current() noexcept;

private:
    Message* next();
    void gather();
    bool spin() const;
    void sleep();
    void takeUrgent();
    void putBack();

    // Urgent messages, each pushed to the front, so the ones that arrive together come last
    // first; and, once the loop has ended, every message it did not handle. Guarded by the
    // mutex.
    MessageQueue queue;
    system::Mutex mutex;
    system::Signal signal;

    // Normal posts, in posting order, guarded by the mutex: an array of pointers rather than a
    // linked list, so the loop knows the records it will handle next before it reaches them and
    // fetches them ahead, instead of waiting for each record to learn where the next one is.
    std::vector<Message*> incoming;
    bool sleeping = false;

    // What the loop reads without the mutex: "normal posts wait" and "urgent messages wait".
    // Written under the mutex, and only when they change, on a cache line of their own: a loop
    // that polls them while it spins then costs the posting threads nothing.
    alignas(64) std::atomic<bool> pending{false};
    std::atomic<bool> urgent{false};

    // The loop's own. `taken` holds the posts it took from `incoming` in one swap (the two
    // vectors trade places, so both keep their capacity); `urgentTaken` the urgent messages it
    // has taken and not handled yet, which go before the rest of `taken`.
    alignas(64) std::vector<Message*> taken;
    std::size_t nextTaken = 0;
    std::size_t largestBatch;
    container::Queue<Message> urgentTaken;
    std::chrono::steady_clock::time_point lastTake;
    std::size_t lastTakeCount = 0;
};

} // namespace quorin::application
