#pragma once

#include "quorin/application/Message.h"

namespace quorin::application {

// How every loop hands a message to its target: the target's handleMessage() gets it, and the
// deliverer's reference is given up afterwards, also when the handler throws (the exception
// then goes on to the loop's caller). A message lent by `lender` goes back to it, any other to
// its pool. A message without a target is only given up.
void deliver(Message* message, Message::Lender* lender = nullptr);

} // namespace quorin::application
