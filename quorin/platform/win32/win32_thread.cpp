#include "quorin/platform/win32/Win32.h"
#include "quorin/platform/win32/Win32Kernel.h"

// A thread handle is the system's own handle; NativeThread is never defined.

namespace quorin::platform::win32 {
namespace {

HANDLE handleOf(NativeThread* thread) {
    return reinterpret_cast<HANDLE>(thread);
}

NativeThread* threadOf(HANDLE handle) {
    return reinterpret_cast<NativeThread*>(handle);
}

// What the new thread runs first: the framework's entry takes one argument and answers nothing.
struct Start {
    Kernel::ThreadEntry entry;
    void* argument;
};

DWORD WINAPI trampoline(void* argument) {
    const Start start = *static_cast<Start*>(argument);
    delete static_cast<Start*>(argument);
    start.entry(start.argument);
    return 0;
}

HANDLE duplicate(HANDLE handle) {
    HANDLE copy = nullptr;
    const HANDLE process = GetCurrentProcess();
    if (!DuplicateHandle(process, handle, process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        return nullptr;
    }
    return copy;
}

} // namespace

NativeThread* Win32Kernel::createThread(ThreadEntry entry, void* argument, std::uint32_t& id) {
    id = 0;
    auto* start = new Start{entry, argument};
    DWORD threadId = 0;
    const HANDLE handle = CreateThread(nullptr, 0, trampoline, start, CREATE_SUSPENDED, &threadId);
    if (handle == nullptr) {
        delete start;
        return nullptr;
    }
    id = threadId;
    return threadOf(handle);
}

void Win32Kernel::resumeThread(NativeThread* thread) {
    ResumeThread(handleOf(thread));
}

NativeThread* Win32Kernel::openCurrentThread() {
    return threadOf(duplicate(GetCurrentThread()));
}

bool Win32Kernel::waitThread(NativeThread* thread) {
    // Waiting for itself would never end.
    if (thread == nullptr || GetThreadId(handleOf(thread)) == GetCurrentThreadId()) {
        return false;
    }
    return WaitForSingleObject(handleOf(thread), INFINITE) == WAIT_OBJECT_0;
}

NativeThread* Win32Kernel::duplicateThread(NativeThread* thread) {
    return threadOf(duplicate(handleOf(thread)));
}

void Win32Kernel::closeThread(NativeThread* thread) {
    if (thread != nullptr) {
        CloseHandle(handleOf(thread));
    }
}

std::uint32_t Win32Kernel::currentThreadId() {
    return GetCurrentThreadId();
}

} // namespace quorin::platform::win32
