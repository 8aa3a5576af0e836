#pragma once

#include "quorin/application/Handler.h"
#include "quorin/application/Message.h"

namespace quorin::application {

// How every loop hands a message to its target: the target's handleMessage() gets it, and the
// deliverer's reference is given up afterwards, also when the handler throws (the exception
// then goes on to the loop's caller). A message lent by `lender` goes back to it, any other to
// its pool. A message without a target is only given up. A message that carries a posted
// callable (Message::Invoke) runs it instead of the target's handleMessage().
//
// Inline: the loops run it once per message, and their throughput is what bounds a stream of
// posts.
inline void deliver(Message* message, Message::Lender* lender = nullptr) {
    auto giveUp = [message, lender] {
        if (lender != nullptr) {
            lender->takeBack(message);
        } else {
            Message::releaseMessage(message);
        }
    };
    if (Callable::Record* call = message->getCallable()) {
        // A posted callable runs in place of the handler; the message holds it meanwhile.
        try {
            call->run();
        } catch (...) {
            giveUp();
            throw;
        }
    } else if (Handler* target = message->getTarget()) {
        try {
            target->handleMessage(message);
        } catch (...) {
            giveUp();
            throw;
        }
    }
    giveUp();
}

} // namespace quorin::application
