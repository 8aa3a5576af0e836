#pragma once

#include "quorin/container/Allocator.h"
#include "quorin/object/Object.h"

#include <cstdint>
#include <new>

namespace quorin::container {

// An ordered map with unique keys, kept as a treap: a search tree by key that is also a heap by
// a random priority, so its shape is that of a randomly built tree whatever the order of
// insertion. Nodes come from the map's own pool and go back to it; the map never returns
// memory while it lives. Keys are ordered by operator< (signed for integers, address order for
// pointers). Not thread-safe.
template <typename K, typename V>
class Map : public object::Object {
    QUORIN_CLASS_PATH(Object, "Map")

public:
    // One entry of the tree: its value and key, its heap priority and its links.
    struct Node {
        // The entry's fields.
        V value;
        K key;
        std::uint32_t priority;
        Node* left;
        Node* right;
        Node* parent;
    };

    // Walks the entries in key order.
    class Iterator {
    public:
        // Iterator operations for range loops.
        explicit Iterator(Node* node) noexcept : node(node) {}
        Node* operator*() const noexcept { return node; }
        Node* operator->() const noexcept { return node; }
        Iterator& operator++() noexcept {
            node = successor(node);
            return *this;
        }
        // True when both stand on the same node.
        bool operator==(const Iterator& other) const noexcept { return node == other.node; }

    private:
        Node* node;
    };

    Map() noexcept = default;
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;
    ~Map() override { clear(); }

    // Inserts the key, or gives an existing key the new value; answers the key's node.
    Node* put(const K& key, const V& value) {
        if (root == nullptr) {
            root = newNode(key, value, nullptr);
            ++count;
            return root;
        }
        Node* node = root;
        Node* parent = nullptr;
        bool toLeft = false;
        while (node != nullptr) {
            if (node->key == key) {
                node->value = value;
                return node;
            }
            parent = node;
            toLeft = !(node->key < key);
            node = toLeft ? node->left : node->right;
        }
        Node* added = newNode(key, value, parent);
        (toLeft ? parent->left : parent->right) = added;
        while (added->parent != nullptr && added->parent->priority < added->priority) {
            rotateUp(added);
        }
        ++count;
        return added;
    }

    // The node with `key`; null when there is none.
    Node* find(const K& key) const noexcept {
        Node* node = root;
        while (node != nullptr) {
            if (node->key == key) {
                return node;
            }
            node = node->key < key ? node->right : node->left;
        }
        return nullptr;
    }

    // Gives every node back to the pool, walking the tree bottom-up without recursion.
    void clear() noexcept {
        Node* node = root;
        while (node != nullptr) {
            if (node->left != nullptr) {
                node = node->left;
            } else if (node->right != nullptr) {
                node = node->right;
            } else {
                Node* parent = node->parent;
                if (parent != nullptr) {
                    (parent->left == node ? parent->left : parent->right) = nullptr;
                }
                node->~Node();
                nodes.free(node);
                node = parent;
            }
        }
        root = nullptr;
        count = 0;
    }

    // The entry count, whether there are none, and the root node (null when empty).
    std::int32_t getCount() const noexcept { return count; }
    bool isEmpty() const noexcept { return root == nullptr; }
    Node* getRoot() const noexcept { return root; }

    // In key order.
    Iterator begin() const noexcept { return Iterator(leftmost(root)); }
    Iterator end() const noexcept { return Iterator(nullptr); }

private:
    static Node* leftmost(Node* node) noexcept {
        if (node != nullptr) {
            while (node->left != nullptr) {
                node = node->left;
            }
        }
        return node;
    }

    static Node* successor(Node* node) noexcept {
        if (node->right != nullptr) {
            return leftmost(node->right);
        }
        Node* parent = node->parent;
        while (parent != nullptr && parent->right == node) {
            node = parent;
            parent = parent->parent;
        }
        return parent;
    }

    Node* newNode(const K& key, const V& value, Node* parent) {
        Node* node = nodes.allocate();
        new (node) Node{value, key, drawPriority(), nullptr, nullptr, parent};
        return node;
    }

    std::uint32_t drawPriority() noexcept {
        seed = seed * 214013u + 2531011u;
        return (seed >> 16) & 0x7fffu;
    }

    // Moves `node` above its parent: a left child turns right, a right child turns left.
    void rotateUp(Node* node) noexcept {
        Node* parent = node->parent;
        Node* grandparent = parent->parent;
        if (parent->left == node) {
            parent->left = node->right;
            if (node->right != nullptr) {
                node->right->parent = parent;
            }
            node->right = parent;
        } else {
            parent->right = node->left;
            if (node->left != nullptr) {
                node->left->parent = parent;
            }
            node->left = parent;
        }
        parent->parent = node;
        node->parent = grandparent;
        if (grandparent == nullptr) {
            root = node;
        } else if (grandparent->left == parent) {
            grandparent->left = node;
        } else {
            grandparent->right = node;
        }
    }

    Node* root = nullptr;
    std::int32_t count = 0;
    // Any fixed start will do: only the tree's shape depends on it, and a fixed one makes that
    // shape the same on every run.
    std::uint32_t seed = 1;
    Allocator<Node> nodes;
};

} // namespace quorin::container
