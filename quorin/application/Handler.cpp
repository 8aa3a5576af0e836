#include "quorin/application/Handler.h"

#include "quorin/application/Messenger.h"

namespace quorin::application {

Handler::~Handler() {
    if (Messenger* messenger = getOwner(); messenger != nullptr && messenger != this) {
        // The chain's reference is dropped on the way out; held once more, this object cannot
        // be destroyed a second time by it, whatever its count was.
        retain();
        messenger->removeHandler(this);
    }
    // Chainable's destructor unlinks it from any chain it is still in.
}

bool Handler::handleMessage(Message*) {
    return true;
}

} // namespace quorin::application
