#pragma once

#include "quorin/Export.h"

#include <atomic>
#include <cstdint>

namespace quorin::platform {

// Opaque records owned by the backend. The framework holds pointers to them and hands them back;
// only the backend knows their layout.
struct NativeThread;
struct NativeLock;
struct NativeEvent;
struct NativeTimer;
struct NativeWaker;

// The operating-system services below the framework: threads, thread-local storage, locks,
// events and timers. One backend implements every operation; an operation it lacks is a
// compile error in the backend, not a link error in some program.
//
// Every operation may be called from any thread unless it says otherwise.
class QUORIN_EXPORT Kernel {
public:
    // A thread's body.
    using ThreadEntry = void (*)(void* argument);

    virtual ~Kernel() = default;

    // Threads.
    //
    // A new thread is created suspended: it runs `entry` only after resumeThread(), so that its
    // creator can store the handle and id before the body can look at them. `id` receives the
    // thread's id. Answers null (and leaves `id` 0) when the thread cannot be created.
    virtual NativeThread* createThread(ThreadEntry entry, void* argument, std::uint32_t& id) = 0;
    virtual void resumeThread(NativeThread* thread) = 0;
    // A handle to the calling thread, for threads the framework did not start.
    virtual NativeThread* openCurrentThread() = 0;
    // Blocks until the thread has ended; any number of threads may wait on one handle. Answers
    // false when the wait is impossible (waiting on the calling thread itself).
    virtual bool waitThread(NativeThread* thread) = 0;
    // A second handle to the same thread, to be closed on its own.
    virtual NativeThread* duplicateThread(NativeThread* thread) = 0;
    // Gives the handle up; the thread itself runs on.
    virtual void closeThread(NativeThread* thread) = 0;
    // A non-zero id, unique among the threads alive in the process.
    virtual std::uint32_t currentThreadId() = 0;
    // Sleeps the calling thread for `milliseconds`.
    virtual void sleep(std::uint32_t milliseconds) = 0;
    // Makes every other thread of the process pass a full memory barrier before it returns, so
    // a thread that does something rarely can pair its own barrier with the mere program order
    // of threads that do something often. Answers false, having done nothing, when the system
    // cannot; a backend that answers true once answers true on every later call.
    virtual bool serializeThreads() = 0;
    // Gives the rest of the calling thread's time slice to another thread that is ready to run.
    virtual void yieldThread() = 0;
    // How many processors the calling thread may run on (its affinity), at least 1. Spinning
    // for a value another thread will change is pointless when this is 1: that thread cannot
    // run until the spinner stops.
    virtual int usableProcessors() = 0;

    // Nanoseconds on a clock that only moves forward, unaffected by changes to the wall clock.
    virtual std::int64_t monotonicNanoseconds() = 0;

    // Address waits, the sleeping half of a lock whose other half is an atomic word: waitOnWord
    // sleeps only while `word` still holds `expected` (a change at any moment before the sleep
    // begins makes it return at once), for at most `timeoutNanoseconds` when that is not
    // negative, and may return early for no reason; wakeOnWord wakes one thread that sleeps on
    // `word`, the one that has slept longest first where the system can tell.
    virtual void waitOnWord(std::atomic<int>& word, int expected,
                            std::int64_t timeoutNanoseconds) = 0;
    virtual void wakeOnWord(std::atomic<int>& word) = 0;

    // Thread-local storage: one slot holds one pointer per thread, null until set. Answers -1
    // when the system has no slot left. When a thread ends with a value other than null in the
    // slot, `atThreadEnd` (when not null) is called with that value on the ending thread, after
    // the slot has been set to null, for threads the framework started and threads it did not
    // (std::thread, say) alike, but not for the thread whose exit ends the process. It must not
    // rely on thread_local variables: a thread of the Windows POSIX thread layer has lost them
    // by then, nor on the values of other slots.
    using SlotEnd = void (*)(void* value);
    virtual int allocateSlot(SlotEnd atThreadEnd) = 0;
    virtual void setSlot(int slot, void* value) = 0;
    virtual void* getSlot(int slot) = 0;

    // Recursive locks: the holder may lock again and must unlock as often.
    virtual NativeLock* createLock() = 0;
    virtual void lock(NativeLock* lock) = 0;
    virtual void unlock(NativeLock* lock) = 0;
    virtual void destroyLock(NativeLock* lock) = 0;

    // Manual-reset events, created non-signalled. pulse() wakes exactly the threads waiting at
    // that moment and leaves the event non-signalled; a thread that starts waiting afterwards
    // waits for the next set() or pulse().
    virtual NativeEvent* createEvent() = 0;
    virtual void setEvent(NativeEvent* event) = 0;
    virtual void resetEvent(NativeEvent* event) = 0;
    virtual void pulseEvent(NativeEvent* event) = 0;
    virtual void waitEvent(NativeEvent* event) = 0;
    virtual void destroyEvent(NativeEvent* event) = 0;

    // Auto-reset periodic timers: one wait consumes one signal, and periods that pass while
    // nobody waits leave at most one signal behind.
    virtual NativeTimer* createTimer() = 0;
    // Arms the timer: the first signal comes at once, then one every `periodMs` milliseconds.
    virtual void setTimer(NativeTimer* timer, std::uint32_t periodMs) = 0;
    // Disarms the timer, waits for its next signal, and destroys it.
    virtual void cancelTimer(NativeTimer* timer) = 0;
    virtual void waitTimer(NativeTimer* timer) = 0;
    virtual void destroyTimer(NativeTimer* timer) = 0;

    // Wakers: a wake-up any thread can raise and one thread sleeps on, possibly together with
    // a descriptor of its own (a window-system connection, say). A raised waker stays raised
    // until cleared, so a raise that comes before the sleep is never lost. Answers null when
    // the system has none to give.
    virtual NativeWaker* createWaker() = 0;
    virtual void raiseWaker(NativeWaker* waker) = 0;
    // Lowers the waker; answers whether it was raised.
    virtual bool clearWaker(NativeWaker* waker) = 0;
    // Sleeps until the waker is raised or `descriptor` (when not -1) becomes readable; returns
    // at once when either holds already. Leaves the waker raised. On Windows a descriptor is the
    // value of a waitable handle (wakerDescriptor answers one), and the calling thread's window
    // messages end the wait as well.
    virtual void waitWaker(NativeWaker* waker, int descriptor) = 0;
    // Readable while the waker is raised, for callers that sleep on it themselves.
    virtual int wakerDescriptor(NativeWaker* waker) = 0;
    // Destroys the waker; null is ignored.
    virtual void destroyWaker(NativeWaker* waker) = 0;
};

// A hint to the processor that the caller is spinning on a value another core will change.
inline void relax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Asks for the cache line at `address` in a state this core may write, ahead of a write. The
// compiler's own write prefetch on x86 is a plain prefetch unless the whole build targets newer
// processors, and a plain prefetch of a line another core has been reading brings it shared:
// the write then waits for a second trip, which costs more than no prefetch at all. Processors
// without PREFETCHW run it as a no-op. Never faults, whatever `address` holds.
inline void prefetchForWrite(const void* address) noexcept {
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetchw (%0)" : : "r"(address));
#else
    __builtin_prefetch(address, 1);
#endif
}

// Whether a trivially destructible thread_local variable can still be read and written while
// the kernel slots' ends run at a thread's end, so that it may mirror a slot's value for a read
// that costs no call. True with the GNU C library, which frees a thread's storage only after
// the slots' ends have run; false on Windows, whose POSIX thread layer frees a thread's
// thread_local storage before (see Kernel::allocateSlot).
#if defined(_WIN32)
inline constexpr bool threadLocalsOutliveSlotEnds = false;
#else
inline constexpr bool threadLocalsOutliveSlotEnds = true;
#endif

// The process's kernel backend. It is created on first use, so process-wide objects may use it
// while they are constructed before main(), and it is never destroyed.
QUORIN_EXPORT Kernel& kernel();

} // namespace quorin::platform
