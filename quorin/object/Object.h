#pragma once

#include "quorin/Export.h"

#include <cstdint>

namespace quorin::types {
class String;
}

namespace quorin::object {

class Class;

// The root of every class: a plain (not atomic) reference count and five virtual operations,
// which every class keeps first and in this order.
//
// An object is either created on the heap and shared through retain()/release(), or embedded by
// value in another object or on the stack; an embedded object is never released to zero.
class QUORIN_EXPORT Object {
public:
    Object() noexcept = default;
    // A copy is a new object: it starts with its own count of 1; assignment leaves both counts
    // as they are.
    Object(const Object&) noexcept {}
    Object& operator=(const Object&) noexcept { return *this; }
    // Virtual, so that releasing through any base destroys the whole object.
    virtual ~Object();

    // The short name of the kind, a text for people, whether the object is sound, and its class
    // path ("Object:..."): what every class answers.
    virtual types::String getName() const;
    virtual types::String toString() const;
    virtual bool isValid() const;
    virtual types::String getClassPath() const;

    // The class path of this class.
    static types::String classPath();

    // Takes one more reference.
    void retain() noexcept { ++count; }
    // Destroys the object when the caller held the last reference.
    void release() noexcept;
    // The class of this object, named by its class path; and the references held now.
    Class getClass() const;
    std::int32_t getCount() const noexcept { return count; }

private:
    std::int32_t count = 1;
};

} // namespace quorin::object

// Declares a class's own class path: the parent's path followed by ":" and the short name.
// A class that does not use it answers its parent's path.
#define QUORIN_CLASS_PATH(Parent, ShortName)                                                       \
public:                                                                                            \
    static ::quorin::types::String classPath() {                                                   \
        return ::quorin::types::String::concat(Parent::classPath(), ":" ShortName);                \
    }                                                                                              \
    ::quorin::types::String getClassPath() const override {                                        \
        return classPath();                                                                        \
    }

// Every operation above returns String by value, so every user of Object needs it complete.
// (String derives from Object; this include comes after Object is defined for that reason.)
#include "quorin/types/String.h"
