#include "quorin/system/Thread.h"

#include "quorin/container/Chain.h"
#include "quorin/object/Exception.h"
#include "quorin/object/Startup.h"
#include "quorin/platform/Kernel.h"
#include "quorin/platform/ThreadQueue.h"
#include "quorin/system/Mutex.h"

namespace quorin::system {

// The process-wide thread state, created before main() in this order and destroyed in reverse.
struct ThreadStartup {
    // The registry: every thread that runs a framework body or has been adopted.
    struct Registry {
        container::Chain<Thread> threads;
        Mutex mutex;

        ~Registry() {
            // Adopted threads are never given up while the process runs; destroy them now,
            // while the mutex their destructor takes still exists. Started threads should have
            // ended by now and are no longer here.
            Mutex::Guard hold(mutex);
            for (Thread* thread = firstAdopted(); thread != nullptr; thread = firstAdopted()) {
                thread->adopted = false;
                threads.remove(thread); // the registry's reference
                thread->release();      // the adoption's reference: destroys it
            }
        }

        Thread* firstAdopted() const {
            for (Thread* thread : threads) {
                if (thread->adopted) {
                    return thread;
                }
            }
            return nullptr;
        }
    };

    struct CurrentSlot {
        int slot = platform::kernel().allocateSlot(nullptr);
    };

    // Adopts the main thread, so it is in the registry and its slot is set before main().
    struct MainThread {
        Thread* thread = Thread::current();
    };
};

namespace {

ThreadStartup::Registry registry QUORIN_STARTUP(QUORIN_STARTUP_THREAD_REGISTRY);
ThreadStartup::CurrentSlot currentSlot QUORIN_STARTUP(QUORIN_STARTUP_CURRENT_THREAD);
ThreadStartup::MainThread mainThread QUORIN_STARTUP(QUORIN_STARTUP_CURRENT_THREAD);

} // namespace

Thread::~Thread() {
    Mutex::Guard hold(registry.mutex);
    registry.threads.remove(this); // only when still linked, which a live thread never is here
    platform::kernel().closeThread(handle);
    handle = nullptr;
}

bool Thread::run() {
    return true;
}

Thread* Thread::mainThread() noexcept {
    return ::quorin::system::mainThread.thread;
}

std::uint32_t Thread::getId() const noexcept {
    Mutex::Guard hold(registry.mutex);
    return id;
}

bool Thread::start(bool wait) {
    platform::Kernel& kernel = platform::kernel();
    platform::NativeThread* created = nullptr;
    {
        Mutex::Guard hold(registry.mutex);
        if (handle != nullptr) {
            return true;
        }
        retain(); // the running body's reference, given up when it ends
        registry.threads.append(this);
        if (running.isSet()) {
            running.reset();
        }
        begun.reset();
        // Created suspended, so handle and id are in place before the body can read them.
        handle = kernel.createThread(&Thread::body, this, id);
        created = handle;
    }

    if (created == nullptr) {
        // Nothing will run: take back what the body would have given up.
        {
            Mutex::Guard hold(registry.mutex);
            registry.threads.remove(this);
        }
        release();
        return true;
    }
    kernel.resumeThread(created);
    if (wait) {
        begun.wait();
    }
    return true;
}

void Thread::body(void* argument) {
    auto* self = static_cast<Thread*>(argument);
    // The queue exists before the thread counts as running, so a post made as soon as start()
    // returns finds it.
    platform::ThreadQueue::current();
    platform::kernel().setSlot(currentSlot.slot, self);
    self->running.set();
    self->begun.set();

    try {
        self->run();
    } catch (const object::Exception& exception) {
        (void)exception.getMessage();
    } catch (...) {
    }

    if (self->running.isSet()) {
        self->running.reset();
    }
    platform::kernel().setSlot(currentSlot.slot, nullptr);

    // Leaving the registry, forgetting the handle and dropping the body's reference happen as
    // one step under the registry mutex: a joiner, or an owner restarting the thread, sees
    // either a thread that has not finished or one that is entirely done. Unless the body's
    // reference is the last: nobody else can then start or join the object, and destroying it
    // must not hold the mutex, since its destructor may wait for another thread whose own end
    // needs the mutex (a ticker or looper the object owns).
    bool last = false;
    {
        Mutex::Guard hold(registry.mutex);
        registry.threads.remove(self);
        self->id = 0;
        platform::kernel().closeThread(self->handle);
        self->handle = nullptr;
        last = self->getCount() == 1;
        if (!last) {
            self->release();
        }
    }
    if (last) {
        self->release();
    }
}

bool Thread::join() {
    if (current() == this) {
        return false;
    }
    // An adopted thread ends when whoever started it lets it; waiting for that could wait for
    // the very thread that waits here (the main thread waiting for a worker that joins it).
    platform::NativeThread* waitOn = nullptr;
    {
        Mutex::Guard hold(registry.mutex);
        if (handle != nullptr && !adopted) {
            waitOn = platform::kernel().duplicateThread(handle);
        }
    }
    if (waitOn == nullptr) {
        return false;
    }
    const bool ended = platform::kernel().waitThread(waitOn);
    platform::kernel().closeThread(waitOn);
    return ended;
}

Thread* Thread::current() {
    platform::Kernel& kernel = platform::kernel();
    if (auto* known = static_cast<Thread*>(kernel.getSlot(currentSlot.slot))) {
        return known;
    }
    const std::uint32_t callerId = kernel.currentThreadId();
    Thread* found = nullptr;
    {
        Mutex::Guard hold(registry.mutex);
        for (Thread* thread : registry.threads) {
            if (thread->id == callerId) {
                found = thread;
                break;
            }
        }
        if (found == nullptr) {
            // Adopt: the registry keeps the thread for the rest of the process.
            found = new Thread();
            found->adopted = true;
            found->handle = kernel.openCurrentThread();
            found->id = callerId;
            registry.threads.append(found);
        }
    }
    kernel.setSlot(currentSlot.slot, found);
    return found;
}

} // namespace quorin::system
