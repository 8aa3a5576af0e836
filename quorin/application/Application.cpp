#include "quorin/application/Application.h"

#include "quorin/platform/Kernel.h"
#include "quorin/system/Thread.h"

#include <chrono>
#include <new>

namespace quorin::application {
namespace {

std::atomic<Application*> currentApplication{nullptr};

// How long the loop keeps looking for a post after it ran dry, before it sleeps: an answer to
// a message it just handled usually comes sooner than a sleeping core wakes.
constexpr std::chrono::microseconds spinTime{50};
constexpr std::chrono::microseconds gatherTime{8};
constexpr std::chrono::microseconds shortGatherTime{2};
// Room for this many posts in each of the two vectors from the start; both grow to the largest
// batch seen, outside the mutex.
constexpr std::size_t initialCapacity = 64;
// How many messages ahead the loop asks for the records it will handle. The records were
// written on the posting cores; enough of them on their way at once hides the time each takes
// to come over.
constexpr std::size_t prefetchAhead = 12;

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

} // namespace

Application::Application() : largestBatch(initialCapacity) {
    incoming.reserve(initialCapacity);
    taken.reserve(initialCapacity);
    currentApplication.store(this, std::memory_order_release);
}

Application::~Application() {
    Application* self = this;
    currentApplication.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    urgentTaken.clear();
    for (std::size_t i = nextTaken; i < taken.size(); ++i) {
        Message::releaseMessage(taken[i]);
    }
    for (Message* message : incoming) {
        Message::releaseMessage(message);
    }
    // The queue releases what still waits in it when it goes.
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

bool Application::queueUrgentMessage(Message* message) {
    mutex.lock();
    queue.getQueue().pushFront(message);
    urgent.store(true, std::memory_order_release);
    const bool wake = sleeping;
    if (wake) {
        sleeping = false;
    }
    mutex.unlock();
    if (wake) {
        signal.set();
    }
    return true;
}

bool Application::queueMessage(Message* message) {
    mutex.lock();
    try {
        incoming.push_back(message);
    } catch (const std::bad_alloc&) {
        mutex.unlock();
        Message::releaseMessage(message);
        return false;
    }
    if (!pending.load(std::memory_order_relaxed)) {
        pending.store(true, std::memory_order_release);
    }
    // Only a loop that is asleep needs the event; a busy one finds the message by itself.
    const bool wake = sleeping;
    if (wake) {
        sleeping = false;
    }
    mutex.unlock();
    if (wake) {
        signal.set();
    }
    return true;
}

bool Application::run() {
    if (!onStart()) {
        return false;
    }
    setThread(system::Thread::current());
    for (;;) {
        Message* message = next();
        Handler* target = message->getTarget();
        if (target == this && message->getWhat() == Message::Quit) {
            // What came after the quit message stays queued for the destructor to release.
            putBack();
            Message::releaseMessage(message);
            onQuit();
            return true;
        }
        if (target != nullptr) {
            try {
                target->handleMessage(message);
            } catch (...) {
                Message::releaseMessage(message);
                putBack();
                throw;
            }
        }
        Message::releaseMessage(message);
    }
}

// The next message to handle, waiting for one when none is queued. The loop takes all the
// normal posts in one swap and works through them without the mutex; urgent messages that
// arrive meanwhile go in front of what it still holds.
Message* Application::next() {
    bool maySpin = true;
    for (;;) {
        if (urgent.load(std::memory_order_acquire)) {
            takeUrgent();
        }
        if (Message* message = urgentTaken.popFront()) {
            return message;
        }
        if (nextTaken < taken.size()) {
            if (nextTaken + prefetchAhead < taken.size()) {
                // For writing: the loop gives the record back to its pool, which writes it,
                // and a line fetched for reading would cost a second trip then.
                const auto* ahead = reinterpret_cast<const char*>(taken[nextTaken + prefetchAhead]);
                __builtin_prefetch(ahead, 1);
                __builtin_prefetch(ahead + sizeof(Message) - 1, 1);
            }
            return taken[nextTaken++];
        }
        if (pending.load(std::memory_order_acquire)) {
            gather();
            taken.clear();
            nextTaken = 0;
            // The vector the posters get next grows here, outside the mutex, to the largest
            // batch seen, so a post rarely grows it while it holds the mutex.
            if (taken.capacity() < largestBatch) {
                try {
                    taken.reserve(largestBatch);
                } catch (const std::bad_alloc&) {
                    // The posters grow it themselves, or give up on the post.
                }
            }
            mutex.lock();
            taken.swap(incoming);
            pending.store(false, std::memory_order_relaxed);
            mutex.unlock();
            lastTakeCount = taken.size();
            if (taken.capacity() > largestBatch) {
                largestBatch = taken.capacity();
            }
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

// Taking the posts moves the vector and the mutex to this thread, and the next posts have to
// fetch them back, which costs more the fewer messages each take brings. While the takes bring
// several messages each (a stream of posts), the loop therefore takes at most once per
// gathering time, so each take brings a batch; a take that brought one message (a
// conversation, or a post to an idle loop) is not held back.
void Application::gather() {
    auto now = std::chrono::steady_clock::now();
    const auto due = lastTake + (lastTakeCount > 1 ? gatherTime : shortGatherTime);
    while (now < due) {
        platform::relax();
        now = std::chrono::steady_clock::now();
    }
    lastTake = now;
}

bool Application::spin() const {
    const auto until = std::chrono::steady_clock::now() + spinTime;
    do {
        for (int i = 0; i < 64; ++i) {
            if (pending.load(std::memory_order_relaxed) || urgent.load(std::memory_order_relaxed)) {
                return true;
            }
            platform::relax();
        }
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

// The decision to sleep is made under the mutex, after a last look at both queues, and a post
// that finds the loop asleep sets the signal, which stays set until the loop resets it after
// waking: a post at any moment after that look wakes the loop, and a loop with nothing queued
// waits without spinning.
void Application::sleep() {
    mutex.lock();
    if (!incoming.empty() || !queue.getQueue().isEmpty()) {
        // A post whose flag the loop has just cleared, or has not seen: look again.
        pending.store(!incoming.empty(), std::memory_order_relaxed);
        urgent.store(!queue.getQueue().isEmpty(), std::memory_order_relaxed);
        mutex.unlock();
        return;
    }
    sleeping = true;
    mutex.unlock();
    signal.wait();
    signal.reset();
}

// Moves the urgent messages that arrived since the last look in front of those taken before.
void Application::takeUrgent() {
    container::Queue<Message> arrived;
    mutex.lock();
    container::Queue<Message>& shared = queue.getQueue();
    while (Message* message = shared.popFront()) {
        arrived.pushBack(message);
    }
    urgent.store(false, std::memory_order_relaxed);
    mutex.unlock();
    prepend(arrived, urgentTaken);
}

// The loop ends: everything it has not handled goes to the queue, in the order it would have
// handled it, for the destructor to release.
void Application::putBack() {
    takeUrgent();
    mutex.lock();
    container::Queue<Message>& shared = queue.getQueue();
    while (Message* message = urgentTaken.popFront()) {
        shared.pushBack(message);
    }
    for (; nextTaken < taken.size(); ++nextTaken) {
        shared.pushBack(taken[nextTaken]);
    }
    for (Message* message : incoming) {
        shared.pushBack(message);
    }
    incoming.clear();
    pending.store(false, std::memory_order_relaxed);
    urgent.store(false, std::memory_order_relaxed);
    mutex.unlock();
}

} // namespace quorin::application
