#include "quorin/application/Looper.h"

#include "quorin/application/Delivery.h"
#include "quorin/application/Message.h"
#include "quorin/platform/NativeMessage.h"
#include "quorin/platform/ThreadQueue.h"

namespace quorin::application {
namespace {

using platform::NativeMessage;
using platform::ThreadQueue;

// Thread messages of a looper's thread.
// A framework message for one of the looper's handlers: the record in the first word.
constexpr std::uint32_t deliverCode = platform::message::User + 100;
// Posted by the loop to itself before it reports ready: proves the queue takes posts.
constexpr std::uint32_t probeCode = platform::message::User + 101;
// A message that is nothing but a code, for one of the looper's handlers: the handler in the
// first word, the code in the second. Its record stays with the poster, and the loop takes one
// of its own: a record that crosses to the loop's core and comes back when it is reused costs
// two or three cache-line trips between cores per message, more than all the rest of a post.
constexpr std::uint32_t deliverBareCode = platform::message::User + 102;
// A posted callable: its record in the first word, held by the message alone.
constexpr std::uint32_t deliverCallable = platform::message::User + 103;

// The record of a posted callable; null for anything else.
Callable::Record* carriedCallable(const NativeMessage& native) {
    return ThreadQueue::isOwn(native) && native.code == deliverCallable
               ? reinterpret_cast<Callable::Record*>(native.value)
               : nullptr;
}

// The record of a framework message; null for anything else, whatever its code: a thread
// message that the framework did not queue carries no record, only words.
Message* carried(const NativeMessage& native) {
    return ThreadQueue::isOwn(native) && native.code == deliverCode
               ? reinterpret_cast<Message*>(native.value)
               : nullptr;
}

// A thread message the loop drops.
constexpr std::uint32_t droppedCode = 0;

// Turns a waiting message for `context`, a handler leaving the looper, into one the loop
// drops, and gives its record back.
void dropIfFor(NativeMessage& native, void* context) {
    if (!ThreadQueue::isOwn(native)) {
        return;
    }
    const auto* handler = static_cast<const Handler*>(context);
    if (native.code == deliverBareCode &&
        reinterpret_cast<const Handler*>(native.value) == handler) {
        native = NativeMessage{nullptr, droppedCode, 0, 0};
    } else if (Message* message = carried(native);
               message != nullptr && message->getTarget() == handler) {
        Message::releaseMessage(message);
        native = NativeMessage{nullptr, droppedCode, 0, 0};
    }
}

} // namespace

bool Looper::LooperThread::run() {
    looper->loop();
    return true;
}

Looper::~Looper() {
    system::Thread* thread = getThread();
    if (thread != nullptr && thread == system::Thread::current()) {
        stopPosts();
        // Destroyed by one of its own handlers (its last reference went there): the loop cannot
        // be waited for from inside it, so it leaves as soon as that handler returns, without
        // touching this object again. The running body keeps the thread object until it ends.
        if (loopDestroyed != nullptr) {
            *loopDestroyed = true;
        }
        setThread(nullptr);
        thread->release();
    } else if (thread != nullptr) {
        stop();
    }
    closePosts();
}

bool Looper::queueUrgentMessage(Message* message) {
    return queueMessage(message);
}

bool Looper::postCode(std::uint32_t id, Handler* target, std::int32_t what) {
    return id != 0 && ThreadQueue::postOwn(id, deliverBareCode,
                                           reinterpret_cast<std::uintptr_t>(target), what);
}

bool Looper::queueCode(Handler* target, std::int32_t what) {
    if (!codesDirect.load(std::memory_order_relaxed)) {
        return Messenger::queueCode(target, what); // through the class's own queueMessage()
    }
    return postCode(threadId.load(std::memory_order_acquire), target, what);
}

bool Looper::queueCallable(Callable::Record* call) {
    if (!codesDirect.load(std::memory_order_relaxed)) {
        return Messenger::queueCallable(call); // through the class's own queueMessage()
    }
    const std::uint32_t id = threadId.load(std::memory_order_acquire);
    if (id != 0 &&
        ThreadQueue::postOwn(id, deliverCallable, reinterpret_cast<std::uintptr_t>(call), 0)) {
        return true;
    }
    call->release();
    return false;
}

bool Looper::queueMessage(Message* message) {
    const std::uint32_t id = threadId.load(std::memory_order_acquire);
    // Nobody else holds a bare message with count 1, so which record the handler sees cannot
    // matter; a message someone keeps, or one with parameters, travels as it is.
    if (id != 0 && message->getCount() <= 1 && message->getParameters().isEmpty()) {
        const bool posted = postCode(id, message->getTarget(), message->getWhat());
        Message::releaseMessage(message);
        return posted;
    }
    if (id != 0 &&
        ThreadQueue::postOwn(id, deliverCode, reinterpret_cast<std::uintptr_t>(message), 0)) {
        return true;
    }
    Message::releaseMessage(message);
    return false;
}

bool Looper::isRunning() const noexcept {
    system::Thread* thread = getThread();
    return thread != nullptr && thread->isRunning();
}

void Looper::dropMessagesFor(Handler* handler) {
    // Only the loop's own thread can reach its queue; a loop that has ended has given back
    // everything that was left.
    system::Thread* thread = getThread();
    if (thread == nullptr || thread != system::Thread::current() ||
        threadId.load(std::memory_order_acquire) == 0) {
        return;
    }
    ThreadQueue::current().editQueued(&dropIfFor, handler);
}

bool Looper::start() {
    if (getThread() != nullptr) {
        return false; // on the looper's own thread too, which must not wait for the lock
    }
    system::Mutex::Guard hold(lifecycleMutex);
    if (getThread() != nullptr) {
        return false;
    }
    codesDirect.store(!queueMessageOverridden(ownQueue), std::memory_order_relaxed);
    // Cleared for every run, so a restarted looper waits for its new loop too.
    ready.reset();
    auto* thread = new LooperThread(this);
    setThread(thread);
    thread->start(true);
    // The loop sets `ready` on every way out, so a thread that is not running and never set
    // it was never created.
    if (thread->isRunning() || ready.isSet()) {
        ready.wait();
    }
    if (threadId.load(std::memory_order_acquire) != 0) {
        resumePosts();
        return true;
    }
    // No loop: the thread could not start, or its queue refused the probe.
    thread->join();
    setThread(nullptr);
    thread->release();
    return false;
}

bool Looper::stop() {
    system::Thread* thread = getThread();
    if (thread == nullptr) {
        return false;
    }
    if (thread == system::Thread::current()) {
        // From a handler: another thread may hold the lock while it waits for this one.
        stopPosts();
        if (const std::uint32_t id = threadId.load(std::memory_order_acquire); id != 0) {
            ThreadQueue::postThread(id, platform::message::Quit, 0, 0);
        }
        return true; // the loop ends once the running handler returns
    }
    system::Mutex::Guard hold(lifecycleMutex);
    thread = getThread();
    if (thread == nullptr) {
        return false; // another stop() gave it up meanwhile
    }
    // Posts stop first: every post taken so far is queued ahead of the quit message.
    stopPosts();
    if (const std::uint32_t id = threadId.load(std::memory_order_acquire); id != 0) {
        ThreadQueue::postThread(id, platform::message::Quit, 0, 0);
    }
    thread->join();
    // Ended now, or ended before (stopped earlier from its own thread, or a handler threw).
    setThread(nullptr);
    thread->release();
    return true;
}

void Looper::loop() {
    ThreadQueue& queue = ThreadQueue::current();
    const std::uint32_t self = system::Thread::current()->getId();
    // Set by the destructor when a handler destroys the looper from inside the loop.
    bool destroyed = false;
    loopDestroyed = &destroyed;
    // Whatever way the loop ends (a handler may throw), posts stop and what is still queued
    // goes back to the pool.
    struct Closing {
        ThreadQueue& queue;
        Looper& looper;
        const bool& destroyed;
        ~Closing() {
            if (!destroyed) {
                looper.threadId.store(0, std::memory_order_release);
                looper.loopDestroyed = nullptr;
            }
            queue.close();
            NativeMessage left;
            while (queue.peek(left, true)) {
                if (Callable::Record* call = carriedCallable(left)) {
                    call->release(); // never called
                } else {
                    Message::releaseMessage(carried(left));
                }
            }
        }
    } closing{queue, *this, destroyed};

    if (!ThreadQueue::postThread(self, probeCode, 0, 0)) {
        ready.set(); // start() sees no thread id and gives up
        return;
    }
    threadId.store(self, std::memory_order_release);
    ready.set();

    Message::Lender lender;
    NativeMessage native;
    while (!destroyed && queue.get(native)) {
        if (!ThreadQueue::isOwn(native)) {
            // A window message, or a thread message from anywhere else: dropped.
            if (native.window != nullptr) {
                queue.dispatch(native);
            }
            continue;
        }
        if (native.code == deliverBareCode) {
            auto* target = reinterpret_cast<Handler*>(native.value);
            if (target == nullptr) {
                continue;
            }
            deliver(lender.lend(static_cast<std::int32_t>(native.data), target), &lender);
            continue;
        }
        if (native.code == deliverCallable) {
            if (auto* call = reinterpret_cast<Callable::Record*>(native.value)) {
                call->runAndRelease();
            }
            continue;
        }
        if (Message* message = carried(native)) {
            deliver(message);
        }
    }
}

} // namespace quorin::application
