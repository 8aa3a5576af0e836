#pragma once

#include "quorin/Export.h"
#include "quorin/application/MessageQueue.h"
#include "quorin/application/Messenger.h"
#include "quorin/container/Queue.h"
#include "quorin/platform/BackoffLock.h"
#include "quorin/platform/NativeMessage.h"
#include "quorin/platform/ThreadQueue.h"
#include "quorin/types/String.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quorin::application {

// The program's application: a messenger whose messages are handled by the main loop, run()
// on the thread that calls it (the main thread). The program derives its own class, creates
// one object of it, and runs it; onStart() builds the windows and threads, onQuit() takes
// them down.
//
// The loop ends when it takes a Message::Quit whose target is the application itself.
// Urgent messages (send() from another thread) are handled before every message waiting when
// they arrive, normal ones in the order they were posted. The loop is the thread's own message
// loop (platform::ThreadQueue), as a looper's is: window messages of windows that thread owns
// are dispatched from it too.
class QUORIN_EXPORT Application : public Messenger {
    QUORIN_CLASS_PATH(Messenger, "Application")

public:
    // Becomes the current application.
    Application();
    // Also keeps a copy of the program's arguments, main()'s argc and argv: argument 0 is the
    // program's name as the system gave it. A null argv or a negative count gives none.
    Application(int argc, const char* const* argv);
    // Messages still queued (those behind the quit message, say) go back to their pool.
    ~Application() override;

    bool queueUrgentMessage(Message* message) override;
    bool queueMessage(Message* message) override;
    bool isLooper() const override { return false; }

    // Called by run() before the loop starts; answering false ends run() at once with false.
    virtual bool onStart();
    // Called by run() when the quit message arrives, before it returns.
    virtual bool onQuit();

    // onStart(), then the main loop on the calling thread until the quit message. The
    // application takes posts from the moment run() is called, so what arrives while onStart()
    // runs is handled once the loop starts; when onStart() answers false it refuses them again,
    // and so it does from the quit message on (onQuit() included), until the next run().
    // Answers true after the quit message, false after quitWithFailure() (and, at once, when
    // the thread's queue takes no posts). A handler or callable that throws leaves run() with
    // its exception, and posts are refused from then on, as after the quit message; what
    // waits behind it is kept for the next run().
    bool run();
    // Asks the loop to end as the quit message does, with run() answering false: the program
    // cannot go on (its display has gone away, say). Any thread, from onStart() on.
    bool quitWithFailure();

    // The application constructed last and not yet destroyed; null when there is none.
    static Application* current() noexcept;

    // How many arguments the application was made with, and one of them; an index out of
    // range, or a null entry of argv, answers an empty view. The views stay valid while the
    // application lives. Any thread: the arguments never change.
    int getArgumentCount() const noexcept { return static_cast<int>(arguments.size()); }
    std::string_view getArgument(int index) const noexcept {
        return index >= 0 && index < getArgumentCount()
                   ? std::string_view(arguments[static_cast<std::size_t>(index)])
                   : std::string_view();
    }

protected:
    bool queueCode(Handler* target, std::int32_t what) override;
    bool queueCallable(Callable::Record* call) override;
    void dropMessagesFor(Handler* handler) override;

private:
    // The loop's end: posts stop, and what is still queued for the application leaves the
    // thread's queue for `leftover`, so that nothing of this application waits in a queue
    // that outlives it (the thread's).
    void endRun();
    void takeUrgent();
    // The loop's part of dropping what waits for a handler, on its own thread.
    void dropOnLoop(Handler* handler);
    // A removal from another thread while the loop runs: carried out by the loop, which alone
    // can reach the thread's queue, while the remover waits for `done`.
    struct DropRequest;

    // The thread run() runs on while it takes posts; 0 before the first run().
    std::atomic<std::uint32_t> threadId{0};
    // That thread's queue record, so posts skip the look-up by id (see loopAddress()).
    std::atomic<platform::QueueState*> threadState{nullptr};
    // Application's own queueMessage(), taken by the constructor; and whether the class of the
    // running application keeps it, so that post() may skip the record (set by run()).
    const void* ownQueue = ownQueueMessage();
    std::atomic<bool> codesDirect{false};
    // Set by quitWithFailure(), read when the quit message ends the loop.
    std::atomic<bool> failed{false};

    // Normal messages travel through the thread's own queue, in order; the urgent ones wait
    // here, newest first, since that queue only keeps order. The thread's queue watches
    // `urgent` while the loop waits (ThreadQueue::watch), and a send() that finds this empty
    // wakes it through its address; the loop looks at `urgent` before it takes each message,
    // so an urgent message goes ahead of every one waiting. On lines of their own: the loop reads
    // `urgent` once a message.
    alignas(64) platform::BackoffLock lock;
    MessageQueue queue;
    // Under `lock`: whether the loop takes messages (from run()'s start until what is left
    // has been taken out of the thread's queue), and the removals waiting for it.
    bool looping = false;
    DropRequest* drops = nullptr;
    alignas(64) std::atomic<bool> urgent{false};
    // The loop's own: the urgent messages taken from `queue`, not handled yet.
    alignas(64) container::Queue<Message> batch;
    // What was still queued when the loop last ended, in order, for the next run() or for
    // the destructor.
    std::vector<platform::NativeMessage> leftover;

    std::vector<types::String> arguments;
};

} // namespace quorin::application
