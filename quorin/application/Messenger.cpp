#include "quorin/application/Messenger.h"

#include "quorin/application/Message.h"
#include "quorin/system/Thread.h"

namespace quorin::application {

Messenger::Messenger() : preferred(this) {
    handlers.append(this); // takes a reference...
    release();             // ...that the self-link must not hold
    owner.store(this, std::memory_order_release);
}

Messenger::~Messenger() {
    // Removing the self-link releases once; this keeps that from reaching zero again.
    retain();
    handlers.remove(this);
    owner.store(nullptr, std::memory_order_release);
    while (Handler* handler = handlers.first()) {
        handler->owner.store(nullptr, std::memory_order_release);
        handlers.remove(handler);
    }
    preferred = nullptr;
}

bool Messenger::addHandler(Handler* handler) {
    if (handler == nullptr || handler == this) {
        return false;
    }
    handlers.append(handler);
    handler->owner.store(this, std::memory_order_release);
    return true;
}

bool Messenger::removeHandler(Handler* handler) {
    if (handler == nullptr || handler == this) {
        return false;
    }
    if (handler->getOwner() == this) {
        handler->owner.store(nullptr, std::memory_order_release);
    }
    if (preferred == handler) {
        preferred = this;
    }
    handlers.remove(handler); // may destroy it
    return true;
}

void Messenger::setThread(system::Thread* deliverer) noexcept {
    thread.store(deliverer, std::memory_order_release);
}

bool Messenger::postMessage(const Message& message) {
    Handler* target = message.getTarget();
    Messenger* deliverer = this;
    if (target == nullptr) {
        target = preferred;
    } else if (Messenger* owner = target->getOwner(); owner != this) {
        if (owner == nullptr) {
            return false;
        }
        deliverer = owner;
    }
    if (deliverer->getThread() == nullptr) {
        return false;
    }
    Message* copy = Message::newMessage(message);
    copy->setTarget(target);
    return deliverer->queueMessage(copy);
}

bool Messenger::post(Handler* target, std::int32_t what) {
    Messenger* owner = target != nullptr ? target->getOwner() : nullptr;
    if (owner == nullptr || owner->getThread() == nullptr) {
        return false;
    }
    return owner->queueCode(target, what);
}

bool Messenger::queueCode(Handler* target, std::int32_t what) {
    return queueMessage(Message::newMessage(what, target));
}

bool Messenger::send(Handler* target, std::int32_t what) {
    Messenger* owner = target != nullptr ? target->getOwner() : nullptr;
    if (owner == nullptr) {
        return false;
    }
    system::Thread* deliverer = owner->getThread();
    if (deliverer != nullptr && deliverer == system::Thread::current()) {
        Message message(what, target);
        target->handleMessage(&message);
        return true;
    }
    if (deliverer == nullptr) {
        return false;
    }
    return owner->queueUrgentMessage(Message::newMessage(what, target));
}

} // namespace quorin::application
