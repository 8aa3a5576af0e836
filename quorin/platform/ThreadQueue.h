#pragma once

#include "quorin/Export.h"
#include "quorin/platform/NativeMessage.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace quorin::platform {

class EventSource;
// The record of one queue (ThreadQueue.cpp).
struct QueueState;

// The message queue of one thread: thread messages posted from any thread, and the window
// messages of the windows the thread owns. Any thread may post; only the owning thread takes.
// A post wakes a sleeping owner at once.
//
// Order: posted messages (thread and window messages alike) come out first-in, first-out; a
// paint message is made only when nothing else is waiting, so a steady repaint never starves
// input.
//
// Waiting: an owner whose queue runs dry asks its event source for native events, then for a
// paint, then looks for posts for up to a few tens of microseconds while such looks have
// recently paid (a reply usually comes within that time, and waking a sleeping core costs
// more; see WaitPolicy), and only then sleeps on its own wake-up and on the source's
// descriptor together. Posts to an owner that is not asleep make no system call.
class QUORIN_EXPORT ThreadQueue {
public:
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    // The calling thread's queue, made on first use; it lives until the thread ends.
    static ThreadQueue& current();
    // Posts a thread message to the queue of the thread with the given id. Answers false, and
    // queues nothing, when that thread has no queue (it never made one, or it has ended) or its
    // queue is closed.
    static bool postThread(std::uint32_t threadId, std::uint32_t code, std::uintptr_t value,
                           std::intptr_t data);

    // Posts a thread message marked as the framework's own, as postThread() does. Whatever
    // else reaches a queue (a raw thread message from anywhere, with any code and any words)
    // never carries the mark, so a loop that follows the words of its own messages as pointers
    // can tell them from the rest. A marked message is no window message: dispatch() leaves it.
    static bool postOwn(std::uint32_t threadId, std::uint32_t code, std::uintptr_t value,
                        std::intptr_t data);
    // Whether postOwn() queued this message.
    static bool isOwn(const NativeMessage& message) noexcept;

    // Where one thread's posts go, kept by a poster that posts to that thread again and again,
    // so each post goes straight to the queue's record without the look-up by id. It stays
    // safe to post through after the thread has ended: the record behind it is never freed,
    // and a post checks under its lock that the record still belongs to the thread with that
    // id, else it goes by id as postOwn(threadId, ...) does.
    struct Address {
        // The queue's record, and the id of the thread it belonged to when the address was
        // taken.
        QueueState* state = nullptr;
        std::uint32_t threadId = 0;
    };
    // Owning thread: this queue's address.
    Address address() const noexcept;
    // Any thread: wake() through an address; nothing when the thread behind it has ended.
    static void wake(Address to);
    // Owning thread: a flag of the loop's own (set by other threads, then wake() through the
    // address) that ends get()'s wait as a message would: while it is set and nothing is
    // queued, get() answers true with an empty thread message (code 0, no window), which a
    // loop drops after looking at its flag. Null stops watching. The flag must outlive the
    // watch.
    void watch(const std::atomic<bool>* flag) noexcept;
    // postOwn() through an address; a default address posts nothing and answers false.
    static bool postOwn(Address to, std::uint32_t code, std::uintptr_t value, std::intptr_t data);

    // The messages a loop was handed with the one get(first, rest) answered, read in place
    // rather than with a call per message. The queue keeps track of `next`: editQueued()
    // visits and mends what is still ahead of it, and any other take on this queue first
    // settles it, after which the batch is used up (so a loop run inside a handler of another
    // never hands out the same messages twice). One per loop, on the owning thread.
    class Batch {
    public:
        Batch() = default;
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        // Tells the queue that the rest of the batch goes back to it.
        ~Batch();

        // The next message as get() would hand it out (the quit message included: see
        // isQuit()); false when the batch is used up.
        bool take(NativeMessage& message) noexcept {
            if (next == end) {
                return false;
            }
            message = *next++;
            // As get() does: the lines a few messages ahead were written on the posters'
            // cores, and the first word of a thread message is often followed at once.
            if (end - next > readAhead) {
                __builtin_prefetch(next + readAhead);
            }
            if (end - next > prefetchAhead) {
                const NativeMessage& ahead = next[prefetchAhead];
                if (ahead.window == nullptr || ahead.window == own) {
                    const auto* record = reinterpret_cast<const char*>(ahead.value);
                    if (record != lastPrefetched) {
                        lastPrefetched = record;
                        __builtin_prefetch(record);
                        __builtin_prefetch(record + 64);
                    }
                }
            }
            return true;
        }
        // Whether postOwn() queued this message, as ThreadQueue::isOwn() tells.
        bool isOwn(const NativeMessage& message) const noexcept { return message.window == own; }

    private:
        friend class ThreadQueue;
        static constexpr std::ptrdiff_t readAhead = 16;
        static constexpr std::ptrdiff_t prefetchAhead = 3;

        NativeMessage* next = nullptr;
        NativeMessage* end = nullptr;
        const NativeWindow* own = nullptr;
        const char* lastPrefetched = nullptr;
        QueueState* lender = nullptr;
    };

    // Whether this is the quit message that makes get() answer false.
    static bool isQuit(const NativeMessage& message) noexcept {
        return message.window == nullptr && message.code == message::Quit;
    }

    // Any thread. False when the queue is closed.
    bool post(const NativeMessage& message);
    // Owning thread: waits for the next message. Answers false when it is the quit message.
    bool get(NativeMessage& message);
    // Owning thread: get(), and the messages taken from the posters together with `first`
    // lent in `rest` (whatever it held before goes back first). Answers false as get() does.
    bool get(NativeMessage& first, Batch& rest);
    // Owning thread: the next message without waiting; false when there is none. With `remove`
    // false the message stays queued.
    bool peek(NativeMessage& message, bool remove);
    // Any thread: makes a sleeping owner look again (after invalidating one of its windows, for
    // example) without queueing anything.
    void wake();
    // Owning thread: calls `visit` with every message waiting in the queue, in order, and with
    // `context`; it may change the message (into one its loop drops, say). Posts made meanwhile
    // wait behind them as usual. No lock is held while `visit` runs.
    void editQueued(void (*visit)(NativeMessage& message, void* context), void* context);
    // Owning thread: from now on posts fail. Messages already queued can still be taken with
    // peek(), so their owner can give back what they carry.
    void close();

    // Owning thread: plugs the window system in (null to unplug).
    void setEventSource(EventSource* source);
    // Owning thread: hands a message taken from this queue that is addressed to a window to
    // the window system, which runs the window's procedure. Does nothing with thread messages
    // or when no window system is plugged in.
    void dispatch(const NativeMessage& message);

private:
    friend struct CurrentQueue;

    explicit ThreadQueue(QueueState* state) noexcept : state(state) {}
    ~ThreadQueue();

    // Takes back the batch lent from `state`, if any, up to where its loop got.
    static void settle(QueueState& state) noexcept;

    QueueState* const state;
};

} // namespace quorin::platform
