#include "quorin/application/Messenger.h"

#include "quorin/application/Application.h"
#include "quorin/application/Looper.h"
#include "quorin/application/Message.h"
#include "quorin/platform/Kernel.h"
#include "quorin/system/Thread.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quorin::application {
namespace {

// A poster reads its target's owner and then calls into it, and the owner may be destroyed on
// another thread meanwhile. Each posting thread therefore counts the posts it has begun and
// finished in a slot of its own: a poster counts itself in before it reads the owner, and a
// messenger that is going away clears the owner fields first and then waits until every post
// that had begun by then has finished. Either the poster's read comes after the clearing and
// finds no owner, or the messenger sees the post begun and waits for it.
//
// That takes a full barrier between the count and the read on the poster's side, and one
// between the clearing and the look at the counts on the other. Posts are many and
// destructions few: where the system can make every thread pass a barrier on request
// (platform::Kernel::serializeThreads), the destroying thread does that, and a post costs two
// plain stores on a line that only its thread writes. A locked store in every post measured
// 6 ns more per post and, as it waits for the post's earlier stores to the queue, a tenth to a
// third less throughput from a producer into a loop. Elsewhere every post pays it.
struct alignas(64) PostSlot {
    std::atomic<std::uint64_t> begun{0};
    std::atomic<std::uint64_t> finished{0};
    std::atomic<bool> taken{true};
    // The address of its thread's `ownSlot` while a thread holds it, else null.
    std::atomic<const void*> holder{nullptr};
    PostSlot* next = nullptr; // fixed once the slot is in the list
};

// Every slot ever made; slots are reused by later threads and never freed, so the list can be
// walked without a lock.
std::atomic<PostSlot*> postSlots{nullptr};

PostSlot* claimSlot() {
    for (PostSlot* slot = postSlots.load(std::memory_order_acquire); slot != nullptr;
         slot = slot->next) {
        bool free = false;
        if (!slot->taken.load(std::memory_order_relaxed) &&
            slot->taken.compare_exchange_strong(free, true, std::memory_order_acquire)) {
            return slot;
        }
    }
    auto* slot = new PostSlot;
    slot->next = postSlots.load(std::memory_order_relaxed);
    while (!postSlots.compare_exchange_weak(slot->next, slot, std::memory_order_release,
                                            std::memory_order_relaxed)) {
    }
    return slot;
}

void giveBack(PostSlot* slot) noexcept {
    slot->holder.store(nullptr, std::memory_order_relaxed);
    slot->taken.store(false, std::memory_order_release);
}

// A thread's slot is given back by the end of a kernel slot, which runs however the thread was
// started, while the slot is still whole. A thread_local holder did not do it on Windows: a
// thread started through std::thread has lost its thread_local storage by the time its
// thread_local destructors run, so the holder found no slot to give back, and every such
// thread that had posted left one behind for good.
//
// The thread_local pointer stays the quick way to the slot. The end cannot clear it, so a slot
// counts as the thread's only while the slot names that pointer as its holder: a post made
// after the end (by an object destroyed later in the thread's end) sees a slot given back,
// perhaps taken by another thread, and takes one for the length of the post alone.
char endedMark = 0;
void* const ended = &endedMark;

void endPostSlot(void* value) noexcept;

int postSlotKey() {
    static const int key = platform::kernel().allocateSlot(endPostSlot);
    return key;
}

void endPostSlot(void* value) noexcept {
    if (value != ended) {
        platform::kernel().setSlot(postSlotKey(), ended);
        giveBack(static_cast<PostSlot*>(value));
    }
}

thread_local PostSlot* ownSlot = nullptr;

// The calling thread's slot, or null when it holds none.
PostSlot* heldSlot() noexcept {
    PostSlot* slot = ownSlot;
    return slot != nullptr && slot->holder.load(std::memory_order_relaxed) == &ownSlot ? slot
                                                                                       : nullptr;
}

void hold(PostSlot* slot) noexcept {
    slot->holder.store(&ownSlot, std::memory_order_relaxed);
    ownSlot = slot;
}

// Takes a slot for the calling thread, which holds none: for the rest of the thread, or only
// until `temporary` is given back (after the thread's end, or without a kernel slot).
PostSlot* takeSlot(PostSlot*& temporary) {
    const int key = postSlotKey();
    void* value = key >= 0 ? platform::kernel().getSlot(key) : ended;
    if (value != nullptr && value != ended) {
        // The thread's own, whose thread_local pointer was lost.
        auto* slot = static_cast<PostSlot*>(value);
        hold(slot);
        return slot;
    }
    PostSlot* slot = claimSlot();
    if (value == ended) {
        temporary = slot;
    } else {
        platform::kernel().setSlot(key, slot);
    }
    hold(slot);
    return slot;
}

// How posts are ordered against the destructors; decided once, on first use.
enum : int { FenceUnknown, FenceByDestroyer, FenceByPoster };
std::atomic<int> fenceMode{FenceUnknown};

int decideFenceMode() {
    int mode = fenceMode.load(std::memory_order_acquire);
    if (mode == FenceUnknown) {
        mode = platform::kernel().serializeThreads() ? FenceByDestroyer : FenceByPoster;
        fenceMode.store(mode, std::memory_order_release);
    }
    return mode;
}

// Counts one post in for as long as it lives.
class PostPin {
public:
    PostPin() : slot(heldSlot()) {
        if (slot == nullptr) {
            slot = takeSlot(temporary);
        }
        const std::uint64_t count = slot->begun.load(std::memory_order_relaxed) + 1;
        int mode = fenceMode.load(std::memory_order_relaxed);
        if (mode == FenceUnknown) {
            mode = decideFenceMode();
        }
        if (mode == FenceByDestroyer) {
            slot->begun.store(count, std::memory_order_relaxed);
            // The destroyer's serializeThreads() stands in for the processor's barrier; only
            // the compiler must keep the count ahead of the owner's read.
            std::atomic_signal_fence(std::memory_order_seq_cst);
        } else {
            slot->begun.store(count, std::memory_order_seq_cst);
        }
    }
    ~PostPin() {
        slot->finished.store(slot->finished.load(std::memory_order_relaxed) + 1,
                             std::memory_order_release);
        if (temporary != nullptr) {
            ownSlot = nullptr;
            giveBack(temporary);
        }
    }
    PostPin(const PostPin&) = delete;
    PostPin& operator=(const PostPin&) = delete;

private:
    PostSlot* slot;
    PostSlot* temporary = nullptr;
};

// Waits until every post that other threads had begun has finished. The calling thread's own
// posts are not waited for: one of them may be what destroys the messenger.
void waitOutPosts() {
    if (decideFenceMode() == FenceByDestroyer) {
        platform::kernel().serializeThreads();
    }
    const PostSlot* own = heldSlot();
    for (PostSlot* slot = postSlots.load(std::memory_order_acquire); slot != nullptr;
         slot = slot->next) {
        if (slot == own) {
            continue;
        }
        const std::uint64_t begun = slot->begun.load(std::memory_order_seq_cst);
        // A post is a few pointer moves, unless its thread was preempted inside one.
        for (int spins = 0; slot->finished.load(std::memory_order_acquire) < begun; ++spins) {
            if (spins < 1000) {
                platform::relax();
            } else {
                platform::kernel().sleep(1);
            }
        }
    }
}

} // namespace

Messenger::Messenger() : preferred(this) {
    handlers.append(this); // takes a reference...
    release();             // ...that the self-link must not hold
    owner.store(this, std::memory_order_release);
}

Messenger::~Messenger() {
    closePosts();
    // Removing the self-link releases once; this keeps that from reaching zero again.
    retain();
    handlers.remove(this);
    owner.store(nullptr, std::memory_order_release);
    while (Handler* handler = handlers.first()) {
        handler->owner.store(nullptr, std::memory_order_release);
        handlers.remove(handler);
    }
    preferred.store(nullptr, std::memory_order_release);
}

bool Messenger::addHandler(Handler* handler) {
    if (handler == nullptr || handler == this) {
        return false;
    }
    handlers.append(handler);
    handler->owner.store(this, std::memory_order_release);
    return true;
}

bool Messenger::removeHandler(Handler* handler) {
    if (handler == nullptr || handler == this) {
        return false;
    }
    const bool ours = handler->getChain() == &handlers;
    if (handler->getOwner() == this) {
        handler->owner.store(nullptr, std::memory_order_seq_cst);
    }
    if (preferred.load(std::memory_order_relaxed) == handler) {
        preferred.store(this, std::memory_order_seq_cst);
    }
    if (ours && getThread() != nullptr) {
        // Posts that found the handler here before its owner was cleared may still be on
        // their way into the queue; once they are in, what waits for the handler is dropped
        // while the chain's reference still keeps it.
        waitOutPosts();
        dropMessagesFor(handler);
    }
    handlers.remove(handler); // may destroy it
    return true;
}

void Messenger::dropMessagesFor(Handler*) {}

void Messenger::stopPosts() noexcept {
    accepting.store(false, std::memory_order_seq_cst);
    waitOutPosts();
}

void Messenger::resumePosts() noexcept {
    accepting.store(true, std::memory_order_seq_cst);
}

const void* Messenger::ownQueueMessage() const noexcept {
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
    // The Itanium C++ ABI of GCC and Clang (mingw-w64's too): a pointer to a virtual member
    // function holds one more than the byte offset of the function's entry in the virtual
    // table, and the object starts with its pointer to that table.
    bool (Messenger::*member)(Message*) = &Messenger::queueMessage;
    struct {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    } parts;
    static_assert(sizeof(member) == sizeof(parts));
    std::memcpy(&parts, &member, sizeof(parts));
    if ((parts.pointer & 1U) == 0 || parts.adjustment != 0) {
        return nullptr;
    }
    const char* table = nullptr;
    std::memcpy(&table, static_cast<const void*>(this), sizeof(table));
    const void* entry = nullptr;
    std::memcpy(&entry, table + (parts.pointer - 1), sizeof(entry));
    return entry;
#else
    return nullptr;
#endif
}

bool Messenger::queueMessageOverridden(const void* own) const noexcept {
    return own == nullptr || ownQueueMessage() != own;
}

void Messenger::closePosts() noexcept {
    if (postsClosed) {
        return;
    }
    postsClosed = true;
    accepting.store(false, std::memory_order_seq_cst);
    for (Handler* handler = handlers.first(); handler != nullptr;
         handler = handlers.next(handler)) {
        handler->owner.store(nullptr, std::memory_order_seq_cst);
    }
    waitOutPosts();
}

Messenger* Messenger::ownerForPost(const Handler* target) noexcept {
    // Sequentially consistent, as the count of the post before it and the clearing of the
    // owner fields before the wait: the two threads cannot both miss the other.
    return target->owner.load(std::memory_order_seq_cst);
}

void Messenger::setThread(system::Thread* deliverer) noexcept {
    thread.store(deliverer, std::memory_order_release);
}

bool Messenger::postMessage(const Message& message) {
    Handler* target = message.getTarget();
    Messenger* deliverer = this;
    PostPin pin;
    if (target == nullptr) {
        // Delivered here: refused once this messenger has begun to go away, like a post to
        // one of its handlers.
        if (ownerForPost(this) == nullptr) {
            return false;
        }
        target = preferred.load(std::memory_order_seq_cst);
    } else if (Messenger* owner = ownerForPost(target); owner != this) {
        if (owner == nullptr) {
            return false;
        }
        deliverer = owner;
    }
    if (deliverer->getThread() == nullptr || !deliverer->takesPosts()) {
        return false;
    }
    Message* copy = Message::newMessage(message);
    copy->setTarget(target);
    return deliverer->queueMessage(copy);
}

bool Messenger::post(Handler* target, std::int32_t what) {
    if (target == nullptr) {
        return false;
    }
    PostPin pin;
    Messenger* owner = ownerForPost(target);
    if (owner == nullptr || owner->getThread() == nullptr || !owner->takesPosts()) {
        return false;
    }
    return owner->queueCode(target, what);
}

std::int32_t Messenger::postSlotCount() noexcept {
    std::int32_t count = 0;
    for (PostSlot* slot = postSlots.load(std::memory_order_acquire); slot != nullptr;
         slot = slot->next) {
        ++count;
    }
    return count;
}

bool Messenger::queueCode(Handler* target, std::int32_t what) {
    return queueMessage(Message::newMessage(what, target));
}

bool Messenger::postCallable(Messenger* to, Callable& callable) {
    if (to == nullptr || !callable) {
        return false; // `callable` goes with the caller's argument
    }
    PostPin pin;
    // A messenger is its own owner until it begins to go away.
    Messenger* owner = ownerForPost(to);
    if (owner == nullptr || owner->getThread() == nullptr || !owner->takesPosts()) {
        return false;
    }
    return owner->queueCallable(callable.take());
}

bool Messenger::post(Looper* looper, Callable callable) {
    return postCallable(looper, callable);
}

bool Messenger::post(Application* application, Callable callable) {
    return postCallable(application, callable);
}

bool Messenger::queueCallable(Callable::Record* call) {
    return queueMessage(Message::newCall(call, this));
}

bool Messenger::send(Handler* target, std::int32_t what) {
    if (target == nullptr) {
        return false;
    }
    system::Thread* caller = system::Thread::current();
    {
        PostPin pin;
        Messenger* owner = ownerForPost(target);
        if (owner == nullptr) {
            return false;
        }
        system::Thread* deliverer = owner->getThread();
        if (deliverer == nullptr) {
            return false;
        }
        if (deliverer != caller) {
            if (!owner->takesPosts()) {
                return false;
            }
            return owner->queueUrgentMessage(Message::newMessage(what, target));
        }
    }
    // On the owner's own thread, which destroys the owner only from one of its own calls: the
    // post is over, so a handler that takes its messenger down here does not wait for itself.
    Message message(what, target);
    target->handleMessage(&message);
    return true;
}

} // namespace quorin::application
