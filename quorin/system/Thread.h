#pragma once

#include "quorin/Export.h"
#include "quorin/container/Chainable.h"
#include "quorin/object/Object.h"
#include "quorin/system/Signal.h"

#include <cstdint>

namespace quorin::platform {
struct NativeThread;
}

namespace quorin::system {

// One operating-system thread, reference counted. Every live thread is in the process's
// registry; threads the framework did not start are adopted the first time they ask for
// current(), and stay adopted until the process ends.
//
// A started thread holds a reference to its object until its body has ended, so an owner may
// release its own reference while the thread runs. An object whose body has ended can be
// started again.
class QUORIN_EXPORT Thread : public object::Object, public container::Chainable<Thread> {
    QUORIN_CLASS_PATH(Object, "Thread")

public:
    Thread() noexcept = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    ~Thread() override;

    // The thread's body. The default does nothing. Anything it throws is caught and dropped,
    // and the thread ends normally.
    virtual bool run();

    // Starts the thread; with `wait`, returns only after run() has begun. Answers true, also
    // when the thread was started already.
    bool start(bool wait);
    // Waits until the thread has ended. Answers false at once on the thread itself, on a
    // thread that was never started or has ended already, and on an adopted thread (one the
    // framework did not start, the main thread among them).
    bool join();
    // Whether the thread's body is running, and the system's id of the thread (0 once it has
    // ended, or before it started).
    bool isRunning() const noexcept { return running.isSet(); }
    std::uint32_t getId() const noexcept;

    // The Thread of the calling thread, adopting the calling thread when it has none.
    static Thread* current();
    // The object adopted for the main thread before main() ran.
    static Thread* mainThread() noexcept;

private:
    friend struct ThreadStartup;

    static void body(void* argument);

    Signal running;
    // Set once the body has begun and left set when it ends, so start(true) cannot miss a
    // body that starts and finishes before the starter looks.
    Signal begun;
    // Guarded by the registry mutex, like the count while the thread starts and ends.
    platform::NativeThread* handle = nullptr;
    std::uint32_t id = 0;
    bool adopted = false;
};

} // namespace quorin::system
