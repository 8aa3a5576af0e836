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

// The destructors of thread_local objects. The C++ library's own registration keeps them on a
// thread key of the POSIX thread layer, whose destructors run after the one that frees the
// thread's thread_local storage: a destructor then reads freed memory, and one that looks at
// another thread_local variable finds a fresh, empty copy (a thread's message queue was never
// closed, its message magazine never given back). The C runtime's registration runs them from
// its own thread-exit callback, before that storage goes.
extern "C" int __mingw_cxa_thread_atexit(void (*destructor)(void*), void* object, void* module);

extern "C" int __cxa_thread_atexit(void (*destructor)(void*), void* object, void* module) {
    return __mingw_cxa_thread_atexit(destructor, object, module);
}
