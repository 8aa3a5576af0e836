#include "quorin/application/MessagePool.h"

#include "quorin/application/Callable.h"

#include "quorin/container/Allocator.h"
#include "quorin/object/Startup.h"
#include "quorin/platform/Kernel.h"
#include "quorin/system/Mutex.h"

#include <atomic>
#include <new>
#include <utility>

namespace quorin::application {
namespace {

// The pools and the one mutex that guards both, created before main() in this order.
container::Allocator<Message::Parameter> parameterPool QUORIN_STARTUP(QUORIN_STARTUP_MESSAGE_POOLS);
container::Allocator<Message> messagePool QUORIN_STARTUP(QUORIN_STARTUP_MESSAGE_POOLS);
// The records of posted callables, which travel as messages do, under the same mutex.
container::Allocator<Callable::Record> callPool QUORIN_STARTUP(QUORIN_STARTUP_MESSAGE_POOLS);
system::Mutex poolMutex QUORIN_STARTUP(QUORIN_STARTUP_MESSAGE_POOLS);

// Records travel between the pools and the threads in magazines: arrays of free records. Each
// thread keeps two magazines per pool and takes and gives records there without a lock; only
// a thread whose magazines are both used up (or both full) goes to the pool, under the mutex,
// and trades a whole magazine. Messages are made on one thread and given back on another, so
// the posting threads' magazines run empty and the loops' fill up; the pool's store of full
// magazines carries the records back. Taking a record is then a pop from an array, never a
// walk down a free list through records that another core has just written.
constexpr int magazineSize = 64;
constexpr int prefetchAhead = 4;

struct Magazine {
    Magazine* next = nullptr;
    int count = 0;
    void* records[magazineSize];
};

// The magazines a pool holds, guarded by the pool mutex. Created before main() with the pools
// and never emptied of records: those belong to the pool's blocks.
template <typename T>
struct Store {
    explicit Store(container::Allocator<T>& pool) noexcept : pool(pool) {}
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    ~Store() {
        // A thread that ended without anyone waiting for its last steps may have handed its
        // magazines back just now, under the mutex (which outlives the stores).
        system::Mutex::Guard hold(poolMutex);
        free(full);
        free(empty);
    }

    // A magazine with records in place of the used-up `spent` (which may be null). Nothing
    // changes hands when it throws (the pool could not grow).
    Magazine* trade(Magazine* spent) {
        Magazine* loaded = pop(full);
        if (loaded == nullptr) {
            loaded = pop(empty);
            if (loaded == nullptr) {
                loaded = new Magazine;
            }
            try {
                while (loaded->count < magazineSize) {
                    loaded->records[loaded->count++] = pool.allocate();
                }
            } catch (...) {
                keep(loaded);
                throw;
            }
        }
        push(empty, spent);
        return loaded;
    }

    // An empty magazine in place of the full `filled` (which may be null); null, with nothing
    // changed hands, when there is no memory for one.
    Magazine* tradeFull(Magazine* filled) noexcept {
        Magazine* spare = pop(empty);
        if (spare == nullptr) {
            spare = new (std::nothrow) Magazine;
            if (spare == nullptr) {
                return nullptr;
            }
        }
        push(full, filled);
        return spare;
    }

    // Takes back a thread's magazine for good.
    void keep(Magazine* magazine) noexcept {
        if (magazine != nullptr) {
            push(magazine->count > 0 ? full : empty, magazine);
        }
    }

    static void push(Magazine*& stack, Magazine* magazine) noexcept {
        if (magazine != nullptr) {
            magazine->next = stack;
            stack = magazine;
        }
    }
    static Magazine* pop(Magazine*& stack) noexcept {
        Magazine* magazine = stack;
        if (magazine != nullptr) {
            stack = magazine->next;
            magazine->next = nullptr;
        }
        return magazine;
    }
    static void free(Magazine* stack) noexcept {
        while (Magazine* magazine = pop(stack)) {
            delete magazine;
        }
    }

    container::Allocator<T>& pool;
    Magazine* full = nullptr;
    Magazine* empty = nullptr;
};

Store<Message::Parameter> parameterStore QUORIN_STARTUP(QUORIN_STARTUP_MESSAGE_POOLS){
    parameterPool};
Store<Message> messageStore QUORIN_STARTUP(QUORIN_STARTUP_MESSAGE_POOLS){messagePool};
Store<Callable::Record> callStore QUORIN_STARTUP(QUORIN_STARTUP_MESSAGE_POOLS){callPool};

// One thread's magazines of one pool, and how many records the thread has taken minus given
// back (only this thread writes it; the pool's use is the sum over all threads).
struct Magazines {
    Magazine* loaded = nullptr;
    Magazine* previous = nullptr;
    std::atomic<std::int32_t> handedOut{0};

    template <typename T>
    void* take(Store<T>& store) {
        if (loaded == nullptr || loaded->count == 0) {
            if (previous != nullptr && previous->count > 0) {
                std::swap(loaded, previous);
            } else {
                system::Mutex::Guard hold(poolMutex);
                Magazine* fresh = store.trade(previous);
                previous = loaded;
                loaded = fresh;
            }
        }
        void* record = loaded->records[--loaded->count];
        // The records were most likely last written on another core: ask for one a few takes
        // ahead, both of its cache lines, so it is here by the time it is filled in.
        if (loaded->count >= prefetchAhead) {
            auto* ahead = static_cast<const char*>(loaded->records[loaded->count - prefetchAhead]);
            platform::prefetchForWrite(ahead);
            platform::prefetchForWrite(ahead + sizeof(T) - 1);
        }
        handedOut.store(handedOut.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        return record;
    }

    template <typename T>
    void give(void* record, Store<T>& store) noexcept {
        if (loaded == nullptr || loaded->count == magazineSize) {
            if (previous != nullptr && previous->count < magazineSize) {
                std::swap(loaded, previous);
            } else {
                system::Mutex::Guard hold(poolMutex);
                Magazine* spare = store.tradeFull(previous);
                if (spare == nullptr) {
                    store.pool.free(static_cast<T*>(record)); // straight back to the pool
                    handedOut.store(handedOut.load(std::memory_order_relaxed) - 1,
                                    std::memory_order_relaxed);
                    return;
                }
                previous = loaded;
                loaded = spare;
            }
        }
        loaded->records[loaded->count++] = record;
        handedOut.store(handedOut.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    }

    template <typename T>
    void returnTo(Store<T>& store) noexcept {
        store.keep(loaded);
        store.keep(previous);
        loaded = nullptr;
        previous = nullptr;
    }
};

struct ThreadCache;

// Every thread's cache, so the pools' use can be summed; guarded by the pool mutex.
struct CacheList {
    CacheList() = default;
    CacheList(const CacheList&) = delete;
    CacheList& operator=(const CacheList&) = delete;
    // The process ends: the thread that ends it has its cache retired here, as no slot's end
    // runs for it, so the objects destroyed after this one use the pools directly.
    ~CacheList();

    ThreadCache* first = nullptr;
    // What the caches of threads that have ended had handed out (records they took and other
    // threads gave back make these negative, which the sum evens out).
    std::int32_t retiredMessages = 0;
    std::int32_t retiredParameters = 0;
    std::int32_t retiredCalls = 0;
};
CacheList caches QUORIN_STARTUP(QUORIN_STARTUP_MESSAGE_POOLS);

// The calling thread's cache is kept in a kernel slot, not in a thread_local object: the slot's
// end runs when any thread ends, however it was started, while the cache is still whole. A
// thread_local cache did not survive that on Windows: a thread of the POSIX thread layer has its
// thread_local storage freed before its thread_local destructors run, so the cache's end read
// freed memory and the cache stayed in the list after its thread was gone.
//
// Once the thread's cache has ended (records given back by objects destroyed after it) the slot
// holds `ended`, and records go straight to and from the pools under the mutex.
char endedMark = 0;
void* const ended = &endedMark;

// Where the system allows it (platform::threadLocalsOutliveSlotEnds), the slot's value is
// mirrored in a plain thread_local pointer, which a post reads without a call: null until the
// slot has been read once, then the slot's value, `ended` included, set on the same thread and
// at the same moments as the slot.
thread_local void* slotMirror = nullptr;

void endCache(void* cache) noexcept;

int cacheSlot() {
    static const int slot = platform::kernel().allocateSlot(endCache);
    return slot;
}

struct ThreadCache {
    Magazines messages;
    Magazines parameters;
    Magazines calls;
    ThreadCache* next = nullptr;
    ThreadCache* prev = nullptr;

    ThreadCache() {
        system::Mutex::Guard hold(poolMutex);
        next = caches.first;
        if (next != nullptr) {
            next->prev = this;
        }
        caches.first = this;
    }
    // The thread ends: its magazines go back to the pools.
    ~ThreadCache() {
        system::Mutex::Guard hold(poolMutex);
        messages.returnTo(messageStore);
        parameters.returnTo(parameterStore);
        calls.returnTo(callStore);
        caches.retiredCalls += calls.handedOut.load(std::memory_order_relaxed);
        caches.retiredMessages += messages.handedOut.load(std::memory_order_relaxed);
        caches.retiredParameters += parameters.handedOut.load(std::memory_order_relaxed);
        if (prev != nullptr) {
            prev->next = next;
        } else {
            caches.first = next;
        }
        if (next != nullptr) {
            next->prev = prev;
        }
    }
};

void endCache(void* cache) noexcept {
    if (cache != ended) {
        // Set first, so records given back while the cache ends find no cache.
        platform::kernel().setSlot(cacheSlot(), ended);
        if constexpr (platform::threadLocalsOutliveSlotEnds) {
            slotMirror = ended;
        }
        delete static_cast<ThreadCache*>(cache);
    }
}

CacheList::~CacheList() {
    const int slot = cacheSlot();
    if (slot >= 0) {
        endCache(platform::kernel().getSlot(slot));
    }
}

// Null when the calling thread's cache has ended or the system had no slot for it.
ThreadCache* threadCacheFromSlot() {
    const int slot = cacheSlot();
    if (slot < 0) {
        return nullptr;
    }
    void* value = platform::kernel().getSlot(slot);
    if (value == nullptr) {
        value = new (std::nothrow) ThreadCache;
        if (value == nullptr) {
            return nullptr;
        }
        platform::kernel().setSlot(slot, value);
    }
    if constexpr (platform::threadLocalsOutliveSlotEnds) {
        slotMirror = value;
    }
    return value == ended ? nullptr : static_cast<ThreadCache*>(value);
}

ThreadCache* threadCache() {
    if constexpr (platform::threadLocalsOutliveSlotEnds) {
        if (void* value = slotMirror) {
            return value == ended ? nullptr : static_cast<ThreadCache*>(value);
        }
    }
    return threadCacheFromSlot();
}

} // namespace

namespace pool {

void* takeMessageRecord() {
    if (ThreadCache* cache = threadCache()) {
        return cache->messages.take(messageStore);
    }
    system::Mutex::Guard hold(poolMutex);
    void* record = messagePool.allocate();
    ++caches.retiredMessages;
    return record;
}

void giveMessageRecord(Message* record) noexcept {
    if (ThreadCache* cache = threadCache()) {
        cache->messages.give(record, messageStore);
        return;
    }
    system::Mutex::Guard hold(poolMutex);
    messagePool.free(record);
    --caches.retiredMessages;
}

void* takeParameterRecord() {
    if (ThreadCache* cache = threadCache()) {
        return cache->parameters.take(parameterStore);
    }
    system::Mutex::Guard hold(poolMutex);
    void* record = parameterPool.allocate();
    ++caches.retiredParameters;
    return record;
}

void giveParameterRecord(Message::Parameter* record) noexcept {
    if (ThreadCache* cache = threadCache()) {
        cache->parameters.give(record, parameterStore);
        return;
    }
    system::Mutex::Guard hold(poolMutex);
    parameterPool.free(record);
    --caches.retiredParameters;
}

} // namespace pool

Callable::Record* Callable::newRecord() {
    if (ThreadCache* cache = threadCache()) {
        return static_cast<Record*>(cache->calls.take(callStore));
    }
    system::Mutex::Guard hold(poolMutex);
    Record* record = callPool.allocate();
    ++caches.retiredCalls;
    return record;
}

void Callable::giveRecord(Record* record) noexcept {
    if (ThreadCache* cache = threadCache()) {
        cache->calls.give(record, callStore);
        return;
    }
    system::Mutex::Guard hold(poolMutex);
    callPool.free(record);
    --caches.retiredCalls;
}

void Callable::Record::release() noexcept {
    // A record that one party holds alone (every loop's, and a message's that was never
    // copied) needs no atomic step: nobody else can raise its count meanwhile.
    if (count.load(std::memory_order_acquire) != 1 &&
        count.fetch_sub(1, std::memory_order_acq_rel) != 1) {
        return;
    }
    operations->destroy(storage);
    giveRecord(this);
}

std::int32_t Callable::recordsInUse() {
    system::Mutex::Guard hold(poolMutex);
    std::int32_t use = caches.retiredCalls;
    for (ThreadCache* cache = caches.first; cache != nullptr; cache = cache->next) {
        use += cache->calls.handedOut.load(std::memory_order_relaxed);
    }
    return use;
}

Message::PoolUse Message::poolUse() {
    system::Mutex::Guard hold(poolMutex);
    PoolUse use{caches.retiredMessages, caches.retiredParameters, messagePool.getBlockCount(),
                parameterPool.getBlockCount()};
    for (ThreadCache* cache = caches.first; cache != nullptr; cache = cache->next) {
        use.messages += cache->messages.handedOut.load(std::memory_order_relaxed);
        use.parameters += cache->parameters.handedOut.load(std::memory_order_relaxed);
    }
    return use;
}

} // namespace quorin::application
