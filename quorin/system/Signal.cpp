/*
 * Pairs an atomic flag with a kernel event, so a waiter that finds the flag true never enters the
 * kernel.
 */
#include "quorin/system/Signal.h"

#include "quorin/platform/Kernel.h"

namespace quorin::system {

Signal::Signal() : event(platform::kernel().createEvent()) {}

Signal::~Signal() {
    platform::kernel().destroyEvent(event);
}

void Signal::set() {
    // Pairs with the acquire in isSet(): seeing true means seeing earlier writes too.
    flag.store(true, std::memory_order_release);
    platform::kernel().setEvent(event);
}

void Signal::reset() {
    platform::kernel().resetEvent(event);
    flag.store(false, std::memory_order_release);
}

void Signal::pulse() {
    flag.store(false, std::memory_order_release);
    platform::kernel().pulseEvent(event);
}

void Signal::wait() {
    if (!isSet()) {
        platform::kernel().waitEvent(event);
    }
}

} // namespace quorin::system
