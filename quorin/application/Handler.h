#pragma once

#include "quorin/Export.h"
#include "quorin/container/Chainable.h"
#include "quorin/object/Object.h"

#include <atomic>

namespace quorin::application {

class Message;
class Messenger;

// Anything that can receive a message. A handler belongs to at most one messenger, which
// delivers its messages on the messenger's thread.
//
// Every thread that posts to a handler reads its owner. The handler's own fields therefore
// fill a cache line by themselves, so the state of a derived class, which its messenger's
// thread writes while it handles messages, never shares a line with them.
class QUORIN_EXPORT alignas(64) Handler : public object::Object,
                                          public container::Chainable<Handler> {
    QUORIN_CLASS_PATH(Object, "Handler")

public:
    Handler() noexcept = default;
    // A handler is a place in a messenger's chain; copying one would copy its owner.
    Handler(const Handler&) = delete;
    Handler& operator=(const Handler&) = delete;
    // Leaves its messenger first, if it still has one.
    ~Handler() override;

    // Called with each message for this handler, on its messenger's thread. The message
    // belongs to the deliverer; retain() it to keep it past the call. The answer is not used
    // by any loop; the default does nothing and answers true.
    virtual bool handleMessage(Message* message);

    // The messenger whose chain holds this handler; null when none does.
    Messenger* getOwner() const noexcept { return owner.load(std::memory_order_acquire); }

private:
    friend class Messenger;

    // Read by posting threads, written by the messenger's own thread.
    std::atomic<Messenger*> owner{nullptr};
    // The rest of the line. The alignment alone does not keep a derived class off it: GCC and
    // Clang (the Itanium C++ ABI, mingw-w64's too) put a derived class's first fields into its
    // base's tail padding, and a counter there, written by the loop with every message, took
    // the line from every poster's read of `owner` and back: a third of a stream's rate.
    [[maybe_unused]] char
        restOfLine[64 - (sizeof(object::Object) + sizeof(container::Chainable<Handler>) +
                         sizeof(std::atomic<Messenger*>)) %
                            64];
};

} // namespace quorin::application
