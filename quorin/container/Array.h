#pragma once

#include "quorin/object/Object.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace quorin::container {

// A growable array of elements stored by value. setSize() is the only resizing operation.
//
// Growth adds the current count, clamped to 4..1024, to the capacity (or jumps straight to the
// requested size when that is more), so small arrays grow in small steps and large ones by at
// most 1024 elements. Elements move to new storage by a raw byte copy: no copy constructor or
// destructor runs for them, so T must be safe to relocate that way (every type of the framework
// is: none keeps a pointer into itself).
template <typename T>
class Array : public object::Object {
    QUORIN_CLASS_PATH(Object, "Array")

public:
    Array() noexcept = default;
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;
    ~Array() override {
        destroy(0, count);
        std::free(data);
    }

    // Resizes to `n` elements: new ones are value-initialised, the storage grows as needed.
    void setSize(std::uint32_t n) {
        if (n == 0) {
            destroy(0, count);
            std::free(data);
            data = nullptr;
            capacity = 0;
            count = 0;
            return;
        }
        if (data == nullptr) {
            data = allocate(n);
            capacity = n;
            construct(0, n);
            count = n;
            return;
        }
        if (n <= capacity) {
            if (n > count) {
                construct(count, n);
            } else {
                destroy(n, count);
            }
            count = n;
            return;
        }
        std::uint32_t increment = count < 4 ? 4 : (count > 1024 ? 1024 : count);
        std::uint32_t grown = capacity + increment;
        if (grown <= n) {
            grown = n;
        }
        T* moved = allocate(grown);
        std::memcpy(static_cast<void*>(moved), static_cast<const void*>(data), sizeof(T) * count);
        std::free(data);
        data = moved;
        capacity = grown;
        construct(count, n);
        count = n;
    }

    // No bounds check.
    T& operator[](std::uint32_t index) noexcept { return data[index]; }
    const T& operator[](std::uint32_t index) const noexcept { return data[index]; }

    // The element count, the room allocated, and whether there are no elements.
    std::uint32_t getCount() const noexcept { return count; }
    std::uint32_t getCapacity() const noexcept { return capacity; }
    bool isEmpty() const noexcept { return count == 0; }

    // The elements in order, for range loops.
    T* begin() noexcept { return data; }
    T* end() noexcept { return data + count; }
    const T* begin() const noexcept { return data; }
    const T* end() const noexcept { return data + count; }

private:
    static T* allocate(std::uint32_t n) {
        void* storage = std::malloc(sizeof(T) * n);
        if (storage == nullptr) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(storage);
    }

    void construct(std::uint32_t from, std::uint32_t to) {
        for (std::uint32_t i = from; i < to; ++i) {
            new (data + i) T();
        }
    }

    void destroy(std::uint32_t from, std::uint32_t to) noexcept {
        for (std::uint32_t i = from; i < to; ++i) {
            data[i].~T();
        }
    }

    std::uint32_t count = 0;
    std::uint32_t capacity = 0;
    T* data = nullptr;
};

} // namespace quorin::container
