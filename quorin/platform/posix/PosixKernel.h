#pragma once

#include "quorin/platform/Kernel.h"

namespace quorin::platform::posix {

// The POSIX (Linux) kernel backend. Its operations live in posix_<area>.cpp, one file per area.
// Runs the ends of the calling thread's slots now (each once, with the value, the slot set to
// null first): the thread's record does this before it marks the thread ended, so whoever waits
// for the thread finds what the ends give back already given. The keys' own destructors run
// the ends for threads without a record.
void endSlotsOfThread();

class PosixKernel final : public Kernel {
public:
    NativeThread* createThread(ThreadEntry entry, void* argument, std::uint32_t& id) override;
    void resumeThread(NativeThread* thread) override;
    NativeThread* openCurrentThread() override;
    bool waitThread(NativeThread* thread) override;
    NativeThread* duplicateThread(NativeThread* thread) override;
    void closeThread(NativeThread* thread) override;
    std::uint32_t currentThreadId() override;
    void sleep(std::uint32_t milliseconds) override;
    bool serializeThreads() override;
    void yieldThread() override;
    int usableProcessors() override;
    std::int64_t monotonicNanoseconds() override;
    void waitOnWord(std::atomic<int>& word, int expected, std::int64_t timeoutNanoseconds) override;
    void wakeOnWord(std::atomic<int>& word) override;

    int allocateSlot(SlotEnd atThreadEnd) override;
    void setSlot(int slot, void* value) override;
    void* getSlot(int slot) override;

    NativeLock* createLock() override;
    void lock(NativeLock* lock) override;
    void unlock(NativeLock* lock) override;
    void destroyLock(NativeLock* lock) override;

    NativeEvent* createEvent() override;
    void setEvent(NativeEvent* event) override;
    void resetEvent(NativeEvent* event) override;
    void pulseEvent(NativeEvent* event) override;
    void waitEvent(NativeEvent* event) override;
    void destroyEvent(NativeEvent* event) override;

    NativeTimer* createTimer() override;
    void setTimer(NativeTimer* timer, std::uint32_t periodMs) override;
    void cancelTimer(NativeTimer* timer) override;
    void waitTimer(NativeTimer* timer) override;
    void destroyTimer(NativeTimer* timer) override;

    NativeWaker* createWaker() override;
    void raiseWaker(NativeWaker* waker) override;
    bool clearWaker(NativeWaker* waker) override;
    void waitWaker(NativeWaker* waker, int descriptor) override;
    int wakerDescriptor(NativeWaker* waker) override;
    void destroyWaker(NativeWaker* waker) override;

private:
    // Registers the process for serializeThreads() once; whether that succeeded.
    static bool registerSerialization();
};

} // namespace quorin::platform::posix
