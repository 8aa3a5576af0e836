#pragma once

#include "quorin/Export.h"

#include <cstdint>

namespace quorin::platform {

// A window of the window-system backend; the framework only holds pointers to it.
struct NativeWindow;

// One entry of a thread's message queue: a thread message (no window) or an event of one of
// the thread's windows. A thread message's code and two words are its poster's; what a window
// entry's code and words mean is the window backend's own business (the backend's event source
// queues them and takes them back in dispatch()).
struct QUORIN_EXPORT NativeMessage {
    // The window (null for a thread message), the code and its two words.
    NativeWindow* window = nullptr;
    std::uint32_t code = 0;
    std::uintptr_t value = 0;
    std::intptr_t data = 0;
};

// Thread-message codes with a meaning to the queue itself.
namespace message {
// Ends a thread's message loop: ThreadQueue::get() answers false when it takes this code.
inline constexpr std::uint32_t Quit = 0x0012;
// The first code free for the framework's own thread messages.
inline constexpr std::uint32_t User = 0x0400;
} // namespace message

} // namespace quorin::platform
