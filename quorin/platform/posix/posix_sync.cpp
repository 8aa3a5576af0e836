#include "quorin/platform/BackoffLock.h"
#include "quorin/platform/posix/PosixKernel.h"

#include <atomic>
#include <pthread.h>

namespace quorin::platform {

// A recursive lock: a backoff lock with the owner and depth kept beside it. The framework's
// locks guard a few pointer moves, so a thread that finds one taken usually gets it after a
// short backoff, without the two system calls of sleeping and being woken.
struct NativeLock {
    BackoffLock lock;
    // Only the holder writes its own id here, so a thread reads its own id only while it holds
    // the lock.
    std::atomic<pthread_t> owner{};
    unsigned depth = 0;
};

// A manual-reset event. `generation` counts pulses: a waiter remembers the generation it started
// under and leaves when the event is set or a pulse has come since, so a pulse wakes exactly the
// threads that were waiting when it came.
struct NativeEvent {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
    bool signalled = false;
    unsigned long long generation = 0;
};

} // namespace quorin::platform

namespace quorin::platform::posix {

NativeLock* PosixKernel::createLock() {
    return new NativeLock;
}

void PosixKernel::lock(NativeLock* lock) {
    const pthread_t self = pthread_self();
    if (pthread_equal(lock->owner.load(std::memory_order_relaxed), self)) {
        ++lock->depth;
        return;
    }
    lock->lock.lock();
    lock->owner.store(self, std::memory_order_relaxed);
    lock->depth = 1;
}

void PosixKernel::unlock(NativeLock* lock) {
    if (--lock->depth == 0) {
        lock->owner.store(pthread_t{}, std::memory_order_relaxed);
        lock->lock.unlock();
    }
}

void PosixKernel::destroyLock(NativeLock* lock) {
    delete lock;
}

NativeEvent* PosixKernel::createEvent() {
    return new NativeEvent;
}

void PosixKernel::setEvent(NativeEvent* event) {
    pthread_mutex_lock(&event->mutex);
    event->signalled = true;
    pthread_cond_broadcast(&event->changed);
    pthread_mutex_unlock(&event->mutex);
}

void PosixKernel::resetEvent(NativeEvent* event) {
    pthread_mutex_lock(&event->mutex);
    event->signalled = false;
    pthread_mutex_unlock(&event->mutex);
}

void PosixKernel::pulseEvent(NativeEvent* event) {
    pthread_mutex_lock(&event->mutex);
    event->signalled = false;
    ++event->generation;
    pthread_cond_broadcast(&event->changed);
    pthread_mutex_unlock(&event->mutex);
}

void PosixKernel::waitEvent(NativeEvent* event) {
    pthread_mutex_lock(&event->mutex);
    const unsigned long long started = event->generation;
    while (!event->signalled && event->generation == started) {
        pthread_cond_wait(&event->changed, &event->mutex);
    }
    pthread_mutex_unlock(&event->mutex);
}

void PosixKernel::destroyEvent(NativeEvent* event) {
    if (event != nullptr) {
        pthread_cond_destroy(&event->changed);
        pthread_mutex_destroy(&event->mutex);
        delete event;
    }
}

} // namespace quorin::platform::posix
