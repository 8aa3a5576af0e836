#pragma once

#include "quorin/Export.h"

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace quorin::application {

// Anything callable with no arguments, on its way to the thread that is to run it
// (Messenger::post() with a looper or the application). It lives in a fixed-size record from a
// process-wide pool, as messages do: a function object of up to `inlineSize` bytes is stored in
// the record itself, so posting it calls the general heap only until the pool has grown to the
// traffic; a larger one is moved to the heap and the record holds it there.
//
// The callable is called at most once, on the thread it is posted to, and destroyed there
// afterwards. One that is never called (its post was refused, or its loop ended first) is
// destroyed without being called wherever that is found out: in the poster, or on the loop's
// thread as the loop ends. Move-only; not an Object.
class QUORIN_EXPORT Callable {
public:
    // Bytes of a function object kept in the record itself (at most 16-byte aligned).
    static constexpr std::size_t inlineSize = 48;

    // The pooled record of a posted callable. A message that carries one (Message::Invoke)
    // holds it counted; the loops hold it alone.
    struct QUORIN_EXPORT Record {
        // How the stored function object is called and destroyed.
        struct Operations {
            // Calls the object kept in `storage`.
            void (*call)(void* storage);
            // Destroys it (and frees it, for one kept on the heap).
            void (*destroy)(void* storage) noexcept;
        };

        // The stored object's type, as its two operations.
        const Operations* operations;
        // Holders: 1 while a loop or one message has it; copies of the message raise it.
        std::atomic<std::uint32_t> count;
        // The object itself, or a pointer to it on the heap.
        alignas(16) unsigned char storage[inlineSize];

        // Calls the function object, then gives this reference up, also when the call throws.
        void runAndRelease() {
            struct Releasing {
                Record* record;
                ~Releasing() { record->release(); }
            } releasing{this};
            operations->call(storage);
        }
        // Calls the function object; the caller keeps its reference.
        void run() { operations->call(storage); }
        // Another holder (a copy of the message that carries it).
        void retain() noexcept { count.fetch_add(1, std::memory_order_relaxed); }
        // Gives one reference up; the last destroys the function object and gives the record
        // back to its pool. Any thread.
        void release() noexcept;
    };

    // Holds nothing.
    Callable() noexcept = default;
    // Holds `function` (moved or copied in). A null function pointer makes an empty callable,
    // which every post refuses.
    template <typename Function>
    requires(!std::same_as<std::remove_cvref_t<Function>, Callable> &&
             std::invocable<std::decay_t<Function>&> &&
             std::constructible_from<std::decay_t<Function>, Function>)
        Callable(Function&& function) { // NOLINT(google-explicit-constructor): posts take lambdas
        using Stored = std::decay_t<Function>;
        if constexpr (std::is_pointer_v<Stored>) {
            if (function == nullptr) {
                return;
            }
        }
        Record* fresh = newRecord();
        try {
            if constexpr (sizeof(Stored) <= inlineSize && alignof(Stored) <= 16) {
                ::new (static_cast<void*>(fresh->storage)) Stored(std::forward<Function>(function));
                fresh->operations = &Inline<Stored>::operations;
            } else {
                Stored* held = new Stored(std::forward<Function>(function));
                ::new (static_cast<void*>(fresh->storage)) Stored*(held);
                fresh->operations = &OnHeap<Stored>::operations;
            }
        } catch (...) {
            giveRecord(fresh);
            throw;
        }
        fresh->count.store(1, std::memory_order_relaxed);
        record = fresh;
    }
    Callable(Callable&& other) noexcept : record(std::exchange(other.record, nullptr)) {}
    Callable& operator=(Callable&& other) noexcept {
        if (this != &other) {
            reset();
            record = std::exchange(other.record, nullptr);
        }
        return *this;
    }
    Callable(const Callable&) = delete;
    Callable& operator=(const Callable&) = delete;
    // Destroys a callable still held, without calling it.
    ~Callable() { reset(); }

    // Whether it holds a callable.
    explicit operator bool() const noexcept { return record != nullptr; }
    // Hands the record, and with it the callable, to whoever runs it; leaves this empty.
    Record* take() noexcept { return std::exchange(record, nullptr); }

    // Records of posted callables handed out and not yet given back, summed over every thread.
    // Exact while no other thread posts or runs one.
    static std::int32_t recordsInUse();

private:
    template <typename Stored>
    struct Inline {
        static void call(void* storage) { std::invoke(*static_cast<Stored*>(storage)); }
        static void destroy(void* storage) noexcept { static_cast<Stored*>(storage)->~Stored(); }
        static constexpr Record::Operations operations{&call, &destroy};
    };
    template <typename Stored>
    struct OnHeap {
        static void call(void* storage) { std::invoke(**static_cast<Stored**>(storage)); }
        static void destroy(void* storage) noexcept { delete *static_cast<Stored**>(storage); }
        static constexpr Record::Operations operations{&call, &destroy};
    };

    static Record* newRecord();
    static void giveRecord(Record* record) noexcept;

    void reset() noexcept {
        if (record != nullptr) {
            std::exchange(record, nullptr)->release();
        }
    }

    Record* record = nullptr;
};

} // namespace quorin::application
