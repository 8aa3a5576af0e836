#pragma once

#include "quorin/Export.h"
#include "quorin/application/Callable.h"
#include "quorin/application/Handler.h"
#include "quorin/container/Chain.h"

#include <atomic>
#include <cstdint>

namespace quorin::system {
class Thread;
}

namespace quorin::application {

class Application;
class Looper;
class Message;

// A handler that keeps a chain of handlers and delivers their messages on one thread. How a
// messenger takes a message in is its own business: the application queues it for its main
// loop, a looper posts it to its thread's message queue.
//
// The messenger is the first handler of its own chain; that link holds no reference.
class QUORIN_EXPORT Messenger : public Handler {
    QUORIN_CLASS_PATH(Handler, "Messenger")

public:
    Messenger();
    // Every handler still in the chain is removed (and released); handlers held elsewhere
    // survive without an owner.
    ~Messenger() override;

    // Each takes over the message's reference whether or not it succeeds: a message it refuses
    // goes back to its pool. Any thread.
    //
    // To be delivered before the messages already waiting.
    virtual bool queueUrgentMessage(Message* message) = 0;
    // To be delivered after the messages already waiting.
    virtual bool queueMessage(Message* message) = 0;
    // Whether this messenger is a Looper, which delivers on a thread of its own.
    virtual bool isLooper() const = 0;

    // Adds `handler` at the end of the chain, with a reference of its own; refuses null and
    // the messenger itself. The caller makes sure `handler` has no other owner. Called on the
    // messenger's thread, or before it has one.
    bool addHandler(Handler* handler);
    // Takes `handler` out of the chain; refuses null and the messenger itself. Releases the
    // handler, which may destroy it; the messenger becomes the preferred handler again when
    // `handler` was. Messages for the handler that wait to be delivered are dropped: by the
    // time the loop came to them, the handler might be gone. Called on the messenger's thread,
    // or before it has one.
    bool removeHandler(Handler* handler);
    // The handlers this messenger delivers to, in the order they were added.
    const container::Chain<Handler>& getHandlers() const noexcept { return handlers; }

    // The handler that gets messages posted without a target. Only removing it changes it.
    Handler* getPreferred() const noexcept { return preferred.load(std::memory_order_acquire); }

    // The thread this messenger delivers on; null while it has none, and then every post to
    // it is refused. Holds no reference.
    void setThread(system::Thread* thread) noexcept;
    system::Thread* getThread() const noexcept { return thread.load(std::memory_order_acquire); }

    // Delivers a pooled copy of `message`: to its target's messenger, or, without a target,
    // to this messenger's preferred handler. False, with nothing delivered, when the target
    // has no messenger or that messenger has no thread or has stopped taking posts. `message`
    // is not changed.
    bool postMessage(const Message& message);
    // Delivers a new message with code `what` and no parameters to `target`'s messenger.
    static bool post(Handler* target, std::int32_t what);
    // Runs `callable` on `looper`'s thread (for a gui::Window, the window's thread), in order
    // with the messages posted to the looper and its handlers: after every post that answered
    // before this one, before every post that answers after it. False, with the callable
    // destroyed uncalled, when the looper takes no posts (not started, stopped, going away) or
    // `callable` is empty. One that throws ends the loop as a throwing handler does; callables
    // still queued when a loop ends are destroyed uncalled on its thread.
    static bool post(Looper* looper, Callable callable);
    // Runs `callable` in the application's main loop, in order with the normal messages posted
    // to the application and its handlers (urgent ones, from send(), go ahead of both). False,
    // with the callable destroyed uncalled, whenever a post to the application is refused. One
    // that throws leaves run() with its exception, as a throwing handler does.
    static bool post(Application* application, Callable callable);
    // On the thread of `target`'s messenger, calls the target at once with a message on the
    // stack; from any other thread, queues a new message through queueUrgentMessage(): ahead
    // of those waiting at the application and at an interface root, in posting order at a
    // looper. Does not wait for the message to be handled.
    static bool send(Handler* target, std::int32_t what);

    // How many posting threads' count slots exist. A thread takes one with its first post and
    // gives it back when it ends, to the next thread that posts, so this is the largest number
    // of threads that have been posting at once, not the number that ever posted.
    static std::int32_t postSlotCount() noexcept;

protected:
    // Queues a message that is nothing but `what` for `target`, after the messages already
    // waiting, as post() does. A messenger whose queue can carry the code and the target
    // without a message record overrides it: the record would only be made on the posting
    // thread and given back on the delivering one, and moving it between the two processors'
    // caches costs more than the rest of the post. The default queues a new pooled message
    // with queueMessage(); an override goes that way too when queueMessage() is overridden
    // (see queueMessageOverridden()), so that what a class's queueMessage() watches or
    // filters is everything that arrives.
    virtual bool queueCode(Handler* target, std::int32_t what);

    // Queues a posted callable for this messenger's thread, after the messages already
    // waiting, taking over `call` whether or not it succeeds (a refused one is destroyed
    // uncalled). The default carries it in a Message::Invoke message through queueMessage(),
    // so a class's own queueMessage() sees it; a loop that keeps the record apart overrides
    // it, and goes that way too when queueMessage() is overridden.
    virtual bool queueCallable(Callable::Record* call);

    // Gives back the waiting messages for `handler`, which is leaving this messenger. Called
    // by removeHandler() on the messenger's thread, once no post for the handler can still be
    // on its way. The default has no queue of its own and does nothing.
    virtual void dropMessagesFor(Handler* handler);

    // Whether the class of this object overrides queueMessage() of the class whose
    // constructor took `own` (from ownQueueMessage()). Answers true where the compiler's
    // layout of virtual calls is not known here. Only for a fully constructed object.
    bool queueMessageOverridden(const void* own) const noexcept;
    // What a call of queueMessage() runs for this object now; in a constructor, that
    // constructor's class's own.
    const void* ownQueueMessage() const noexcept;

    // Stops and starts taking posts, for a messenger whose loop can end and start again.
    // Stopping waits out the posts that other threads had begun: once it returns, every post
    // that answered true is in the queue, and every later one answers false. A send() on the
    // messenger's own thread still calls its target. Messengers take posts from construction.
    void stopPosts() noexcept;
    void resumePosts() noexcept;
    bool takesPosts() const noexcept { return accepting.load(std::memory_order_seq_cst); }

    // Stops taking posts: the messenger and every handler in its chain lose their owner, so
    // posts from now on answer false, and posts that other threads had begun are waited out.
    // A messenger class calls it first in its destructor, once it needs no more posts itself:
    // a poster may be inside its queue operations until then, and they must still be whole.
    // Later calls do nothing.
    void closePosts() noexcept;

private:
    static Messenger* ownerForPost(const Handler* target) noexcept;
    static bool postCallable(Messenger* to, Callable& callable);

    std::atomic<system::Thread*> thread{nullptr};
    std::atomic<bool> accepting{true};
    bool postsClosed = false;
    container::Chain<Handler> handlers;
    // Read by posting threads (postMessage() without a target), written on this thread.
    std::atomic<Handler*> preferred;
};

} // namespace quorin::application
