#include "quorin/platform/win32/Win32.h"
#include "quorin/platform/win32/Win32Kernel.h"

namespace quorin::platform {

// A critical section: recursive for its holder. It spins a while before it sleeps, which is
// what the framework's short critical sections want.
struct NativeLock {
    CRITICAL_SECTION section;
};

// A manual-reset event. The system's own PulseEvent can miss a waiter that is briefly taken
// out of its wait (to run an asynchronous procedure call, for one), so a pulse is a generation
// count instead: a waiter remembers the generation it started under and leaves when the event
// is set or a pulse has come since, so a pulse wakes exactly the threads that were waiting.
struct NativeEvent {
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
    bool signalled = false;
    unsigned long long generation = 0;
};

} // namespace quorin::platform

namespace quorin::platform::win32 {

NativeLock* Win32Kernel::createLock() {
    auto* lock = new NativeLock;
    InitializeCriticalSectionAndSpinCount(&lock->section, 4000);
    return lock;
}

void Win32Kernel::lock(NativeLock* lock) {
    EnterCriticalSection(&lock->section);
}

void Win32Kernel::unlock(NativeLock* lock) {
    LeaveCriticalSection(&lock->section);
}

void Win32Kernel::destroyLock(NativeLock* lock) {
    if (lock != nullptr) {
        DeleteCriticalSection(&lock->section);
        delete lock;
    }
}

NativeEvent* Win32Kernel::createEvent() {
    return new NativeEvent;
}

void Win32Kernel::setEvent(NativeEvent* event) {
    AcquireSRWLockExclusive(&event->lock);
    event->signalled = true;
    ReleaseSRWLockExclusive(&event->lock);
    WakeAllConditionVariable(&event->changed);
}

void Win32Kernel::resetEvent(NativeEvent* event) {
    AcquireSRWLockExclusive(&event->lock);
    event->signalled = false;
    ReleaseSRWLockExclusive(&event->lock);
}

void Win32Kernel::pulseEvent(NativeEvent* event) {
    AcquireSRWLockExclusive(&event->lock);
    event->signalled = false;
    ++event->generation;
    ReleaseSRWLockExclusive(&event->lock);
    WakeAllConditionVariable(&event->changed);
}

void Win32Kernel::waitEvent(NativeEvent* event) {
    AcquireSRWLockExclusive(&event->lock);
    const unsigned long long started = event->generation;
    while (!event->signalled && event->generation == started) {
        SleepConditionVariableSRW(&event->changed, &event->lock, INFINITE, 0);
    }
    ReleaseSRWLockExclusive(&event->lock);
}

void Win32Kernel::destroyEvent(NativeEvent* event) {
    delete event;
}

} // namespace quorin::platform::win32
