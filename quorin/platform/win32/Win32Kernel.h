/*
 * Gives the framework its threads, thread slots, locks, events, timers and wakers on Windows, as
 * one class that overrides the Kernel interface. Objects are passed as raw opaque pointers that
 * release nothing by themselves, so what a create call returns has to go to the matching destroy
 * or close call. The class has no data member of its own.
 */
#pragma once

#include "quorin/platform/Kernel.h"

namespace quorin::platform::win32 {

// The Win32 kernel backend. Its operations live in win32_<area>.cpp, one file per area.
class Win32Kernel final : public Kernel {
public:
    NativeThread* createThread(ThreadEntry entry, void* argument, std::uint32_t& id) override;
    void resumeThread(NativeThread* thread) override;
    NativeThread* openCurrentThread() override;
    bool waitThread(NativeThread* thread) override;
    NativeThread* duplicateThread(NativeThread* thread) override;
    void closeThread(NativeThread* thread) override;
    std::uint32_t currentThreadId() override;
    void sleep(std::uint32_t milliseconds) override;
    void yieldThread() override;
    int usableProcessors() override;
    // Signed 64-bit nanoseconds reach about 292 years, so differences between two readings do not
    // overflow in practice.
    std::int64_t monotonicNanoseconds() override;
    bool serializeThreads() override;
    // The timeout is in nanoseconds, while sleep and setTimer take milliseconds: 5 ms is 5 there
    // and 5000000 here.
    void waitOnWord(std::atomic<int>& word, int expected, std::int64_t timeoutNanoseconds) override;
    void wakeOnWord(std::atomic<int>& word) override;

    // The slot is a plain number and its value an untyped pointer, so the users of one slot must
    // agree on what it points to.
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
};

} // namespace quorin::platform::win32
