#include "quorin/application/Application.h"

#include "quorin/application/Delivery.h"
#include "quorin/platform/Kernel.h"
#include "quorin/system/Thread.h"

#include <new>

namespace quorin::application {
namespace {

std::atomic<Application*> currentApplication{nullptr};

// Room for this many normal messages in each of the two vectors from the start.
constexpr std::size_t initialCapacity = 64;
// How many entries past its own a post asks for, for writing, so the next posts of a run find
// their slots on this core.
constexpr std::size_t writeAhead = 8;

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

// Out of the loop's own code: the stream of codes that the loop's throughput is measured by
// should not carry the unwinding of a callable.
[[gnu::noinline]] void runCallable(Callable::Record* call) {
    call->runAndRelease();
}

} // namespace

Application::Application() : largestBatch(initialCapacity) {
    incoming.reserve(initialCapacity);
    taken.reserve(initialCapacity);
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
    for (std::size_t i = nextTaken; i < taken.size(); ++i) {
        giveUp(taken[i]);
    }
    for (const Entry& entry : incoming) {
        giveUp(entry);
    }
    batch.clear();
    // The queue releases the urgent messages still waiting in it when it goes.
}

void Application::giveUp(const Entry& entry) noexcept {
    if (Callable::Record* call = callOf(entry)) {
        call->release(); // never called
    } else {
        Message::releaseMessage(entry.record);
    }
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
    bool wake = false;
    {
        platform::BackoffLock::Held hold(lock);
        queue.getQueue().pushFront(message);
        urgent.store(true, std::memory_order_release);
        wake = platform::WaitPolicy::wakeNeeded(sleeping);
    }
    if (wake) {
        signal.set();
    }
    return true;
}

bool Application::queueMessage(Message* message) {
    // Nobody else holds a bare message with count 1, so which record the handler sees cannot
    // matter; a message someone keeps, or one with parameters, travels as it is.
    if (message->getCount() <= 1 && message->getParameters().isEmpty()) {
        const bool queued = queueEntry({nullptr, message->getTarget(), message->getWhat()});
        Message::releaseMessage(message);
        return queued;
    }
    if (queueEntry({message, nullptr, 0})) {
        return true;
    }
    Message::releaseMessage(message);
    return false;
}

bool Application::queueCode(Handler* target, std::int32_t what) {
    if (!codesDirect.load(std::memory_order_relaxed)) {
        return Messenger::queueCode(target, what); // through the class's own queueMessage()
    }
    return queueEntry({nullptr, target, what});
}

bool Application::queueCallable(Callable::Record* call) {
    if (!codesDirect.load(std::memory_order_relaxed)) {
        return Messenger::queueCallable(call); // through the class's own queueMessage()
    }
    if (queueEntry(callEntry(call))) {
        return true;
    }
    call->release();
    return false;
}

void Application::dropMessagesFor(Handler* handler) {
    // A callable is for the application itself, which is never removed.
    auto isFor = [handler](const Entry& entry) {
        return callOf(entry) == nullptr &&
               (entry.record != nullptr ? entry.record->getTarget() : entry.target) == handler;
    };
    // Taken out under the lock, given back after it.
    container::Queue<Message> dropped;
    {
        platform::BackoffLock::Held hold(lock);
        takeOut(queue.getQueue(), handler, dropped);
        for (Entry& entry : incoming) {
            if (isFor(entry)) {
                if (entry.record != nullptr) {
                    dropped.pushBack(entry.record);
                }
                entry = Entry{nullptr, nullptr, 0}; // the loop skips it
            }
        }
    }
    // The loop's own, only on its thread (the main loop's handlers are removed there).
    if (getThread() != system::Thread::current()) {
        while (Message* message = dropped.popFront()) {
            Message::releaseMessage(message);
        }
        return;
    }
    takeOut(batch, handler, dropped);
    for (std::size_t i = nextTaken; i < taken.size(); ++i) {
        if (isFor(taken[i])) {
            if (taken[i].record != nullptr) {
                dropped.pushBack(taken[i].record);
            }
            taken[i] = Entry{nullptr, nullptr, 0};
        }
    }
    while (Message* message = dropped.popFront()) {
        Message::releaseMessage(message);
    }
}

bool Application::queueEntry(const Entry& entry) {
    bool wake = false;
    {
        platform::BackoffLock::Held hold(lock);
        try {
            incoming.push_back(entry);
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (const std::size_t ahead = incoming.size() + writeAhead; ahead < incoming.capacity()) {
            platform::prefetchForWrite(incoming.data() + ahead);
        }
        // Only a loop that is asleep needs the event; a busy one finds the message by itself.
        wake = platform::WaitPolicy::wakeNeeded(sleeping);
    }
    // Only a hint for a loop that spins; whether it may sleep is decided under the lock.
    if (!pending.load(std::memory_order_relaxed)) {
        pending.store(true, std::memory_order_release);
    }
    if (wake) {
        signal.set();
    }
    return true;
}

bool Application::run() {
    // Posts are taken from before onStart(): what it starts may already ask for something (a
    // window closed as soon as it is shown), and that waits for the loop.
    codesDirect.store(!queueMessageOverridden(ownQueue), std::memory_order_relaxed);
    resumePosts();
    setThread(system::Thread::current());
    if (!onStart()) {
        setThread(nullptr);
        return false;
    }
    Message::Lender lender;
    for (;;) {
        const Entry entry = next();
        if (entry.target == this && entry.what == Message::Quit) {
            // What came after the quit message stays queued, for a later run(); what would
            // come from now on could not be delivered, so posts answer false until then, and
            // none is still on its way when the application is destroyed.
            Message::releaseMessage(entry.record);
            stopPosts();
            onQuit();
            return !failed.exchange(false, std::memory_order_acq_rel);
        }
        if (Callable::Record* call = callOf(entry)) {
            runCallable(call);
        } else if (entry.record != nullptr) {
            deliver(entry.record);
        } else if (entry.target != nullptr) {
            deliver(lender.lend(entry.what, entry.target), &lender);
        }
    }
}

// The next message to handle, waiting for one when none is queued: urgent messages first,
// then the normal ones in order.
Application::Entry Application::next() {
    bool maySpin = true;
    for (;;) {
        if (urgent.load(std::memory_order_acquire)) {
            takeUrgent();
        }
        if (Message* message = batch.popFront()) {
            waitPolicy.woke();
            return {message, message->getTarget(), message->getWhat()};
        }
        if (nextTaken < taken.size()) {
            waitPolicy.woke();
            Entry entry = taken[nextTaken++];
            if (entry.record != nullptr && callOf(entry) == nullptr) {
                entry.target = entry.record->getTarget();
                entry.what = entry.record->getWhat();
            }
            return entry;
        }
        if (pending.load(std::memory_order_acquire) && refill()) {
            continue;
        }
        // Spin once after work, not after a wake-up that found nothing.
        if (maySpin) {
            maySpin = false;
            if (spin()) {
                continue;
            }
        }
        sleep();
    }
}

// Takes the posters' vector in exchange for the used-up one. False when it held nothing.
bool Application::refill() {
    waitPolicy.gather();
    taken.clear();
    nextTaken = 0;
    // The vector the posters get next is grown here, outside the lock, to the largest batch
    // seen, so posts rarely grow a vector while they hold the lock, and a loop that has seen
    // its largest burst allocates nothing more.
    if (taken.capacity() < largestBatch) {
        taken.reserve(largestBatch);
    }
    {
        platform::BackoffLock::Held hold(lock);
        taken.swap(incoming);
        pending.store(false, std::memory_order_relaxed);
    }
    waitPolicy.took(taken.size());
    if (taken.capacity() > largestBatch) {
        largestBatch = taken.capacity();
    }
    return !taken.empty();
}

bool Application::spin() {
    return waitPolicy.spin([this] {
        return pending.load(std::memory_order_relaxed) || urgent.load(std::memory_order_relaxed);
    });
}

// The wait policy's rule: the signal a post sets stays set until the loop resets it after
// waking.
void Application::sleep() {
    if (!platform::WaitPolicy::decideToSleep(lock, sleeping, [this] {
            if (incoming.empty() && queue.getQueue().isEmpty()) {
                return true;
            }
            // A post whose poster has not set its hint yet: set it, so the next look takes it.
            pending.store(!incoming.empty(), std::memory_order_relaxed);
            urgent.store(!queue.getQueue().isEmpty(), std::memory_order_relaxed);
            return false;
        })) {
        return;
    }
    signal.wait();
    signal.reset();
}

// Moves the urgent messages in front of everything the loop holds, newest first.
void Application::takeUrgent() {
    container::Queue<Message> urgentOnes;
    {
        platform::BackoffLock::Held hold(lock);
        while (Message* message = queue.getQueue().popFront()) {
            urgentOnes.pushBack(message);
        }
        urgent.store(false, std::memory_order_relaxed);
    }
    prepend(urgentOnes, batch);
}

} // namespace quorin::application
