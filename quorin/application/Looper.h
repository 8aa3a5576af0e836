#pragma once

#include "quorin/Export.h"
#include "quorin/application/Messenger.h"
#include "quorin/system/Mutex.h"
#include "quorin/system/Signal.h"
#include "quorin/system/Thread.h"

#include <atomic>
#include <cstdint>

namespace quorin::application {

// A messenger with a thread of its own, which runs the thread's message loop: the messages
// of the looper's handlers and the window messages of the windows the thread owns come
// through the same queue, so a window and its handlers live on one thread.
//
// Messages are handled in the order they were posted; a looper does not put urgent messages
// first. A class derived from Looper stops it in its own destructor, before its part of the
// object is gone, since the loop may still call its handlers until stop() returns, and posters
// may still call into the object until its posts are stopped.
//
// Every post that answers true is delivered: stopping (and destroying, from another thread)
// first stops the posts, so the quit message comes behind every post that was taken.
class QUORIN_EXPORT Looper : public Messenger {
    QUORIN_CLASS_PATH(Messenger, "Looper")

public:
    // The looper's thread; its body is the looper's loop.
    class LooperThread : public system::Thread {
        QUORIN_CLASS_PATH(Thread, "LooperThread")

    public:
        // The thread that runs `looper`'s loop.
        explicit LooperThread(Looper* looper) noexcept : looper(looper) {}
        bool run() override;
        // The looper whose loop it runs.
        Looper* getLooper() const noexcept { return looper; }

    private:
        Looper* looper; // not counted
    };

    Looper() = default;
    // Stops the thread first when there is one. On the looper's own thread (a handler let go
    // of the last reference) the loop ends as soon as that handler returns, and the messages
    // still queued go back to the pool undelivered.
    ~Looper() override;

    // Post `message` to the looper's thread. A message that cannot be posted (the loop has
    // ended, or has not started) goes back to its pool and the answer is false.
    bool queueUrgentMessage(Message* message) override;
    bool queueMessage(Message* message) override;
    // True: a looper delivers on a thread of its own.
    bool isLooper() const override { return true; }

    // Starts the thread and returns once its loop takes messages, and takes posts again. False
    // when the looper has a thread already, or the thread could not be started.
    bool start();
    // Stops taking posts, ends the loop after the messages already queued and waits for the
    // thread to end. Called on the looper's own thread (from a handler) it returns at once,
    // and the loop ends after that handler returns; the thread object is given up on the next
    // stop() or in the destructor. False when the looper has no thread. Any number of threads
    // may stop a looper at once: one gives its thread up, the others answer false once it has
    // ended.
    bool stop();
    // Whether the looper has a thread and that thread has not ended.
    bool isRunning() const noexcept;

protected:
    bool queueCode(Handler* target, std::int32_t what) override;
    bool queueCallable(Callable::Record* call) override;
    void dropMessagesFor(Handler* handler) override;

    // Held by start() and by stop() from another thread, so that they run one at a time; a
    // class that starts and stops the looper as part of more holds it around all of it. Never
    // taken on the looper's own thread, whose stop() another thread may be waiting for.
    system::Mutex& lifecycle() noexcept { return lifecycleMutex; }

private:
    void loop();
    bool postCode(std::uint32_t id, Handler* target, std::int32_t what);

    system::Signal ready;
    system::Mutex lifecycleMutex;
    // Looper's own queueMessage(), taken by the constructor; and whether the class of the
    // running looper keeps it, so that post() may skip the record (set by start()).
    const void* ownQueue = ownQueueMessage();
    std::atomic<bool> codesDirect{false};
    // The id of the thread while its loop takes messages; 0 before and after.
    std::atomic<std::uint32_t> threadId{0};
    // The running loop's flag for a destructor that runs on the loop's own thread; only that
    // thread touches it.
    bool* loopDestroyed = nullptr;
};

} // namespace quorin::application
