#pragma once

// Keeps the calling thread on one processor, as the tests of spinning and sleeping need.

#ifdef _WIN32
#include "tests/support/WindowsHeaders.h"
#else
#include <sched.h>
#endif

namespace quorin::test {

// The processor the calling thread runs on at this moment.
inline int currentProcessor() {
#ifdef _WIN32
    return static_cast<int>(GetCurrentProcessorNumber());
#else
    return sched_getcpu();
#endif
}

// Lets the calling thread run on `processor` only; false when the system refuses.
inline bool pinToProcessor(int processor) {
#ifdef _WIN32
    return SetThreadAffinityMask(GetCurrentThread(), DWORD_PTR{1} << processor) != 0;
#else
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    return sched_setaffinity(0, sizeof one, &one) == 0;
#endif
}

} // namespace quorin::test
