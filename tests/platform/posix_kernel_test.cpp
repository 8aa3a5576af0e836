// The POSIX kernel backend's process-wide barrier, seen from the system it is built on.
#include "quorin/platform/Kernel.h"

#include <gtest/gtest.h>

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Registering for the barrier once other threads run waits for a grace period of the kernel,
// so it is done before the first thread starts: the barrier is usable from then on, without a
// call of serializeThreads() first. Its own process: no thread may have been started before.
TEST(PosixKernelTest, TheBarrierIsRegisteredForWhenTheFirstThreadStarts) {
    const long supported = syscall(SYS_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
    if (supported < 0 || (supported & MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0) {
        GTEST_SKIP() << "no private expedited membarrier";
    }
    quorin::platform::Kernel& kernel = quorin::platform::kernel();
    std::uint32_t id = 0;
    quorin::platform::NativeThread* thread = kernel.createThread([](void*) {}, nullptr, id);
    ASSERT_NE(thread, nullptr);
    kernel.resumeThread(thread);
    EXPECT_TRUE(kernel.waitThread(thread));
    kernel.closeThread(thread);
    EXPECT_EQ(syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0), 0);
    EXPECT_TRUE(kernel.serializeThreads());
}

} // namespace
