#include "quorin/system/Ticker.h"

#include "quorin/platform/Kernel.h"

namespace quorin::system {

Ticker::Ticker() : thread(this), timer(platform::kernel().createTimer()) {}

Ticker::~Ticker() {
    stop();
    platform::kernel().destroyTimer(timer);
}

void Ticker::tick() {}

void Ticker::setPeriod(std::int32_t milliseconds) {
    period = milliseconds < 1 ? 1 : milliseconds;
    if (isActive() && timer != nullptr) {
        platform::kernel().setTimer(timer, static_cast<std::uint32_t>(period));
    }
}

void Ticker::start() {
    if (timer == nullptr) {
        return; // no timer to drive it: the ticker never ticks
    }
    active.store(true, std::memory_order_release);
    // Waiting for the body to begin means a stop() or destruction right after start() always
    // finds a thread to end. A thread that runs already is left alone.
    thread.start(true);
    platform::kernel().setTimer(timer, static_cast<std::uint32_t>(period));
}

void Ticker::stop() {
    if (timer == nullptr) {
        return;
    }
    active.store(false, std::memory_order_release);
    // A signal at once wakes the thread from its wait, so it sees the ticker inactive.
    platform::kernel().setTimer(timer, 1);
    if (Thread::current() == &thread) {
        return; // from tick(): the thread takes that signal next, and ends
    }
    thread.join();
    platform::kernel().cancelTimer(timer);
}

bool Ticker::TickerThread::run() {
    platform::Kernel& kernel = platform::kernel();
    for (;;) {
        kernel.waitTimer(ticker->timer);
        if (!ticker->isActive()) {
            break;
        }
        ticker->tick();
    }
    kernel.cancelTimer(ticker->timer);
    return true;
}

} // namespace quorin::system
