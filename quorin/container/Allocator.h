#pragma once

#include "quorin/object/Object.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace quorin::container {

// A pool of fixed-size items for T, carved from blocks of 64, 64, 128, 256, ... items: each new
// block doubles the one before, so a pool under steady traffic stops growing and every
// allocation is a pointer move. Items are raw storage: the caller constructs and destroys T.
// Blocks are kept while the pool lives and freed with it. Not thread-safe.
template <typename T>
class Allocator : public object::Object {
    QUORIN_CLASS_PATH(Object, "Allocator")

public:
    Allocator() { addBlock(64); }
    Allocator(const Allocator&) = delete;
    Allocator& operator=(const Allocator&) = delete;
    ~Allocator() override {
        while (firstBlock != nullptr) {
            Block* next = firstBlock->next;
            ::operator delete (firstBlock, std::align_val_t{blockAlign});
            firstBlock = next;
        }
    }

    // Uninitialised storage for one T.
    T* allocate() {
        if (freeHead == nullptr) {
            grow();
        }
        FreeItem* item = freeHead;
        freeHead = item->next;
        return reinterpret_cast<T*>(item);
    }

    // Gives `item` back; it is destroyed and its slot reused.
    void free(T* item) noexcept {
        auto* freed = reinterpret_cast<FreeItem*>(item);
        freed->next = freeHead;
        freeHead = freed;
    }

    // How many items each new block holds, and how many blocks there are.
    std::int32_t getGrowth() const noexcept { return growth; }
    std::int32_t getBlockCount() const noexcept { return blocks; }

private:
    struct FreeItem {
        FreeItem* next;
    };
    struct Block {
        Block* next;
    };

    static constexpr std::size_t itemAlign = alignof(T) > alignof(FreeItem) ? alignof(T)
                                                                            : alignof(FreeItem);
    static constexpr std::size_t itemSize =
        ((sizeof(T) > sizeof(FreeItem) ? sizeof(T) : sizeof(FreeItem)) + itemAlign - 1) /
        itemAlign * itemAlign;
    // The items start after the block's link, aligned as T requires.
    static constexpr std::size_t headerSize =
        (sizeof(Block) + itemAlign - 1) / itemAlign * itemAlign;

    static constexpr std::size_t blockAlign = itemAlign > alignof(Block) ? itemAlign
                                                                         : alignof(Block);

    void grow() {
        addBlock(static_cast<std::size_t>(growth));
        growth *= 2;
    }

    // Links a block of `items` new items in address order in front of the free list.
    void addBlock(std::size_t items) {
        const std::size_t bytes =
            (headerSize + itemSize * items + blockAlign - 1) / blockAlign * blockAlign;
        // The aligned operator new rather than aligned_alloc, which the Windows C runtime lacks.
        void* storage = ::operator new (bytes, std::align_val_t{blockAlign});
        auto* block = static_cast<Block*>(storage);
        block->next = nullptr;
        if (lastBlock != nullptr) {
            lastBlock->next = block;
        } else {
            firstBlock = block;
        }
        lastBlock = block;
        ++blocks;

        unsigned char* first = static_cast<unsigned char*>(storage) + headerSize;
        for (std::size_t i = 0; i + 1 < items; ++i) {
            reinterpret_cast<FreeItem*>(first + i * itemSize)->next =
                reinterpret_cast<FreeItem*>(first + (i + 1) * itemSize);
        }
        reinterpret_cast<FreeItem*>(first + (items - 1) * itemSize)->next = freeHead;
        freeHead = reinterpret_cast<FreeItem*>(first);
    }

    Block* firstBlock = nullptr;
    Block* lastBlock = nullptr;
    FreeItem* freeHead = nullptr;
    // Items in the next block. The constructor's first block has 64 too, so the blocks come
    // as 64, 64, 128, 256, ...
    std::int32_t growth = 64;
    std::int32_t blocks = 0;
};

} // namespace quorin::container
