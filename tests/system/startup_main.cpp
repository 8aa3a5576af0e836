// Checks, from main() itself, that the main thread was adopted before main() ran.
#include "quorin/system/Thread.h"

#include <cstdio>

int main() {
    using quorin::system::Thread;
    // Read before anything in main() could adopt the thread lazily.
    Thread* adopted = Thread::mainThread();
    Thread* current = Thread::current();
    if (adopted == nullptr || current != adopted) {
        std::fprintf(stderr, "main() sees %p, start-up adopted %p\n", static_cast<void*>(current),
                     static_cast<void*>(adopted));
        return 1;
    }
    if (current->getCount() != 2 || !current->isLinked() || current->isRunning()) {
        std::fprintf(stderr, "the main thread is not registered as an adopted thread\n");
        return 1;
    }
    return 0;
}
