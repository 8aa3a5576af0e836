#pragma once

#include "quorin/Export.h"
#include "quorin/platform/NativeMessage.h"

namespace quorin::platform {

class ThreadQueue;

// The window system's side of one thread's message queue. The window backend attaches one to
// the queue of every thread that owns windows; the queue asks it for native events whenever it
// runs dry, and sleeps on its descriptor as well as on its own wake-up.
class QUORIN_EXPORT EventSource {
public:
    virtual ~EventSource() = default;

    // Readable when native events wait for this thread; -1 when there is nothing to watch.
    virtual int descriptor() = 0;
    // Moves the native events that have arrived into `queue` as window messages (with
    // queue.post()). Called on the owning thread; never blocks. The queue may sleep on
    // descriptor() right after, so no event the source has already read from it may be left
    // behind, and the descriptor must not stay readable once pumped.
    virtual void pump(ThreadQueue& queue) = 0;
    // Called only when the queue holds nothing else: a paint message for one of the thread's
    // windows with a non-empty update region, if there is one.
    virtual bool takePaint(NativeMessage& message) = 0;
    // Runs the procedure of the window `message` is addressed to (a message the thread's loop
    // took from its queue). Called on the owning thread.
    virtual void dispatch(const NativeMessage& message) = 0;
};

} // namespace quorin::platform
