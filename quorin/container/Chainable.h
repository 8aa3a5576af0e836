#pragma once

namespace quorin::container {

template <typename T>
class Chain;

// The links an element of a Chain<T> carries in itself, as a second base beside its Object line
// (a Handler is an Object and a Chainable<Handler>). Links point at the Chainable<T> part of
// the neighbour. An element destroyed while linked unlinks itself, so a chain never holds a
// dangling link.
template <typename T>
class Chainable {
public:
    Chainable() noexcept = default;
    // A copy of an element is a different element: it starts unlinked.
    Chainable(const Chainable&) noexcept {}
    // Assigning leaves both elements' links as they are.
    Chainable& operator=(const Chainable&) noexcept { return *this; }
    // Leaves its chain first, if it is in one.
    ~Chainable();

    // The chain this element is in; null when in none.
    Chain<T>* getChain() const noexcept { return chain; }
    // Whether the element is in a chain.
    bool isLinked() const noexcept { return chain != nullptr; }

private:
    friend class Chain<T>;

    void unlink() noexcept;

    Chain<T>* chain = nullptr;
    Chainable* next = nullptr;
    Chainable* prev = nullptr;
};

} // namespace quorin::container

// The destructor needs the whole Chain.
#include "quorin/container/Chain.h"
