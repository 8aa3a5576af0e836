#pragma once

#include "quorin/Export.h"
#include "quorin/object/Object.h"

namespace quorin::platform {
struct NativeWindow;
}

namespace quorin::gui {

// What `paint` draws into: a native window and its drawable (the window itself on every
// backend the framework has). The context owns neither; the window or view that fills it in
// gives them back.
class QUORIN_EXPORT Context : public object::Object {
    QUORIN_CLASS_PATH(Object, "Context")

public:
    Context() noexcept = default;
    ~Context() override { clear(); }

    // The window drawn to and its drawable.
    platform::NativeWindow* getHandle() const noexcept { return handle; }
    platform::NativeWindow* getDrawable() const noexcept { return drawable; }
    // Sets both.
    void set(platform::NativeWindow* window, platform::NativeWindow* target) noexcept {
        handle = window;
        drawable = target;
    }
    // Forgets both.
    void clear() noexcept {
        handle = nullptr;
        drawable = nullptr;
    }

private:
    platform::NativeWindow* handle = nullptr;
    platform::NativeWindow* drawable = nullptr;
};

} // namespace quorin::gui
