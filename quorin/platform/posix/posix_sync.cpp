#include "quorin/platform/posix/PosixKernel.h"

#include <pthread.h>

namespace quorin::platform {

struct NativeLock {
    pthread_mutex_t mutex;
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
    auto* lock = new NativeLock;
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&lock->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    return lock;
}

void PosixKernel::lock(NativeLock* lock) {
    pthread_mutex_lock(&lock->mutex);
}

void PosixKernel::unlock(NativeLock* lock) {
    pthread_mutex_unlock(&lock->mutex);
}

void PosixKernel::destroyLock(NativeLock* lock) {
    if (lock != nullptr) {
        pthread_mutex_destroy(&lock->mutex);
        delete lock;
    }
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
