#pragma once

#include "quorin/object/Object.h"

#include <concepts>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace quorin::object {

// An owning handle over an object's reference count: it holds one counted reference and gives
// it up when it goes. Copying it retains the object, moving it hands the reference on, and
// destroying or resetting it releases the object. The count stays the object's own plain
// integer; a Ref adds nothing to the object and is one pointer wide.
//
// A Ref never takes a raw pointer implicitly, because a pointer does not say whether its
// reference is being handed over. Say which:
//   Ref<T>::adopt(p), object::adopt(p)    takes over the reference the caller holds (a new
//                                         object's, or one a creating operation answered)
//   Ref<T>::retain(p), object::retain(p)  takes one more reference; the caller keeps its own
//   object::make<T>(args...)              a new T, adopted
// and release() hands the reference back out as a raw pointer, for an interface that takes
// it over. Mind the two releases: ref.release() empties the handle and leaves the count alone
// (so it is [[nodiscard]]), whereas ref->release() is the object's own and lowers the count
// under the handle.
//
// Each operation of the framework that answers its caller a new reference (a creator, a
// loader, an open) has a sibling of the same name with "Ref" appended that answers it adopted:
// FontFactory::getFontRef() and loadRef(), SystemFile::openRef(), Texture2D::createRef(),
// gui3d::FontMap::createRef().
//
// Threads. retain() and release() are neither atomic nor locked, so copying, assigning and
// destroying a Ref change the count on the calling thread exactly as those calls do, and two
// threads must never change one object's count at the same time. Who may, and when:
//   - Strings, containers, exceptions, files, directories, font factories and fonts, and every
//     graphics3d and gui3d object (contexts, resources, textures, font maps, interface roots
//     and their views): the one thread using them, or the next one after a hand-over through
//     a lock, a Signal, a message, or a thread's start or join.
//   - A gui::Window and its views: any one thread while the window is closed (before show(),
//     after hide()). While it is open, its own thread changes the views' counts (addView() and
//     removeView() from another thread are carried out there while the caller waits), so the
//     thread that made them keeps its Refs without copying them and lets them go after hide().
//   - An object carried in a message (Message::addObject) is retained by the poster and
//     released by the deliverer on the receiving thread: once it is posted, nobody else
//     changes its count until the message has been handled.
//   - A started system::Thread drops its running body's reference on its own thread as the
//     body ends: let the other references go after join(). (Loopers, windows and tickers
//     start, stop and keep their threads themselves.)
//   - The Application: the main thread, which makes it, runs it and releases it.
template <class T>
class Ref {
    using Counted = std::remove_const_t<T>;

public:
    // The class of the object held.
    using element_type = T;

    // Empty: null is an empty handle wherever one is expected.
    constexpr Ref() noexcept = default;
    constexpr Ref(std::nullptr_t) noexcept {}

    // Takes over the reference the caller holds on `object` (null gives an empty handle).
    [[nodiscard]] static Ref adopt(T* object) noexcept { return Ref(object); }
    // Takes one more reference on `object` (null gives an empty handle).
    [[nodiscard]] static Ref retain(T* object) noexcept {
        if (object != nullptr) {
            counted(object)->retain();
        }
        return Ref(object);
    }

    // A copy retains the object; a move hands the reference on and leaves the other empty.
    // Either works from a handle of a derived class.
    Ref(const Ref& other) noexcept : Ref(retain(other.object)) {}
    Ref(Ref&& other) noexcept : object(std::exchange(other.object, nullptr)) {}
    template <class U>
    requires std::convertible_to<U*, T*> Ref(const Ref<U>& other)
    noexcept : Ref(retain(other.get())) {}
    template <class U>
    requires std::convertible_to<U*, T*> Ref(Ref<U>&& other)
    noexcept : object(other.release()) {}

    // Releases the object.
    ~Ref() { reset(); }

    // The new object is retained before the old one is released, so assigning a handle to
    // itself, or to one that the old object alone kept alive, is safe.
    Ref& operator=(const Ref& other) noexcept {
        Ref(other).swap(*this);
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept {
        Ref(std::move(other)).swap(*this);
        return *this;
    }
    Ref& operator=(std::nullptr_t) noexcept {
        reset();
        return *this;
    }

    // The object, or null; the handle keeps its reference.
    T* get() const noexcept { return object; }
    T* operator->() const noexcept { return object; }
    T& operator*() const noexcept { return *object; }
    explicit operator bool() const noexcept { return object != nullptr; }

    // Hands the reference out: the caller now owns it (and releases it, or hands it on), and
    // the handle is empty.
    [[nodiscard]] T* release() noexcept { return std::exchange(object, nullptr); }
    // Releases the object and leaves the handle empty.
    void reset() noexcept {
        if (T* old = std::exchange(object, nullptr); old != nullptr) {
            counted(old)->release();
        }
    }
    // Trades objects with `other`, counts untouched.
    void swap(Ref& other) noexcept { std::swap(object, other.object); }

    // Whether both name the same object (or both none).
    template <class U>
    bool operator==(const Ref<U>& other) const noexcept {
        return object == other.get();
    }
    bool operator==(const T* other) const noexcept { return object == other; }
    bool operator==(std::nullptr_t) const noexcept { return object == nullptr; }

private:
    explicit Ref(T* adopted) noexcept : object(adopted) {}
    // The count is not part of what a const object promises to keep.
    static Counted* counted(T* object) noexcept { return const_cast<Counted*>(object); }

    T* object = nullptr;
};

// A handle that takes over the caller's reference on `object`: object::adopt(factory.getFont(d)).
template <class T>
[[nodiscard]] Ref<T> adopt(T* object) noexcept {
    return Ref<T>::adopt(object);
}

// A handle that takes one more reference on `object`.
template <class T>
[[nodiscard]] Ref<T> retain(T* object) noexcept {
    return Ref<T>::retain(object);
}

// A new T made from `arguments`, in a handle that holds its creator's reference.
template <class T, class... Arguments>
[[nodiscard]] Ref<T> make(Arguments&&... arguments) {
    return Ref<T>::adopt(new T(std::forward<Arguments>(arguments)...));
}

} // namespace quorin::object
