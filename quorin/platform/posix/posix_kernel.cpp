/*
 * Builds sleeping, yielding, futex waits, the clock and a process-wide memory barrier on Linux
 * system calls, and thread-local slots on pthread keys. allocateSlot() enters each key that has an
 * end in a fixed table, which endSlotsOfThread() walks in the exiting thread. An end thus has two
 * possible callers, that walk and the key's own destructor, and clearing the value first keeps
 * both from running it for the same value.
 */
#include "quorin/platform/posix/PosixKernel.h"

#include <atomic>
#include <cerrno>
#include <linux/futex.h>
#include <linux/membarrier.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace quorin::platform::posix {

void PosixKernel::sleep(std::uint32_t milliseconds) {
    timespec rest{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    // An interrupted nanosleep writes the time left into `rest`, so the loop sleeps only the
    // remainder: 1500 ms starts as 1 s and 500000000 ns, and a signal after 1 s leaves about half
    // a second.
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}

bool PosixKernel::registerSerialization() {
    // The private expedited barrier interrupts only the processors that run this process's
    // threads; it has to be registered for once. Registering is cheap while the process has one
    // thread and waits for a grace period of the kernel (tens of milliseconds under load) once
    // it has more, so createThread() registers before the first thread is started.
    enum : int { Unknown, Registered, Unavailable };
    static std::atomic<int> state{Unknown};
    if (state.load(std::memory_order_acquire) == Unknown) {
        const bool registered =
            syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
        // Threads racing here may each register; registering again is harmless, so no lock is
        // needed.
        state.store(registered ? Registered : Unavailable, std::memory_order_release);
    }
    return state.load(std::memory_order_acquire) == Registered;
}

bool PosixKernel::serializeThreads() {
    return registerSerialization() &&
           syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0;
}

void PosixKernel::yieldThread() {
    sched_yield();
}

int PosixKernel::usableProcessors() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        return 1;
    }
    const int count = CPU_COUNT(&allowed);
    return count > 0 ? count : 1;
}

std::int64_t PosixKernel::monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

static_assert(sizeof(std::atomic<int>) == sizeof(int), "a futex is a plain int");

// Sleeps only if the word still equals `expected`, which the kernel checks atomically with respect
// to wakes. It also returns on a timeout or a signal without saying which, so the caller must read
// the word again. A negative timeout waits without limit.
void PosixKernel::waitOnWord(std::atomic<int>& word, int expected,
                             std::int64_t timeoutNanoseconds) {
    timespec timeout{static_cast<time_t>(timeoutNanoseconds / 1'000'000'000),
                     static_cast<long>(timeoutNanoseconds % 1'000'000'000)};
    syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAIT_PRIVATE, expected,
            timeoutNanoseconds >= 0 ? &timeout : nullptr, nullptr, 0);
}

void PosixKernel::wakeOnWord(std::atomic<int>& word) {
    syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

namespace {

struct SlotEnder {
    std::atomic<Kernel::SlotEnd> end{nullptr};
    pthread_key_t key{};
};
constexpr int enderCount = 8;
SlotEnder enders[enderCount];
std::atomic<int> endersReady{0};
std::atomic<int> endersUsed{0};

} // namespace

void endSlotsOfThread() {
    const int ready = endersReady.load(std::memory_order_acquire);
    for (int n = 0; n < ready && n < enderCount; ++n) {
        const Kernel::SlotEnd end = enders[n].end.load(std::memory_order_acquire);
        if (end == nullptr) {
            continue;
        }
        if (void* value = pthread_getspecific(enders[n].key)) {
            pthread_setspecific(enders[n].key, nullptr);
            end(value);
        }
    }
}

int PosixKernel::allocateSlot(SlotEnd atThreadEnd) {
    // The key's destructor runs the end for a thread that ends without a record of its own.
    pthread_key_t key{};
    if (pthread_key_create(&key, atThreadEnd) != 0) {
        return -1;
    }
    if (atThreadEnd != nullptr) {
        const int n = endersUsed.fetch_add(1, std::memory_order_acq_rel);
        // The ninth slot with an end draws n = 8 and is refused; slots without an end use no
        // entry.
        if (n >= enderCount) {
            pthread_key_delete(key);
            return -1;
        }
        enders[n].key = key;
        enders[n].end.store(atThreadEnd, std::memory_order_release);
        int expected = n;
        // Entries are published in order: the claimer of entry 2 spins until endersReady is 2,
        // then makes it 3, so the count never covers an entry still being filled. A failed
        // exchange overwrites `expected`, hence the reset.
        while (!endersReady.compare_exchange_weak(expected, n + 1, std::memory_order_acq_rel)) {
            expected = n;
        }
    }
    return static_cast<int>(key);
}

void PosixKernel::setSlot(int slot, void* value) {
    pthread_setspecific(static_cast<pthread_key_t>(slot), value);
}

void* PosixKernel::getSlot(int slot) {
    return pthread_getspecific(static_cast<pthread_key_t>(slot));
}

} // namespace quorin::platform::posix
