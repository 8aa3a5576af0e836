#pragma once

#include "quorin/Export.h"
#include "quorin/object/Object.h"
#include "quorin/system/Thread.h"

#include <atomic>
#include <cstdint>

namespace quorin::platform {
struct NativeTimer;
}

namespace quorin::system {

// Calls tick() at a fixed period on a thread of its own. The first tick comes as soon as the
// ticker starts. Periods that pass while tick() still runs are skipped, never made up in a
// burst.
//
// tick() runs on the ticker's thread, so what it touches must be safe to touch from there. A
// class that overrides tick() calls stop() in its own destructor: by the time this class's
// destructor stops the thread, the derived part is gone.
class QUORIN_EXPORT Ticker : public object::Object {
    QUORIN_CLASS_PATH(Object, "Ticker")

public:
    // The timer loop: waits for each period, then ticks while the ticker is active.
    class TickerThread : public Thread {
        QUORIN_CLASS_PATH(Thread, "TickerThread")

    public:
        // The thread that runs `ticker`.
        explicit TickerThread(Ticker* ticker) noexcept : ticker(ticker) {}
        bool run() override;

    private:
        Ticker* ticker; // the ticker this thread is embedded in; not counted
    };

    // Inactive, with a period of 1000 ms.
    Ticker();
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;
    // Stops the ticker first.
    ~Ticker() override;

    // Called on the ticker's thread once per period. The default does nothing.
    virtual void tick();

    // Milliseconds, at least 1. While the ticker is active the new period starts at once,
    // with a tick.
    void setPeriod(std::int32_t milliseconds);
    std::int32_t getPeriod() const noexcept { return period; }

    // Starts ticking, with a first tick at once. Starting an active ticker restarts its
    // period. Returns once the thread runs, so a stop() right after still finds it.
    void start();
    // Stops ticking and waits until the thread has ended: no tick() runs after stop() returns
    // (unless stop() is called from tick() itself, which ends the thread after that tick).
    // Harmless on a ticker that is not ticking.
    void stop();
    // Whether the ticker is ticking.
    bool isActive() const noexcept { return active.load(std::memory_order_acquire); }

private:
    TickerThread thread;
    std::int32_t period = 1000;
    // Read by the ticker's thread after every timer signal.
    std::atomic<bool> active{false};
    platform::NativeTimer* timer;
};

} // namespace quorin::system
