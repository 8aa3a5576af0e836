#pragma once

#include "quorin/object/Object.h"

#include <cstdint>

namespace quorin::container {

template <typename T>
class Queue;

// What a queue does with an element it gives up in clear(). An element type provides its own
// rule by specialising this (messages go back to their pool).
template <typename T>
struct QueueOwnership;

// The links a queued element carries as its first three words: the queue that holds it, the
// next and the previous element.
template <typename T>
struct Queueable {
    // The queue the element is in; null when none.
    Queue<T>* queue = nullptr;
    // The element behind this one; null at the tail.
    T* next = nullptr;
    // The element in front of this one; null at the head.
    T* prev = nullptr;
};

// An intrusive first-in, first-out queue with null-terminated ends. Queueing never allocates
// and takes no lock: the owner of a queue guards it.
template <typename T>
class Queue : public object::Object {
    QUORIN_CLASS_PATH(Object, "Queue")

public:
    Queue() noexcept = default;
    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;
    ~Queue() override = default;

    // Appends `element` after the tail.
    void pushBack(T* element) noexcept {
        element->queue = this;
        element->next = nullptr;
        element->prev = tail;
        if (tail != nullptr) {
            tail->next = element;
        } else {
            head = element;
        }
        tail = element;
        ++count;
    }

    // Puts `element` in front of the head.
    void pushFront(T* element) noexcept {
        element->queue = this;
        element->prev = nullptr;
        element->next = head;
        if (head != nullptr) {
            head->prev = element;
        } else {
            tail = element;
        }
        head = element;
        ++count;
    }

    // Detaches the first element; its own links are left as they were.
    T* popFront() noexcept {
        T* element = head;
        if (element == nullptr) {
            return nullptr;
        }
        head = element->next;
        if (head != nullptr) {
            head->prev = nullptr;
        } else {
            tail = nullptr;
        }
        --count;
        return element;
    }

    // Gives up every element by the element type's own rule.
    void clear() noexcept {
        T* element = head;
        head = nullptr;
        tail = nullptr;
        count = 0;
        while (element != nullptr) {
            T* following = element->next;
            element->queue = nullptr;
            element->next = nullptr;
            element->prev = nullptr;
            QueueOwnership<T>::release(element);
            element = following;
        }
    }

    // The head and the tail (null when empty), the element count, whether it is empty.
    T* getHead() const noexcept { return head; }
    T* getTail() const noexcept { return tail; }
    std::int32_t getCount() const noexcept { return count; }
    bool isEmpty() const noexcept { return head == nullptr; }

private:
    T* head = nullptr;
    T* tail = nullptr;
    std::int32_t count = 0;
};

} // namespace quorin::container
