#pragma once

#include "quorin/Export.h"
#include "quorin/application/Handler.h"
#include "quorin/application/Message.h"

namespace quorin::application {

// How every loop hands a message to its target: the target's handleMessage() gets it, and the
// deliverer's reference is given up afterwards, also when the handler throws (the exception
// then goes on to the loop's caller). A message lent by `lender` goes back to it, any other to
// its pool. A message without a target is only given up. A message that carries a posted
// callable (Message::Invoke) runs it instead of the target's handleMessage().
//
// deliver() for a pooled record with code Message::Invoke: its callable runs, or, without
// one, its target gets it as any message; then the record is given up.
QUORIN_EXPORT void deliverInvoke(Message* message);

// Inline: the loops run it once per message, and their throughput is what bounds a stream of
// posts.
inline void deliver(Message* message, Message::Lender* lender = nullptr) {
    // A lent message is made bare by its loop, so only a record can carry a callable; the
    // check stays off the lent path, which streams of codes take.
    if (lender == nullptr && message->getWhat() == Message::Invoke) {
        deliverInvoke(message);
        return;
    }
    auto giveUp = [message, lender] {
        if (lender != nullptr) {
            lender->takeBack(message);
        } else {
            Message::releaseMessage(message);
        }
    };
    if (Handler* target = message->getTarget()) {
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
