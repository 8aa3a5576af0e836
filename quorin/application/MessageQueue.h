#pragma once

#include "quorin/Export.h"
#include "quorin/application/Message.h"
#include "quorin/container/Queue.h"
#include "quorin/object/Object.h"

namespace quorin::application {

// A queue of messages that owns them: destroying it releases every message still waiting.
// Not thread-safe; its owner guards it.
class QUORIN_EXPORT MessageQueue : public object::Object {
    QUORIN_CLASS_PATH(Object, "MessageQueue")

public:
    MessageQueue() noexcept = default;
    ~MessageQueue() override { queue.clear(); }

    // The queue itself, newest message first.
    container::Queue<Message>& getQueue() noexcept { return queue; }
    const container::Queue<Message>& getQueue() const noexcept { return queue; }

private:
    container::Queue<Message> queue;
};

} // namespace quorin::application
