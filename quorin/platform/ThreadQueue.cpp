// The thread queue, on the kernel interface alone: batching, the wait policy and the registry
// are the same on every system; the backend gives the wake-ups (wakers) and the locks' sleeps.
#include "quorin/platform/ThreadQueue.h"

#include "quorin/platform/BackoffLock.h"
#include "quorin/platform/EventSource.h"
#include "quorin/platform/Kernel.h"
#include "quorin/platform/NeverDestroyed.h"
#include "quorin/platform/WaitPolicy.h"

#include <atomic>
#include <cstddef>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorin::platform {

// The record behind one thread's queue. Records are never freed: when a thread ends its record
// goes to a free list for the next thread, so a poster that still holds a pointer to it (from
// its cache, or from a registry look-up that raced with the end) can always lock it and then
// find out, from `ownerId`, that it no longer belongs to the thread it wanted.
// Room for this many messages in each of a queue's two vectors from the start.
constexpr std::size_t initialCapacity = 64;

struct QueueState {
    // The posters' side, guarded by `lock`. The three groups of fields sit on cache lines of
    // their own, so the owner working through its batch never touches the posters' line.
    BackoffLock lock;
    std::vector<NativeMessage> incoming;
    std::uint32_t ownerId = 0; // 0 while the record belongs to no thread
    bool closed = true;
    bool sleeping = false;        // the owner is, or is about to be, asleep on its waker
    NativeWaker* waker = nullptr; // set once, when the record is first used

    // "incoming may not be empty" and "wake() was called", read by the owner without the lock
    // while it spins, and written only when they change. `pending` is a hint that posters set
    // after their push; whether the owner may sleep is decided under the lock from `incoming`.
    alignas(64) std::atomic<bool> pending{false};
    std::atomic<bool> woken{false};

    // The owner's side: the messages it took from `incoming` in one swap and has not handed
    // out yet. Posters fill one vector while the owner drains the other, so the owner takes
    // the lock once per batch rather than once per message, and both keep their capacity.
    alignas(64) std::vector<NativeMessage> taken;
    std::size_t nextTaken = 0;
    EventSource* source = nullptr;
    WaitPolicy waiting;
    std::size_t largestBatch = initialCapacity; // the capacity both vectors grow to
    QueueState* nextFree = nullptr;             // guarded by the registry lock
    const void* lastPrefetched = nullptr;       // the first word takeNext() last touched ahead
    // The owner's batch that its loop reads in place, or null: `taken` from its `next` on.
    ThreadQueue::Batch* lent = nullptr;
    // The owner's flag that ends a wait (ThreadQueue::watch), or null.
    const std::atomic<bool>* watched = nullptr;
};

namespace {

constexpr std::size_t prefetchAhead = 3;
constexpr std::size_t writeAhead = 8;
constexpr std::size_t readAhead = 16;

// Every live queue by the id of its thread. Made on first use and never destroyed: queues of
// threads that end after main() has returned still unregister here.
struct Registry {
    BackoffLock lock;
    std::unordered_map<std::uint32_t, QueueState*> byId;
    QueueState* freeStates = nullptr;
};

Registry& registry() {
    static NeverDestroyed<Registry> instance;
    return instance.get();
}

// The last few queues this thread posted to, so a steady stream of posts to one thread does not
// touch the registry. An entry may be stale; posting checks the owner under the queue's lock.
struct PostCache {
    static constexpr int size = 4;
    std::uint32_t ids[size] = {};
    QueueState* states[size] = {};
    int replace = 0;
};

thread_local PostCache postCache;

enum class PostResult { Posted, Refused, NotOwner };

// `ownerId` 0 posts to whatever thread owns the record now. Inlined into each way of posting:
// a stream of posts is bounded by this path, and the call and the message passed through
// memory were a measurable part of it.
[[gnu::always_inline]] inline PostResult postTo(QueueState& state, std::uint32_t ownerId,
                                                const NativeMessage& message) {
    // Nothing is fetched ahead here: the slots were last read by the owner, and a prefetch that
    // brings them shared makes the write below wait for a second cross-core trip. Measured, the
    // posts ran at a third of the rate with it.
    state.lock.lock();
    if (ownerId != 0 && state.ownerId != ownerId) {
        state.lock.unlock();
        return PostResult::NotOwner;
    }
    if (state.closed) {
        state.lock.unlock();
        return PostResult::Refused;
    }
    try {
        state.incoming.push_back(message);
    } catch (const std::bad_alloc&) {
        state.lock.unlock();
        return PostResult::Refused;
    }
    {
        const std::size_t ahead = state.incoming.size() + writeAhead;
        if (ahead < state.incoming.capacity()) {
            prefetchForWrite(state.incoming.data() + ahead);
        }
    }
    // Only a sleeping owner needs the system call; an owner that is busy or spinning finds the
    // message by itself.
    const bool wake = WaitPolicy::wakeNeeded(state.sleeping);
    state.lock.unlock();
    // Only a hint for an owner that spins; whether it may sleep is decided under the lock.
    if (!state.pending.load(std::memory_order_relaxed)) {
        state.pending.store(true, std::memory_order_release);
    }
    if (wake) {
        kernel().raiseWaker(state.waker);
    }
    return PostResult::Posted;
}

QueueState* lookUp(std::uint32_t threadId) {
    Registry& known = registry();
    BackoffLock::Held held(known.lock);
    const auto found = known.byId.find(threadId);
    QueueState* state = found != known.byId.end() ? found->second : nullptr;
    return state;
}

// Owning thread: the next message, refilling the owner's batch from `incoming` when it is used
// up. False when nothing is queued. Inlined into get(): as a call of its own it made a loop
// working through a batch a sixth slower.
[[gnu::always_inline]] inline bool takeNext(QueueState& state, NativeMessage& message,
                                            bool remove) {
    if (state.nextTaken == state.taken.size()) {
        if (!state.pending.load(std::memory_order_acquire)) {
            return false;
        }
        state.waiting.gather();
        state.taken.clear();
        state.nextTaken = 0;
        // The vector the posters get next is grown here, outside the lock, to the largest
        // batch seen, so posts rarely grow a vector while they hold the lock and a queue that
        // has seen its largest burst allocates nothing more.
        if (state.taken.capacity() < state.largestBatch) {
            state.taken.reserve(state.largestBatch);
        }
        state.lock.lock();
        state.taken.swap(state.incoming);
        state.pending.store(false, std::memory_order_relaxed);
        state.lock.unlock();
        state.waiting.took(state.taken.size());
        if (state.taken.capacity() > state.largestBatch) {
            state.largestBatch = state.taken.capacity();
        }
        if (state.taken.empty()) {
            return false;
        }
    }
    message = state.taken[state.nextTaken];
    if (remove) {
        ++state.nextTaken;
        // The batch was written on the posters' cores: asking for its lines a few ahead keeps
        // more than one of those transfers in flight.
        if (state.nextTaken + readAhead < state.taken.size()) {
            __builtin_prefetch(&state.taken[state.nextTaken + readAhead]);
        }
        // A thread message often carries a pointer in its first word that the loop follows
        // at once (a looper's message record, or the handler of a bare message): touching it
        // a few messages ahead hides the miss. A prefetch never faults, whatever the word
        // holds.
        if (state.nextTaken + prefetchAhead < state.taken.size()) {
            const NativeMessage& ahead = state.taken[state.nextTaken + prefetchAhead];
            if (ahead.window == nullptr || ThreadQueue::isOwn(ahead)) {
                const auto* record = reinterpret_cast<const char*>(ahead.value);
                // A stream of codes to one handler names it in every message: touched once,
                // it stays. Touched again for every message, a loop working through such a
                // stream ran a sixth slower.
                if (record != state.lastPrefetched) {
                    state.lastPrefetched = record;
                    __builtin_prefetch(record);
                    __builtin_prefetch(record + 64);
                }
            }
        }
    }
    return true;
}

// Owning thread: looks for a post or a wake-up for as long as the wait policy finds it worth
// it. True when one came.
bool isWatchedSet(const QueueState& state) {
    return state.watched != nullptr && state.watched->load(std::memory_order_acquire);
}

bool spin(QueueState& state) {
    return state.waiting.spin([&] {
        return state.pending.load(std::memory_order_relaxed) ||
               state.woken.load(std::memory_order_relaxed) ||
               (state.watched != nullptr && state.watched->load(std::memory_order_relaxed));
    });
}

// Owning thread: sleeps until a post, a wake() or the event source's descriptor wakes it.
void sleep(QueueState& state) {
    const bool asleep = WaitPolicy::decideToSleep(state.lock, state.sleeping, [&] {
        if (!state.incoming.empty()) {
            // A post whose poster has not set the hint yet: set it, so the next look takes it.
            state.pending.store(true, std::memory_order_relaxed);
            return false;
        }
        // The watched flag is set before its wake(), which takes this lock: read here, a
        // set flag is seen, or the wake() comes after and finds the owner asleep.
        return !state.woken.load(std::memory_order_relaxed) && !isWatchedSet(state);
    });
    if (!asleep) {
        return;
    }

    kernel().waitWaker(state.waker, state.source != nullptr ? state.source->descriptor() : -1);

    state.lock.lock();
    state.sleeping = false;
    state.lock.unlock();
    kernel().clearWaker(state.waker);
}

// What postOwn() puts where a window message has its window: an address no window has, and
// that no code outside this file can name.
char ownMark = 0;
NativeWindow* const marked = reinterpret_cast<NativeWindow*>(&ownMark);

} // namespace

namespace {

// The calling thread's queue is kept in a kernel slot rather than in a thread_local pointer:
// the Windows C++ runtime frees the thread_local variables of a thread started through the
// POSIX thread layer before it runs the destructors of thread_local objects, so the end below
// would find a fresh, empty pointer and the queue would never close. A kernel slot keeps its
// value until the thread itself is gone.
int queueSlot() {
    static const int slot = kernel().allocateSlot(nullptr);
    return slot;
}

ThreadQueue* ownQueue() {
    return static_cast<ThreadQueue*>(kernel().getSlot(queueSlot()));
}

} // namespace

// Ends the calling thread's queue when the thread ends. It holds nothing itself (its storage
// may already be gone when it runs, see above): only its destructor matters.
struct CurrentQueue {
    ~CurrentQueue() {
        delete ownQueue();
        kernel().setSlot(queueSlot(), nullptr);
    }
};

ThreadQueue& ThreadQueue::current() {
    if (ThreadQueue* own = ownQueue()) {
        return *own;
    }
    Registry& known = registry();
    // Asked first, so the kernel's record of this thread is made before the queue's end is
    // registered below: thread-local objects end in reverse order, so the queue is closed
    // before the thread counts as ended, and whoever waited for the end finds it closed.
    const std::uint32_t ownerId = kernel().currentThreadId();
    thread_local CurrentQueue end;
    (void)end;

    QueueState* state = nullptr;
    {
        BackoffLock::Held held(known.lock);
        state = known.freeStates;
        if (state != nullptr) {
            known.freeStates = state->nextFree;
            state->nextFree = nullptr;
        }
    }
    if (state == nullptr) {
        state = new QueueState;
    }
    if (state->waker == nullptr) {
        state->waker = kernel().createWaker();
    }

    state->lock.lock();
    state->incoming.reserve(initialCapacity);
    state->ownerId = ownerId;
    // Without a waker the owner could never be woken: such a queue refuses every post.
    state->closed = state->waker == nullptr;
    state->sleeping = false;
    state->woken.store(false, std::memory_order_relaxed);
    state->lock.unlock();
    state->taken.clear();
    state->nextTaken = 0;
    state->source = nullptr;
    state->watched = nullptr;
    state->largestBatch = initialCapacity;
    state->taken.reserve(initialCapacity);

    {
        BackoffLock::Held held(known.lock);
        known.byId[ownerId] = state;
    }

    auto* queue = new ThreadQueue(state);
    kernel().setSlot(queueSlot(), queue);
    return *queue;
}

ThreadQueue::~ThreadQueue() {
    QueueState& own = *state;
    own.lock.lock();
    const std::uint32_t ownerId = own.ownerId;
    own.ownerId = 0;
    own.closed = true;
    own.pending.store(false, std::memory_order_relaxed);
    // What is still queued dies with the thread; give the memory of a big burst back too.
    std::vector<NativeMessage>().swap(own.incoming);
    own.lock.unlock();
    std::vector<NativeMessage>().swap(own.taken);
    own.nextTaken = 0;
    own.source = nullptr;
    own.watched = nullptr;
    if (own.waker != nullptr) {
        kernel().clearWaker(own.waker);
    }

    Registry& known = registry();
    BackoffLock::Held held(known.lock);
    known.byId.erase(ownerId);
    own.nextFree = known.freeStates;
    known.freeStates = &own;
}

namespace {

bool postToThread(std::uint32_t threadId, const NativeMessage& message);

} // namespace

bool ThreadQueue::postThread(std::uint32_t threadId, std::uint32_t code, std::uintptr_t value,
                             std::intptr_t data) {
    return postToThread(threadId, NativeMessage{nullptr, code, value, data});
}

bool ThreadQueue::postOwn(std::uint32_t threadId, std::uint32_t code, std::uintptr_t value,
                          std::intptr_t data) {
    return postToThread(threadId, NativeMessage{marked, code, value, data});
}

bool ThreadQueue::isOwn(const NativeMessage& message) noexcept {
    return message.window == marked;
}

void ThreadQueue::wake(Address to) {
    if (to.state == nullptr || to.threadId == 0) {
        return;
    }
    QueueState& own = *to.state;
    own.lock.lock();
    if (own.ownerId != to.threadId) {
        own.lock.unlock();
        return;
    }
    own.woken.store(true, std::memory_order_relaxed);
    const bool asleep = own.sleeping;
    own.sleeping = false;
    own.lock.unlock();
    if (asleep) {
        kernel().raiseWaker(own.waker);
    }
}

void ThreadQueue::watch(const std::atomic<bool>* flag) noexcept {
    state->watched = flag;
}

ThreadQueue::Address ThreadQueue::address() const noexcept {
    return Address{state, state->ownerId}; // written only by this thread
}

bool ThreadQueue::postOwn(Address to, std::uint32_t code, std::uintptr_t value,
                          std::intptr_t data) {
    const NativeMessage message{marked, code, value, data};
    if (to.state != nullptr && to.threadId != 0) {
        const PostResult result = postTo(*to.state, to.threadId, message);
        if (result != PostResult::NotOwner) {
            return result == PostResult::Posted;
        }
    }
    return postToThread(to.threadId, message);
}

namespace {

bool postToThread(std::uint32_t threadId, const NativeMessage& message) {
    if (threadId == 0) {
        return false;
    }
    PostCache& cache = postCache;
    for (int i = 0; i < PostCache::size; ++i) {
        if (cache.ids[i] == threadId) {
            const PostResult result = postTo(*cache.states[i], threadId, message);
            if (result != PostResult::NotOwner) {
                return result == PostResult::Posted;
            }
            // That thread has ended. Its id may already belong to a new thread (Windows reuses
            // ids at once), so the registry has the last word.
            cache.ids[i] = 0;
            break;
        }
    }
    QueueState* state = lookUp(threadId);
    if (state == nullptr) {
        return false;
    }
    const PostResult result = postTo(*state, threadId, message);
    if (result == PostResult::Posted) {
        const int slot = cache.replace;
        cache.replace = (slot + 1) % PostCache::size;
        cache.ids[slot] = threadId;
        cache.states[slot] = state;
    }
    return result == PostResult::Posted;
}

} // namespace

bool ThreadQueue::post(const NativeMessage& message) {
    return postTo(*state, 0, message) == PostResult::Posted;
}

void ThreadQueue::settle(QueueState& own) noexcept {
    Batch* lent = own.lent;
    if (lent == nullptr) {
        return;
    }
    own.nextTaken = static_cast<std::size_t>(lent->next - own.taken.data());
    lent->next = lent->end;
    lent->lender = nullptr;
    own.lent = nullptr;
}

ThreadQueue::Batch::~Batch() {
    if (lender != nullptr) {
        settle(*lender);
    }
}

bool ThreadQueue::get(NativeMessage& first, Batch& rest) {
    QueueState& own = *state;
    const bool more = get(first);
    rest.next = own.taken.data() + own.nextTaken;
    rest.end = own.taken.data() + own.taken.size();
    rest.own = marked;
    rest.lender = &own;
    own.lent = &rest;
    return more;
}

bool ThreadQueue::get(NativeMessage& message) {
    QueueState& own = *state;
    settle(own);
    bool maySpin = true;
    for (;;) {
        if (takeNext(own, message, true)) {
            own.waiting.woke();
            return !ThreadQueue::isQuit(message);
        }
        // A wake() from here on makes the next pass look again.
        if (own.woken.load(std::memory_order_relaxed)) {
            own.lock.lock();
            own.woken.store(false, std::memory_order_relaxed);
            own.lock.unlock();
        }
        if (own.closed) {
            return false; // nothing can arrive any more
        }
        if (isWatchedSet(own)) {
            own.waiting.woke();
            message = NativeMessage{nullptr, 0, 0, 0};
            return true;
        }
        if (own.source != nullptr) {
            own.source->pump(*this);
            if (takeNext(own, message, true)) {
                own.waiting.woke();
                return !ThreadQueue::isQuit(message);
            }
            if (own.source->takePaint(message)) {
                own.waiting.woke();
                return true;
            }
        }
        // Spin once per call, right after the queue ran dry: a wake-up that finds nothing (a
        // wake() or a readable descriptor) goes back to sleep at once.
        if (maySpin) {
            maySpin = false;
            if (spin(own)) {
                continue;
            }
        }
        sleep(own);
    }
}

bool ThreadQueue::peek(NativeMessage& message, bool remove) {
    QueueState& own = *state;
    settle(own);
    if (takeNext(own, message, remove)) {
        return true;
    }
    if (own.source == nullptr || own.closed) {
        return false;
    }
    own.source->pump(*this);
    if (takeNext(own, message, remove)) {
        return true;
    }
    if (!own.source->takePaint(message)) {
        return false;
    }
    if (!remove) {
        // The batch is used up, so the paint message becomes the next one taken.
        own.taken.push_back(message);
    }
    return true;
}

void ThreadQueue::wake() {
    QueueState& own = *state;
    own.lock.lock();
    own.woken.store(true, std::memory_order_relaxed);
    const bool asleep = own.sleeping;
    own.sleeping = false;
    own.lock.unlock();
    if (asleep) {
        kernel().raiseWaker(own.waker);
    }
}

void ThreadQueue::editQueued(void (*visit)(NativeMessage&, void*), void* context) {
    QueueState& own = *state;
    // A lent batch is taken back for the edit and lent again after it, mended.
    Batch* const lent = own.lent;
    settle(own);
    struct Relend {
        QueueState& own;
        Batch* lent;
        ~Relend() {
            if (lent != nullptr) {
                lent->next = own.taken.data() + own.nextTaken;
                lent->end = own.taken.data() + own.taken.size();
                lent->lender = &own;
                own.lent = lent;
            }
        }
    } relend{own, lent};
    // What the posters queued is taken out under the lock and visited outside it, then put
    // behind the owner's batch, where the next refill would have put it.
    std::vector<NativeMessage> arrived;
    arrived.reserve(own.largestBatch); // the posters' next vector
    own.lock.lock();
    arrived.swap(own.incoming);
    own.pending.store(false, std::memory_order_relaxed);
    own.lock.unlock();
    for (std::size_t i = own.nextTaken; i < own.taken.size(); ++i) {
        visit(own.taken[i], context);
    }
    for (NativeMessage& message : arrived) {
        visit(message, context);
    }
    if (arrived.empty()) {
        return;
    }
    if (own.nextTaken == own.taken.size()) {
        own.taken.swap(arrived);
        own.nextTaken = 0;
    } else {
        own.taken.insert(own.taken.end(), arrived.begin(), arrived.end());
    }
    if (own.taken.capacity() > own.largestBatch) {
        own.largestBatch = own.taken.capacity();
    }
}

void ThreadQueue::close() {
    state->lock.lock();
    state->closed = true;
    // A poster sets the hint only after it has let go of the lock: the owner's next look must
    // take what came before the close whether or not its hint is there yet, or a loop that
    // empties its closed queue leaves a message behind.
    state->pending.store(true, std::memory_order_relaxed);
    state->lock.unlock();
}

void ThreadQueue::setEventSource(EventSource* source) {
    state->source = source;
}

void ThreadQueue::dispatch(const NativeMessage& message) {
    if (message.window != nullptr && !isOwn(message) && state->source != nullptr) {
        state->source->dispatch(message);
    }
}

} // namespace quorin::platform
