#pragma once

#include "quorin/Export.h"
#include "quorin/application/Message.h"
#include "quorin/gui3d/View.h"

namespace quorin::gui3d {

// A view with a prepared message that it sends when it fires. The message carries the pointer
// parameter "source" naming the control, so one handler can tell several controls apart.
class QUORIN_EXPORT Control : public View {
    QUORIN_CLASS_PATH(View, "Control")

public:
    // Keeps a copy of `message`, with "source" added.
    Control(const graphics::Rect& frame, const application::Message& message);
    // Destroys the copy of the message, then the view.
    ~Control() override;

    // Posts a copy of the message through the root: to its target's messenger, or without a
    // target to the root's preferred handler. False, with nothing sent, outside a root or
    // when the post is refused.
    virtual bool fire();

    // The message the control posts.
    const application::Message& getMessage() const noexcept { return message; }

private:
    application::Message message;
};

} // namespace quorin::gui3d
