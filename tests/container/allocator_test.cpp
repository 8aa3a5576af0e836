/*
 * Checks a typed pool through the addresses it hands out and its block count. One test fills the
 * pool up to its block boundaries, another frees items and takes as many again, and the last uses
 * an over-aligned type. The pools are locals, so no test depends on what another left behind.
 */
#include "quorin/container/Allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {

using quorin::container::Allocator;

struct alignas(32) Wide {
    double values[5];
};

TEST(AllocatorTest, BlocksComeAs64Then64Then128) {
    Allocator<int> pool;
    EXPECT_EQ(pool.getBlockCount(), 1);
    std::vector<int*> items;
    for (int i = 0; i < 64; ++i) {
        items.push_back(pool.allocate());
    }
    EXPECT_EQ(pool.getBlockCount(), 1);
    items.push_back(pool.allocate()); // the 65th
    EXPECT_EQ(pool.getBlockCount(), 2);
    while (items.size() < 128) {
        items.push_back(pool.allocate());
    }
    EXPECT_EQ(pool.getBlockCount(), 2);
    items.push_back(pool.allocate()); // the 129th: a block of 128
    EXPECT_EQ(pool.getBlockCount(), 3);
    while (items.size() < 256) {
        items.push_back(pool.allocate());
    }
    EXPECT_EQ(pool.getBlockCount(), 3);
    EXPECT_EQ(pool.getGrowth(), 256);
    // A set drops repeated addresses, so equal sizes mean that no slot was handed out twice.
    EXPECT_EQ(std::set<int*>(items.begin(), items.end()).size(), items.size());
}

TEST(AllocatorTest, FreedItemsAreReusedBeforeGrowing) {
    Allocator<double> pool;
    double* first = pool.allocate();
    pool.free(first);
    // This item is not freed again, so 1001 are in use when the block count is read below.
    EXPECT_EQ(pool.allocate(), first);
    std::vector<double*> items;
    for (int i = 0; i < 1000; ++i) {
        items.push_back(pool.allocate());
    }
    const int blocks = pool.getBlockCount();
    for (double* item : items) {
        pool.free(item);
    }
    for (int i = 0; i < 1000; ++i) {
        *pool.allocate() = i; // steady traffic: no new block
    }
    EXPECT_EQ(pool.getBlockCount(), blocks);
}

TEST(AllocatorTest, ItemsAreAlignedAsTheTypeRequires) {
    Allocator<Wide> pool;
    // 200 items go past the first two blocks (64 + 64 = 128), so slots from three blocks are
    // checked.
    for (int i = 0; i < 200; ++i) {
        auto address = reinterpret_cast<std::uintptr_t>(pool.allocate());
        EXPECT_EQ(address % alignof(Wide), 0u);
    }
    EXPECT_STREQ(pool.getClassPath().getText(), "Object:Allocator");
}

} // namespace
