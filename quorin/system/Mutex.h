#pragma once

#include "quorin/Export.h"
#include "quorin/object/Object.h"

namespace quorin::platform {
struct NativeLock;
}

namespace quorin::system {

// A recursive lock: the thread that holds it may lock it again.
class QUORIN_EXPORT Mutex : public object::Object {
    QUORIN_CLASS_PATH(Object, "Mutex")

public:
    Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    ~Mutex() override;

    // Takes and gives back the mutex; false on failure.
    bool lock();
    bool unlock();

    // Holds a mutex from its construction to the end of its scope, however the scope is left.
    class Guard {
    public:
        // Takes `mutex`; the destructor gives it back.
        explicit Guard(Mutex& mutex) : mutex(mutex) { mutex.lock(); }
        ~Guard() { mutex.unlock(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        Mutex& mutex;
    };

private:
    platform::NativeLock* criticalSection;
};

} // namespace quorin::system
