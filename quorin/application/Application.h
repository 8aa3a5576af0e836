#pragma once

#include "quorin/application/MessageQueue.h"
#include "quorin/application/Messenger.h"
#include "quorin/container/Queue.h"
#include "quorin/system/Mutex.h"
#include "quorin/system/Signal.h"

#include <atomic>
#include <chrono>
#include <cstdint>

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

    MessageQueue queue;
    system::Mutex mutex;
    system::Signal signal;

    // Guarded by the mutex. Urgent messages go to the front of the queue, so the first
    // `urgentWaiting` messages are the urgent ones that arrived since the loop last looked.
    std::int32_t urgentWaiting = 0;
    bool sleeping = false;

    // What the loop reads without the mutex: "the queue is not empty" and "urgent messages
    // wait". Written under the mutex, and only when they change, on a cache line of their
    // own: a loop that polls them while it spins then costs the posting threads nothing.
    alignas(64) std::atomic<bool> pending{false};
    std::atomic<bool> urgent{false};

    // The loop's own: the messages it took from the queue in one go and has not handled yet.
    alignas(64) container::Queue<Message> batch;
    std::chrono::steady_clock::time_point lastTake;
    int lastTakeCount = 0;
};

} // namespace quorin::application
