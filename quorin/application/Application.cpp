#include "quorin/application/Application.h"

#include "quorin/application/Delivery.h"
#include "quorin/platform/ThreadQueue.h"
#include "quorin/system/Signal.h"
#include "quorin/system/Thread.h"

#include <new>
#include <utility>

namespace quorin::application {
namespace {

using platform::NativeMessage;
using platform::ThreadQueue;

std::atomic<Application*> currentApplication{nullptr};

// Thread messages of the application's thread, all posted with ThreadQueue::postOwn(). Apart
// from a looper's, should a loop ever run the other inside one of its handlers.
// A framework message for the application or one of its handlers: the record in the first word.
constexpr std::uint32_t deliverCode = platform::message::User + 110;
// A message that is nothing but a code: the handler in the first word, the code in the second.
// The loop lends it a record of its own, so no record crosses between the cores.
constexpr std::uint32_t deliverBareCode = platform::message::User + 111;
// A posted callable: its record in the first word, held by the message alone.
constexpr std::uint32_t deliverCallable = platform::message::User + 112;
// Posted by run() to its own thread before anything else: proves the queue takes posts.
constexpr std::uint32_t probeCode = platform::message::User + 114;
// What a message becomes once it has been taken out of the thread's queue: the loop drops it.
constexpr std::uint32_t droppedCode = 0;

// What posts to the loop go through: the thread's queue record and id, read without a lock. A
// pair read across a change of thread (run() again on another thread) is caught by the post,
// which checks the record's owner and then goes by id.
inline ThreadQueue::Address loopAddress(const std::atomic<platform::QueueState*>& state,
                                        const std::atomic<std::uint32_t>& id) noexcept {
    const std::uint32_t threadId = id.load(std::memory_order_acquire);
    return ThreadQueue::Address{state.load(std::memory_order_acquire), threadId};
}

bool isApplications(const NativeMessage& native) noexcept {
    return ThreadQueue::isOwn(native) &&
           (native.code == deliverCode || native.code == deliverBareCode ||
            native.code == deliverCallable);
}

Handler* targetOf(const NativeMessage& native) noexcept {
    switch (native.code) {
    case deliverCode:
        return reinterpret_cast<Message*>(native.value)->getTarget();
    case deliverBareCode:
        return reinterpret_cast<Handler*>(native.value);
    default:
        return nullptr; // a callable is for the application itself, which is never removed
    }
}

// Gives back what one of the application's thread messages holds, undelivered.
void giveUp(const NativeMessage& native) noexcept {
    if (native.code == deliverCallable) {
        reinterpret_cast<Callable::Record*>(native.value)->release(); // never called
    } else if (native.code == deliverCode) {
        Message::releaseMessage(reinterpret_cast<Message*>(native.value));
    }
}

// Turns a waiting message for `context`, a handler leaving the application, into one the loop
// drops, and gives its record back.
void dropIfFor(NativeMessage& native, void* context) {
    if (isApplications(native) && targetOf(native) == static_cast<const Handler*>(context)) {
        giveUp(native);
        native = NativeMessage{nullptr, droppedCode, 0, 0};
    }
}

// Moves the application's waiting messages into `context`, the application's leftover, and
// drops the rest of what it posted (the probe).
void takeLeftover(NativeMessage& native, void* context) {
    if (!ThreadQueue::isOwn(native)) {
        return;
    }
    if (isApplications(native)) {
        try {
            static_cast<std::vector<NativeMessage>*>(context)->push_back(native);
        } catch (const std::bad_alloc&) {
            giveUp(native); // lost rather than left behind in a queue that outlives it
        }
    }
    native = NativeMessage{nullptr, droppedCode, 0, 0};
}

// Moves every message of `from` to the front of `to`, keeping their order.
void prepend(container::Queue<Message>& from, container::Queue<Message>& to) {
    container::Queue<Message> reversed;
    while (Message* message = from.popFront()) {
        reversed.pushFront(message);
    }
    while (Message* message = reversed.popFront()) {
        to.pushFront(message);
    }
}

// Moves the messages of `from` for `handler` to the end of `to`, keeping the order of the rest.
void takeOut(container::Queue<Message>& from, const Handler* handler,
             container::Queue<Message>& to) {
    container::Queue<Message> kept;
    while (Message* message = from.popFront()) {
        (message->getTarget() == handler ? to : kept).pushBack(message);
    }
    while (Message* message = kept.popFront()) {
        from.pushBack(message);
    }
}

bool isQuitFor(const Handler* application, const Handler* target, std::int32_t what) noexcept {
    return target == application && what == Message::Quit;
}

// Out of the loop's own code: the stream of codes that the loop's throughput is measured by
// should not carry the unwinding of a callable.
[[gnu::noinline]] void runCallable(Callable::Record* call) {
    call->runAndRelease();
}

} // namespace

Application::Application() {
    currentApplication.store(this, std::memory_order_release);
}

Application::Application(int argc, const char* const* argv) : Application() {
    if (argv == nullptr || argc <= 0) {
        return;
    }
    arguments.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) {
        arguments.emplace_back(argv[i]); // a null entry becomes an empty string
    }
}

Application::~Application() {
    closePosts();
    Application* self = this;
    currentApplication.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    // Nothing of this application waits in its thread's queue once run() has returned.
    for (const NativeMessage& native : leftover) {
        giveUp(native);
    }
    batch.clear();
    // The queue releases the urgent messages still waiting in it when it goes.
}

Application* Application::current() noexcept {
    return currentApplication.load(std::memory_order_acquire);
}

bool Application::onStart() {
    return true;
}

bool Application::onQuit() {
    return true;
}

bool Application::quitWithFailure() {
    failed.store(true, std::memory_order_release);
    return post(this, Message::Quit);
}

bool Application::queueUrgentMessage(Message* message) {
    bool first = false;
    {
        platform::BackoffLock::Held hold(lock);
        first = queue.getQueue().isEmpty();
        queue.getQueue().pushFront(message);
        urgent.store(true, std::memory_order_release);
    }
    // The loop watches `urgent` while it waits, so one wake-up per message that finds none
    // waiting: the loop takes all of them at once, and until it has, the first one's wake-up
    // is on its way. Nothing goes through the thread's queue.
    if (first) {
        ThreadQueue::wake(loopAddress(threadState, threadId));
    }
    return true;
}

bool Application::queueMessage(Message* message) {
    const ThreadQueue::Address id = loopAddress(threadState, threadId);
    // Nobody else holds a bare message with count 1, so which record the handler sees cannot
    // matter; a message someone keeps, or one with parameters, travels as it is.
    if (message->getCount() <= 1 && message->getParameters().isEmpty()) {
        const bool queued = ThreadQueue::postOwn(
            id, deliverBareCode, reinterpret_cast<std::uintptr_t>(message->getTarget()),
            message->getWhat());
        Message::releaseMessage(message);
        return queued;
    }
    if (ThreadQueue::postOwn(id, deliverCode, reinterpret_cast<std::uintptr_t>(message), 0)) {
        return true;
    }
    Message::releaseMessage(message);
    return false;
}

bool Application::queueCode(Handler* target, std::int32_t what) {
    if (!codesDirect.load(std::memory_order_relaxed)) {
        return Messenger::queueCode(target, what); // through the class's own queueMessage()
    }
    return ThreadQueue::postOwn(loopAddress(threadState, threadId), deliverBareCode,
                                reinterpret_cast<std::uintptr_t>(target), what);
}

bool Application::queueCallable(Callable::Record* call) {
    if (!codesDirect.load(std::memory_order_relaxed)) {
        return Messenger::queueCallable(call); // through the class's own queueMessage()
    }
    if (ThreadQueue::postOwn(loopAddress(threadState, threadId), deliverCallable,
                             reinterpret_cast<std::uintptr_t>(call), 0)) {
        return true;
    }
    call->release();
    return false;
}

struct Application::DropRequest {
    explicit DropRequest(Handler* handler) noexcept : handler(handler) {}
    Handler* handler;
    DropRequest* next = nullptr;
    system::Signal done;
};

void Application::dropMessagesFor(Handler* handler) {
    // Taken out under the lock, given back after it.
    container::Queue<Message> dropped;
    DropRequest request(handler);
    const bool onLoop = getThread() == system::Thread::current();
    bool wait = false;
    bool here = false;
    {
        platform::BackoffLock::Held hold(lock);
        takeOut(queue.getQueue(), handler, dropped);
        here = looping && onLoop;
        if (looping && !onLoop) {
            // Only the loop can reach the thread's queue. Without the wait, the handler would
            // be released while its messages still wait there, and the loop would call it.
            request.next = drops;
            drops = &request;
            urgent.store(true, std::memory_order_release);
            wait = true;
        } else if (!looping) {
            // Between runs what is left waits here, guarded by the lock.
            takeOut(batch, handler, dropped);
            std::erase_if(leftover, [handler](NativeMessage& native) {
                dropIfFor(native, handler);
                return native.code == droppedCode;
            });
        }
    }
    while (Message* message = dropped.popFront()) {
        Message::releaseMessage(message);
    }
    if (wait) {
        // Wakes a waiting loop; one that is busy finds `urgent` by itself.
        ThreadQueue::wake(loopAddress(threadState, threadId));
        request.done.wait();
    } else if (here) {
        dropOnLoop(handler); // `looping` changes only on this thread
    }
}

void Application::dropOnLoop(Handler* handler) {
    container::Queue<Message> dropped;
    takeOut(batch, handler, dropped);
    ThreadQueue::current().editQueued(&dropIfFor, handler);
    while (Message* message = dropped.popFront()) {
        Message::releaseMessage(message);
    }
}

void Application::endRun() {
    // Every post that answered true is in the thread's queue once the posts have stopped.
    stopPosts();
    ThreadQueue::current().watch(nullptr);
    ThreadQueue::current().editQueued(&takeLeftover, &leftover);
    DropRequest* waiting = nullptr;
    {
        platform::BackoffLock::Held hold(lock);
        looping = false;
        waiting = std::exchange(drops, nullptr);
    }
    // Removals that came in meanwhile: what they wait for is in `leftover` and `batch` now.
    while (DropRequest* request = waiting) {
        waiting = request->next;
        container::Queue<Message> dropped;
        takeOut(batch, request->handler, dropped);
        std::erase_if(leftover, [request](NativeMessage& native) {
            dropIfFor(native, request->handler);
            return native.code == droppedCode;
        });
        while (Message* message = dropped.popFront()) {
            Message::releaseMessage(message);
        }
        request->done.set(); // the request is gone once its remover wakes
    }
}

void Application::takeUrgent() {
    container::Queue<Message> urgentOnes;
    DropRequest* waiting = nullptr;
    {
        platform::BackoffLock::Held hold(lock);
        while (Message* message = queue.getQueue().popFront()) {
            urgentOnes.pushBack(message);
        }
        waiting = std::exchange(drops, nullptr);
        urgent.store(false, std::memory_order_relaxed);
    }
    prepend(urgentOnes, batch);
    while (DropRequest* request = waiting) {
        waiting = request->next;
        dropOnLoop(request->handler);
        request->done.set(); // the request is gone once its remover wakes
    }
}

bool Application::run() {
    codesDirect.store(!queueMessageOverridden(ownQueue), std::memory_order_relaxed);
    ThreadQueue& threadQueue = ThreadQueue::current();
    const std::uint32_t self = system::Thread::current()->getId();
    // A queue that refuses posts could never wake the loop: no run at all.
    if (!ThreadQueue::postOwn(self, probeCode, 0, 0)) {
        return false;
    }
    // What waited when the last run ended goes first, before any new post can be taken. From
    // here on, removals from other threads are the loop's to carry out.
    std::vector<NativeMessage> waited;
    {
        platform::BackoffLock::Held hold(lock);
        looping = true;
        waited.swap(leftover);
    }
    threadQueue.watch(&urgent);
    for (const NativeMessage& native : waited) {
        if (!ThreadQueue::postOwn(self, native.code, native.value, native.data)) {
            giveUp(native);
        }
    }
    threadState.store(threadQueue.address().state, std::memory_order_release);
    threadId.store(self, std::memory_order_release);

    // Posts are taken from before onStart(): what it starts may already ask for something (a
    // window closed as soon as it is shown), and that waits for the loop.
    resumePosts();
    setThread(system::Thread::current());
    if (!onStart()) {
        endRun();
        setThread(nullptr);
        // Without a thread no handler's removal would reach them: a later run() could hand
        // them to handlers that are gone.
        std::vector<NativeMessage> left;
        {
            platform::BackoffLock::Held hold(lock);
            left.swap(leftover);
        }
        for (const NativeMessage& native : left) {
            giveUp(native);
        }
        return false;
    }

    Message::Lender lender;
    NativeMessage native;
    ThreadQueue::Batch rest;
    try {
        for (;;) {
            if (urgent.load(std::memory_order_acquire) || !batch.isEmpty()) {
                if (urgent.load(std::memory_order_relaxed)) {
                    takeUrgent();
                }
                Message* message = batch.popFront();
                if (message == nullptr) {
                    continue;
                }
                if (isQuitFor(this, message->getTarget(), message->getWhat())) {
                    Message::releaseMessage(message);
                    break;
                }
                deliver(message);
                continue;
            }
            // The batch taken with the last get() is read in place, a call only per batch.
            if (!rest.take(native)) {
                if (!threadQueue.get(native, rest)) {
                    if (ThreadQueue::isQuit(native)) {
                        native = NativeMessage{}; // the system's quit, posted by someone else
                        continue;
                    }
                    // The queue has closed, with the thread: nothing can arrive any more.
                    endRun();
                    return false;
                }
            } else if (ThreadQueue::isQuit(native)) {
                continue; // as above
            }
            if (!rest.isOwn(native)) {
                // A window message, or a thread message from anywhere else: dropped.
                if (native.window != nullptr) {
                    threadQueue.dispatch(native);
                }
                continue;
            }
            if (native.code == deliverBareCode) {
                auto* target = reinterpret_cast<Handler*>(native.value);
                const auto what = static_cast<std::int32_t>(native.data);
                if (isQuitFor(this, target, what)) {
                    break;
                }
                if (target != nullptr) {
                    deliver(lender.lend(what, target), &lender);
                }
            } else if (native.code == deliverCallable) {
                runCallable(reinterpret_cast<Callable::Record*>(native.value));
            } else if (native.code == deliverCode) {
                auto* message = reinterpret_cast<Message*>(native.value);
                if (isQuitFor(this, message->getTarget(), message->getWhat())) {
                    Message::releaseMessage(message);
                    break;
                }
                deliver(message);
            }
            // Anything else (the probe, a dropped message) only made the loop look.
        }
    } catch (...) {
        // As a looper's loop that a handler ends: what is queued behind waits for the next
        // run(), and posts are refused until then.
        endRun();
        throw;
    }
    // What came after the quit message stays queued, for a later run(); what would come from
    // now on could not be delivered, so posts answer false until then, and none is still on
    // its way when the application is destroyed.
    endRun();
    onQuit();
    return !failed.exchange(false, std::memory_order_acq_rel);
}

} // namespace quorin::application
