#pragma once

#include "quorin/container/Chainable.h"
#include "quorin/object/Object.h"

#include <cstdint>

namespace quorin::container {

// How a chain holds its elements. By default it holds one counted reference per element;
// element types that are pooled records rather than objects specialise this.
template <typename T>
struct ChainOwnership {
    // Chain membership holds one counted reference to the element.
    static void retain(T* element) noexcept { element->retain(); }
    static void release(T* element) noexcept { element->release(); }
};

// An intrusive doubly linked ring with a sentinel. Linking and unlinking never allocate.
// Not thread-safe: the owner of a chain guards it.
template <typename T>
class Chain : public object::Object {
    QUORIN_CLASS_PATH(Object, "Chain")

public:
    // Walks the chain from the first element to the last.
    class Iterator {
    public:
        // Iterator operations for range loops.
        explicit Iterator(Chainable<T>* link) noexcept : link(link) {}
        T* operator*() const noexcept { return static_cast<T*>(link); }
        Iterator& operator++() noexcept {
            link = link->next;
            return *this;
        }
        // True when both stand on the same link.
        bool operator==(const Iterator& other) const noexcept { return link == other.link; }

    private:
        Chainable<T>* link;
    };

    Chain() noexcept {
        sentinel.chain = this;
        sentinel.next = &sentinel;
        sentinel.prev = &sentinel;
    }
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;
    ~Chain() override {
        clear();
        sentinel.chain = nullptr;
        sentinel.next = nullptr;
        sentinel.prev = nullptr;
    }

    // Links the element after the last one and takes a reference to it.
    Chainable<T>* append(T* element) noexcept {
        Chainable<T>* link = element;
        link->chain = this;
        link->prev = sentinel.prev;
        link->next = &sentinel;
        sentinel.prev->next = link;
        sentinel.prev = link;
        ++count;
        ChainOwnership<T>::retain(element);
        return link;
    }

    // Unlinks and gives up the element, which may destroy it. An element of another chain, or
    // of none, is left alone.
    void remove(T* element) noexcept {
        Chainable<T>* link = element;
        if (link->chain != this) {
            return;
        }
        link->unlink();
        ChainOwnership<T>::release(element);
    }

    // Unlinks every element and gives up the chain's references.
    void clear() noexcept {
        while (sentinel.next != &sentinel) {
            Chainable<T>* link = sentinel.next;
            link->unlink();
            ChainOwnership<T>::release(static_cast<T*>(link));
        }
    }

    // The first and the last element; null when the chain is empty.
    T* first() const noexcept { return isEmpty() ? nullptr : static_cast<T*>(sentinel.next); }
    T* last() const noexcept { return isEmpty() ? nullptr : static_cast<T*>(sentinel.prev); }
    // The element after `element`, or null at the end.
    T* next(const T* element) const noexcept {
        const Chainable<T>* link = element;
        return link->next == &sentinel ? nullptr : static_cast<T*>(link->next);
    }
    // Whether the chain has no element, and how many it has.
    bool isEmpty() const noexcept { return sentinel.next == &sentinel; }
    std::int32_t getCount() const noexcept { return count; }

    // Insertion order. The body of a loop must not remove the element it is visiting.
    Iterator begin() const noexcept { return Iterator(sentinel.next); }
    Iterator end() const noexcept { return Iterator(const_cast<Chainable<T>*>(&sentinel)); }

private:
    friend class Chainable<T>;

    Chainable<T> sentinel;
    std::int32_t count = 0;
};

template <typename T>
void Chainable<T>::unlink() noexcept {
    next->prev = prev;
    prev->next = next;
    --chain->count;
    chain = nullptr;
    next = nullptr;
    prev = nullptr;
}

template <typename T>
Chainable<T>::~Chainable() {
    // The sentinel of a chain being destroyed has been cleared already; only elements get here
    // with a chain set.
    if (chain != nullptr) {
        unlink();
    }
}

} // namespace quorin::container
