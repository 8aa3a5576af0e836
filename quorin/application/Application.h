#pragma once

#include "quorin/Export.h"
#include "quorin/application/MessageQueue.h"
#include "quorin/application/Messenger.h"
#include "quorin/container/Queue.h"
#include "quorin/platform/BackoffLock.h"
#include "quorin/platform/WaitPolicy.h"
#include "quorin/system/Signal.h"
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
// they arrive, normal ones in the order they were posted.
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
    // Answers true after the quit message, false after quitWithFailure().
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
    // One normal message in the queue: its record, or, for a message that is nothing but a
    // code, no record and the code and target themselves (the loop makes the record).
    //
    // A posted callable travels as its record alone, in `record` with the lowest bit set (a
    // record is 16-byte aligned, a message never has that bit): a flag beside `what` made
    // every entry the loop takes a store the next load could not be forwarded from, which cost
    // a quarter of the loop's rate for codes.
    struct Entry {
        Message* record;
        Handler* target;
        std::int32_t what;
    };

    static Entry callEntry(Callable::Record* call) noexcept {
        return {reinterpret_cast<Message*>(reinterpret_cast<std::uintptr_t>(call) | 1U), nullptr,
                0};
    }
    // The callable an entry carries; null for a message.
    static Callable::Record* callOf(const Entry& entry) noexcept {
        const auto bits = reinterpret_cast<std::uintptr_t>(entry.record);
        return (bits & 1U) != 0 ? reinterpret_cast<Callable::Record*>(bits & ~std::uintptr_t{1})
                                : nullptr;
    }
    static void giveUp(const Entry& entry) noexcept;

    bool queueEntry(const Entry& entry);
    Entry next();
    bool refill();
    bool spin();
    void sleep();
    void takeUrgent();

    system::Signal signal;
    // Application's own queueMessage(), taken by the constructor; and whether the class of the
    // running application keeps it, so that post() may skip the record (set by run()).
    const void* ownQueue = ownQueueMessage();
    std::atomic<bool> codesDirect{false};
    // Set by quitWithFailure(), read when the quit message ends the loop.
    std::atomic<bool> failed{false};

    // The posters' side, guarded by `lock`: the normal messages in the order they came, the
    // sleeping flag, and the urgent messages, newest first. Posters fill `incoming` while the
    // loop works through `taken`; the loop swaps the two, so it takes the lock once per batch
    // and both vectors keep their capacity. A plain backoff lock beside what it guards, on
    // lines of their own: a poster in a run keeps the lock and the vector's end on its core,
    // and finds both on one line (a recursive mutex kept its lock in another object and its
    // owner beside the lock, which every post read before taking it). Nothing here locks it
    // twice.
    alignas(64) platform::BackoffLock lock;
    std::vector<Entry> incoming;
    bool sleeping = false;
    MessageQueue queue;

    // What the loop reads without the lock: "normal messages may wait" and "urgent messages
    // wait". Written only when they change, on a cache line of their own, so a loop that polls
    // them while it spins costs the posting threads nothing.
    alignas(64) std::atomic<bool> pending{false};
    std::atomic<bool> urgent{false};

    // The loop's own: urgent messages taken from the queue and normal ones taken from
    // `incoming`, not handled yet. Whatever is left when the loop ends stays for the next run()
    // or goes back to the pool with the application.
    alignas(64) container::Queue<Message> batch;
    std::vector<Entry> taken;
    std::size_t nextTaken = 0;
    std::size_t largestBatch;
    platform::WaitPolicy waitPolicy;

    std::vector<types::String> arguments;
};

} // namespace quorin::application
