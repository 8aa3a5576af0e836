#include "quorin/application/Application.h"

#include "quorin/platform/Kernel.h"
#include "quorin/system/Thread.h"

#include <chrono>

namespace quorin::application {
namespace {

std::atomic<Application*> currentApplication{nullptr};

// How long the loop keeps looking for a post after it ran dry, before it sleeps: an answer to
// a message it just handled usually comes sooner than a sleeping core wakes.
constexpr std::chrono::microseconds spinTime{50};
constexpr std::chrono::microseconds gatherTime{8};
constexpr int batchLimit = 256;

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

Application::Application() {
    currentApplication.store(this, std::memory_order_release);
}

Application::~Application() {
    Application* self = this;
    currentApplication.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    batch.clear();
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
    ++urgentWaiting;
    urgent.store(true, std::memory_order_release);
    pending.store(true, std::memory_order_release);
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
    queue.getQueue().pushBack(message);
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

// The next message to handle, waiting for one when none is queued. The loop takes the whole
// queue in one go and works through it without the mutex; urgent messages that arrive
// meanwhile are moved in front of what it still holds.
Message* Application::next() {
    bool maySpin = true;
    for (;;) {
        if (urgent.load(std::memory_order_acquire)) {
            takeUrgent();
        }
        if (Message* message = batch.popFront()) {
            return message;
        }
        if (pending.load(std::memory_order_acquire)) {
            gather();
            mutex.lock();
            // A bounded batch keeps the posters' wait for the mutex short however long the
            // queue has grown. Urgent messages are at the front, so they are taken first.
            container::Queue<Message>& shared = queue.getQueue();
            int taken = 0;
            for (; taken < batchLimit && !shared.isEmpty(); ++taken) {
                batch.pushBack(shared.popFront());
            }
            lastTakeCount = taken;
            urgentWaiting = urgentWaiting > taken ? urgentWaiting - taken : 0;
            urgent.store(urgentWaiting > 0, std::memory_order_relaxed);
            pending.store(!shared.isEmpty(), std::memory_order_relaxed);
            mutex.unlock();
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

// Taking the queue moves its cache lines to this thread, and the next posts have to fetch them
// back, which costs more the fewer messages each take brings. While the takes bring several
// messages each (a stream of posts), the loop therefore takes the queue at most once per
// gathering time, so each take brings a batch; a take that brought one message (a
// conversation, or a post to an idle loop) is not held back.
void Application::gather() {
    auto now = std::chrono::steady_clock::now();
    if (lastTakeCount > 1) {
        const auto due = lastTake + gatherTime;
        while (now < due) {
            platform::relax();
            now = std::chrono::steady_clock::now();
        }
    }
    lastTake = now;
}

bool Application::spin() const {
    const auto until = std::chrono::steady_clock::now() + spinTime;
    do {
        for (int i = 0; i < 64; ++i) {
            if (pending.load(std::memory_order_relaxed)) {
                return true;
            }
            platform::relax();
        }
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

// The decision to sleep is made under the mutex, after a last look at the queue, and a post
// that finds the loop asleep sets the signal, which stays set until the loop resets it after
// waking: a post at any moment after that look wakes the loop, and a loop with an empty queue
// waits without spinning.
void Application::sleep() {
    mutex.lock();
    if (!queue.getQueue().isEmpty()) {
        mutex.unlock();
        return;
    }
    sleeping = true;
    mutex.unlock();
    signal.wait();
    signal.reset();
}

void Application::takeUrgent() {
    mutex.lock();
    container::Queue<Message>& shared = queue.getQueue();
    container::Queue<Message> urgentOnes;
    for (; urgentWaiting > 0; --urgentWaiting) {
        urgentOnes.pushBack(shared.popFront());
    }
    urgent.store(false, std::memory_order_relaxed);
    pending.store(!shared.isEmpty(), std::memory_order_relaxed);
    mutex.unlock();
    prepend(urgentOnes, batch);
}

void Application::putBack() {
    takeUrgent();
    mutex.lock();
    prepend(batch, queue.getQueue());
    pending.store(!queue.getQueue().isEmpty(), std::memory_order_relaxed);
    mutex.unlock();
}

} // namespace quorin::application
