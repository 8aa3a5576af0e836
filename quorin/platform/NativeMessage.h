#pragma once

#include "quorin/Export.h"

#include <cstdint>

namespace quorin::platform {

// A window of the window-system backend; the framework only holds pointers to it.
struct NativeWindow;

// One entry of a thread's message queue: a thread message (no window) or a message for one of
// the thread's windows. The codes and the packing of the two parameter words are the ones the
// framework's window procedures expect.
struct QUORIN_EXPORT NativeMessage {
    // The window (null for a thread message), the code and its two parameters.
    NativeWindow* window = nullptr;
    std::uint32_t code = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
};

// Thread-message codes with a meaning to the queue itself.
namespace message {
// Ends a thread's message loop: ThreadQueue::get() answers false when it takes this code.
inline constexpr std::uint32_t Quit = 0x0012;
// The first code free for the framework's own thread messages.
inline constexpr std::uint32_t User = 0x0400;
} // namespace message

} // namespace quorin::platform
