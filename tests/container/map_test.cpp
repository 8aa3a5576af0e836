/*
 * Tests an ordered map built as a treap: a search tree by key and, at the same time, a heap by a
 * priority drawn for a new node. The tests compare an in-order walk with the expected keys and
 * follow the node links directly to check shape and depth. Priorities come from the map itself, so
 * the assertions are about order and bounds, not about one exact tree.
 */
#include "quorin/container/Map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using quorin::container::Map;

template <typename K, typename V>
std::vector<K> keys(const Map<K, V>& map) {
    std::vector<K> out;
    for (auto* node : map) {
        out.push_back(node->key);
    }
    return out;
}

// Checks both treap invariants and the parent links; answers the number of nodes.
template <typename K, typename V>
int checkTreap(const typename Map<K, V>::Node* node, const typename Map<K, V>::Node* parent) {
    if (node == nullptr) {
        return 0;
    }
    EXPECT_EQ(node->parent, parent);
    if (parent != nullptr) {
        // The larger priority is nearer the root. Equal ones are allowed, since 15 bits leave only
        // 32768 values to draw from.
        EXPECT_LE(node->priority, parent->priority);
    }
    EXPECT_LE(node->priority, 0x7fffu);
    // Only direct children are compared here; the sorted walk in the calling test covers the order
    // across whole subtrees.
    if (node->left != nullptr) {
        EXPECT_LT(node->left->key, node->key);
    }
    if (node->right != nullptr) {
        EXPECT_LT(node->key, node->right->key);
    }
    return 1 + checkTreap<K, V>(node->left, node) + checkTreap<K, V>(node->right, node);
}

TEST(MapTest, KeysComeOutSortedWithNegativesFirst) {
    Map<int, int> map;
    for (int key : {5, -3, 12, 0, -40, 7, 1}) {
        map.put(key, key * 10);
    }
    EXPECT_EQ(keys(map), (std::vector<int>{-40, -3, 0, 1, 5, 7, 12}));
    EXPECT_EQ(map.getCount(), 7);
    EXPECT_EQ(map.find(-3)->value, -30);
    EXPECT_EQ(map.find(2), nullptr);
}

TEST(MapTest, PutOfAnExistingKeyReplacesTheValue) {
    Map<int, int> map;
    auto* node = map.put(9, 1);
    const auto priority = node->priority;
    EXPECT_EQ(map.put(9, 2), node);
    EXPECT_EQ(node->value, 2);
    EXPECT_EQ(node->priority, priority); // no new draw
    EXPECT_EQ(map.getCount(), 1);
}

TEST(MapTest, StaysATreapUnderManyInsertions) {
    Map<int, int> map;
    std::mt19937 random(7);
    std::vector<int> inserted;
    for (int i = 0; i < 5000; ++i) {
        // The cast comes before the subtraction so that it is signed: a remainder of 0 gives
        // -10000 and 19999 gives 9999. Keys may repeat, hence the unique step below.
        const int key = static_cast<int>(random() % 20000) - 10000;
        map.put(key, i);
        inserted.push_back(key);
    }
    std::sort(inserted.begin(), inserted.end());
    inserted.erase(std::unique(inserted.begin(), inserted.end()), inserted.end());
    EXPECT_EQ(keys(map), inserted);
    const int nodes = checkTreap<int, int>(map.getRoot(), nullptr);
    EXPECT_EQ(nodes, map.getCount());
}

TEST(MapTest, SortedInsertionsStillGiveAShallowTree) {
    Map<int, int> map;
    for (int i = 0; i < 20000; ++i) {
        map.put(i, i);
    }
    // Depth of the deepest node: a plain search tree would be 20000 deep.
    int deepest = 0;
    for (auto* node : map) {
        int depth = 0;
        // Counts the node itself, so the root has depth 1.
        for (auto* up = node; up != nullptr; up = up->parent) {
            ++depth;
        }
        deepest = std::max(deepest, depth);
    }
    // A perfectly balanced tree of 20000 nodes has 15 levels; 100 leaves wide room for unlucky
    // priorities.
    EXPECT_LT(deepest, 100);
    map.clear();
    EXPECT_EQ(map.getCount(), 0);
    EXPECT_EQ(map.begin(), map.end());
    map.put(3, 3); // nodes went back to the pool and are taken again
    EXPECT_EQ(keys(map), (std::vector<int>{3}));
}

TEST(MapTest, PointerKeysOrderByAddress) {
    // Left uninitialised because only the addresses are used, and these rise with the index.
    int storage[4];
    Map<const int*, int> map;
    map.put(&storage[2], 2);
    map.put(&storage[0], 0);
    map.put(&storage[3], 3);
    map.put(&storage[1], 1);
    std::vector<int> values;
    for (auto* node : map) {
        values.push_back(node->value);
    }
    EXPECT_EQ(values, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_STREQ(map.getClassPath().getText(), "Object:Map");
}

} // namespace
