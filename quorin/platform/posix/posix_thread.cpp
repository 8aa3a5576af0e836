#include "quorin/platform/posix/PosixKernel.h"

#include <atomic>
#include <pthread.h>

namespace quorin::platform {

// One record per operating-system thread. It is shared by every handle to the thread and by the
// thread itself, and freed when the last of them lets go, so a waiter never outlives it.
struct NativeThread {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
    bool resumed = false;
    bool ended = false;
    std::atomic<int> references{1};
    std::uint32_t id = 0;
    Kernel::ThreadEntry entry = nullptr;
    void* argument = nullptr;
};

} // namespace quorin::platform

namespace quorin::platform::posix {
namespace {

std::atomic<std::uint32_t> nextThreadId{1};

void releaseRecord(NativeThread* record) {
    if (record->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        pthread_cond_destroy(&record->changed);
        pthread_mutex_destroy(&record->mutex);
        delete record;
    }
}

void markEnded(NativeThread* record) {
    pthread_mutex_lock(&record->mutex);
    record->ended = true;
    pthread_cond_broadcast(&record->changed);
    pthread_mutex_unlock(&record->mutex);
}

// The calling thread's own record: made when the thread starts or when it first asks for its
// id. Its destructor runs when the thread exits, which is what tells waiters that the thread of
// an adopted handle has ended.
struct CurrentThread {
    NativeThread* record = nullptr;
    // Kept when the record goes: the ends of kernel slots run after this destructor and may
    // still ask for the thread's id.
    std::uint32_t id = 0;

    NativeThread* get() {
        if (record == nullptr) {
            record = new NativeThread();
            record->id = nextThreadId.fetch_add(1, std::memory_order_relaxed);
            id = record->id;
        }
        return record;
    }

    ~CurrentThread() {
        if (record != nullptr) {
            endSlotsOfThread();
            markEnded(record);
            releaseRecord(record);
            record = nullptr;
        }
    }
};

thread_local CurrentThread currentThread;

void* trampoline(void* argument) {
    auto* record = static_cast<NativeThread*>(argument);
    currentThread.record = record; // the thread's own reference, dropped at thread exit
    currentThread.id = record->id;

    pthread_mutex_lock(&record->mutex);
    while (!record->resumed) {
        pthread_cond_wait(&record->changed, &record->mutex);
    }
    pthread_mutex_unlock(&record->mutex);

    record->entry(record->argument);
    return nullptr;
}

} // namespace

NativeThread* PosixKernel::createThread(ThreadEntry entry, void* argument, std::uint32_t& id) {
    id = 0;
    auto* record = new NativeThread();
    record->references.store(2, std::memory_order_relaxed); // the handle and the thread
    record->id = nextThreadId.fetch_add(1, std::memory_order_relaxed);
    record->entry = entry;
    record->argument = argument;

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread{};
    registerSerialization();
    const int error = pthread_create(&thread, &attributes, trampoline, record);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        record->references.store(1, std::memory_order_relaxed);
        releaseRecord(record);
        return nullptr;
    }
    id = record->id;
    return record;
}

void PosixKernel::resumeThread(NativeThread* thread) {
    pthread_mutex_lock(&thread->mutex);
    thread->resumed = true;
    pthread_cond_broadcast(&thread->changed);
    pthread_mutex_unlock(&thread->mutex);
}

NativeThread* PosixKernel::openCurrentThread() {
    NativeThread* record = currentThread.get();
    record->references.fetch_add(1, std::memory_order_relaxed);
    return record;
}

bool PosixKernel::waitThread(NativeThread* thread) {
    if (thread == currentThread.record) {
        return false;
    }
    pthread_mutex_lock(&thread->mutex);
    while (!thread->ended) {
        pthread_cond_wait(&thread->changed, &thread->mutex);
    }
    pthread_mutex_unlock(&thread->mutex);
    return true;
}

NativeThread* PosixKernel::duplicateThread(NativeThread* thread) {
    thread->references.fetch_add(1, std::memory_order_relaxed);
    return thread;
}

void PosixKernel::closeThread(NativeThread* thread) {
    if (thread != nullptr) {
        releaseRecord(thread);
    }
}

std::uint32_t PosixKernel::currentThreadId() {
    return currentThread.id != 0 ? currentThread.id : currentThread.get()->id;
}

} // namespace quorin::platform::posix
