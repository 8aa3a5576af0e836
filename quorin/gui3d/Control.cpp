/*
 * Prepares a control's message once, at construction, and posts it through whichever root holds
 * the view at the moment of firing.
 */
#include "quorin/gui3d/Control.h"

#include "quorin/gui3d/Root.h"

namespace quorin::gui3d {

Control::Control(const graphics::Rect& frame, const application::Message& prepared)
    : View(frame), message(prepared) {
    message.addPointer("source", this);
}

Control::~Control() = default;

bool Control::fire() {
    Root* owner = getRoot();
    if (owner == nullptr) {
        return false;
    }
    return owner->postMessage(message);
}

} // namespace quorin::gui3d
