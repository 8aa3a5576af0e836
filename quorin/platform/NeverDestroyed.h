#pragma once

#include <new>
#include <utility>

namespace quorin::platform {

// An object built in storage of its own and never destroyed. Process-wide objects that are torn
// down after main() returns still lock, signal, join and close files through the backends, so
// the backends and their registries must outlive every one of them; a function-local static of
// this type gives exactly that, with its thread-safe first use.
template <typename T>
class NeverDestroyed {
public:
    // Makes the object from `arguments`; nothing ever destroys it.
    template <typename... Arguments>
    explicit NeverDestroyed(Arguments&&... arguments) {
        new (storage) T(std::forward<Arguments>(arguments)...);
    }
    NeverDestroyed(const NeverDestroyed&) = delete;
    NeverDestroyed& operator=(const NeverDestroyed&) = delete;

    // The object.
    T& get() noexcept { return *std::launder(reinterpret_cast<T*>(storage)); }

private:
    alignas(T) unsigned char storage[sizeof(T)];
};

} // namespace quorin::platform
