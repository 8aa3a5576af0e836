/*
 * Gives one message to its target's handler and then gives up the deliverer's reference on every
 * path: a normal return, an exception, or no target at all.
 */
#include "quorin/application/Delivery.h"

#include "quorin/application/Handler.h"

namespace quorin::application {

void deliver(Message* message, Message::Lender* lender) {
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
