#pragma once

#include "quorin/Export.h"
#include "quorin/object/Object.h"

#include <atomic>

namespace quorin::platform {
struct NativeEvent;
}

namespace quorin::system {

// A flag paired with a manual-reset event: the framework's one way for a thread to wait for
// another. Waiters read the flag again after wait() returns.
class QUORIN_EXPORT Signal : public object::Object {
    QUORIN_CLASS_PATH(Object, "Signal")

public:
    Signal();
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    ~Signal() override;

    // Whether the signal is raised.
    bool isSet() const noexcept { return flag.load(std::memory_order_acquire); }
    // Flag true, then the event set: every waiter wakes, and later waits return at once.
    void set();
    // The event reset, then the flag false.
    void reset();
    // Flag false, then a pulse: wakes exactly the threads waiting at this moment.
    void pulse();
    // Waits for the event when the flag is false; returns at once when it is true.
    void wait();

private:
    // Read by other threads without a lock, so it is atomic; the event orders everything else.
    std::atomic<bool> flag{false};
    platform::NativeEvent* event;
};

} // namespace quorin::system
