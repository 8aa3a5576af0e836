#include "quorin/application/MessagePool.h"

#include "quorin/application/Callable.h"

#include "quorin/container/Allocator.h"
#include "quorin/object/Startup.h"
#include "quorin/platform/Kernel.h"
#include "quorin/system/Mutex.h"

#include <atomic>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace quorin::application {
namespace {

// Blocks of one size for parameters, carved from chunks of 64, 64, 128, ... blocks (at most
// 4 MiB at a time for the largest) made the first time one is needed: a program that never
// posts many parameters never pays for them. Blocks are 64-byte aligned. Not thread-safe; the
// pool mutex guards it.
class BlockPool {
public:
    explicit BlockPool(std::size_t blockBytes) noexcept : blockBytes(blockBytes) {}
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;
    ~BlockPool() {
        while (chunks != nullptr) {
            Chunk* next = chunks->next;
            ::operator delete (chunks, std::align_val_t{blockAlign});
            chunks = next;
        }
    }

    void* allocate() {
        if (freeHead == nullptr) {
            grow();
        }
        FreeBlock* block = freeHead;
        freeHead = block->next;
        return block;
    }
    void free(void* block) noexcept {
        auto* freed = static_cast<FreeBlock*>(block);
        freed->next = freeHead;
        freeHead = freed;
    }
    std::int32_t getBlockCount() const noexcept { return chunkCount; }

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    struct Chunk {
        Chunk* next;
    };
    static constexpr std::size_t blockAlign = 64;

    void grow() {
        const std::size_t blocks = growth;
        void* storage =
            ::operator new (blockAlign + blocks * blockBytes, std::align_val_t{blockAlign});
        auto* chunk = static_cast<Chunk*>(storage);
        chunk->next = chunks;
        chunks = chunk;
        ++chunkCount;
        unsigned char* first = static_cast<unsigned char*>(storage) + blockAlign;
        for (std::size_t i = blocks; i-- > 0;) {
            free(first + i * blockBytes);
        }
        if (chunkCount > 1 && growth * 2 * blockBytes <= (std::size_t{4} << 20)) {
            growth *= 2;
        }
    }

    const std::size_t blockBytes;
    Chunk* chunks = nullptr;
    FreeBlock* freeHead = nullptr;
    std::size_t growth = 64;
    std::int32_t chunkCount = 0;
};

// The pools and the one mutex that guards them all, created before main() in this order.
BlockPool parameterPools[pool::parameterBlockClasses] QUORIN_STARTUP(QUORIN_STARTUP_MESSAGE_POOLS){
    BlockPool(pool::parameterBlockBytes[0]), BlockPool(pool::parameterBlockBytes[1]),
    BlockPool(pool::parameterBlockBytes[2]), BlockPool(pool::parameterBlockBytes[3])};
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
// walk down a free list through records that another core has just written. A magazine of
// parameter blocks holds fewer, the larger they are, so what a thread keeps at hand stays small.
constexpr int magazineSize = 64;
constexpr int prefetchAhead = 4;

struct Magazine {
    Magazine* next = nullptr;
    int count = 0;
    void* records[magazineSize];
};

// The magazines a pool holds, guarded by the pool mutex. Created before main() with the pools
// and never emptied of records: those belong to the pool's blocks. `Item` is what the pool
// hands out; magazines of this store hold up to `capacity` of them.
template <typename Pool, typename Item>
struct Store {
    Store(Pool& pool, int capacity) noexcept : pool(pool), capacity(capacity) {}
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
                while (loaded->count < capacity) {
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

    Pool& pool;
    const int capacity;
    Magazine* full = nullptr;
    Magazine* empty = nullptr;
};

using BlockStore = Store<BlockPool, void>;
BlockStore parameterStores[pool::parameterBlockClasses] QUORIN_STARTUP(
    QUORIN_STARTUP_MESSAGE_POOLS){{parameterPools[0], 32},
                                  {parameterPools[1], 16},
                                  {parameterPools[2], 8},
                                  {parameterPools[3], 4}};
Store<container::Allocator<Message>, Message>
    messageStore QUORIN_STARTUP(QUORIN_STARTUP_MESSAGE_POOLS){messagePool, magazineSize};
Store<container::Allocator<Callable::Record>, Callable::Record>
    callStore QUORIN_STARTUP(QUORIN_STARTUP_MESSAGE_POOLS){callPool, magazineSize};

// One thread's magazines of one pool, and how many records the thread has taken minus given
// back (only this thread writes it; the pool's use is the sum over all threads).
struct Magazines {
    Magazine* loaded = nullptr;
    Magazine* previous = nullptr;
    std::atomic<std::int32_t> handedOut{0};

    template <typename Pool, typename Item>
    void* take(Store<Pool, Item>& store) {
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
        // ahead, both of its cache lines, so it is here by the time it is filled in. (A
        // parameter block is written from its start on, which the processor's own prefetching
        // follows.)
        if constexpr (!std::is_void_v<Item>) {
            if (loaded->count >= prefetchAhead) {
                auto* ahead =
                    static_cast<const char*>(loaded->records[loaded->count - prefetchAhead]);
                platform::prefetchForWrite(ahead);
                platform::prefetchForWrite(ahead + sizeof(Item) - 1);
            }
        }
        handedOut.store(handedOut.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        return record;
    }

    template <typename Pool, typename Item>
    void give(void* record, Store<Pool, Item>& store) noexcept {
        if (loaded == nullptr || loaded->count == store.capacity) {
            if (previous != nullptr && previous->count < store.capacity) {
                std::swap(loaded, previous);
            } else {
                system::Mutex::Guard hold(poolMutex);
                Magazine* spare = store.tradeFull(previous);
                if (spare == nullptr) {
                    // straight back to the pool
                    if constexpr (std::is_void_v<Item>) {
                        store.pool.free(record);
                    } else {
                        store.pool.free(static_cast<Item*>(record));
                    }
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

    template <typename Pool, typename Item>
    void returnTo(Store<Pool, Item>& store) noexcept {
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
    Magazines blocks[pool::parameterBlockClasses];
    Magazines calls;
    // Parameters that messages took up on this thread, less those let go here.
    std::atomic<std::int32_t> parameters{0};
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
        for (int c = 0; c < pool::parameterBlockClasses; ++c) {
            blocks[c].returnTo(parameterStores[c]);
        }
        calls.returnTo(callStore);
        caches.retiredCalls += calls.handedOut.load(std::memory_order_relaxed);
        caches.retiredMessages += messages.handedOut.load(std::memory_order_relaxed);
        caches.retiredParameters += parameters.load(std::memory_order_relaxed);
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

void* takeParameterBlock(int sizeClass) {
    if (ThreadCache* cache = threadCache()) {
        return cache->blocks[sizeClass].take(parameterStores[sizeClass]);
    }
    system::Mutex::Guard hold(poolMutex);
    return parameterPools[sizeClass].allocate();
}

void giveParameterBlock(int sizeClass, void* block) noexcept {
    if (ThreadCache* cache = threadCache()) {
        cache->blocks[sizeClass].give(block, parameterStores[sizeClass]);
        return;
    }
    system::Mutex::Guard hold(poolMutex);
    parameterPools[sizeClass].free(block);
}

void countParameters(std::int32_t change) noexcept {
    if (ThreadCache* cache = threadCache()) {
        cache->parameters.store(cache->parameters.load(std::memory_order_relaxed) + change,
                                std::memory_order_relaxed);
        return;
    }
    system::Mutex::Guard hold(poolMutex);
    caches.retiredParameters += change;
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
    PoolUse use{caches.retiredMessages, caches.retiredParameters, messagePool.getBlockCount(), 0};
    for (const BlockPool& blocks : parameterPools) {
        use.parameterBlocks += blocks.getBlockCount();
    }
    for (ThreadCache* cache = caches.first; cache != nullptr; cache = cache->next) {
        use.messages += cache->messages.handedOut.load(std::memory_order_relaxed);
        use.parameters += cache->parameters.load(std::memory_order_relaxed);
    }
    return use;
}

} // namespace quorin::application
