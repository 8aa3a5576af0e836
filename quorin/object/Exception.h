#pragma once

#include "quorin/Export.h"
#include "quorin/object/Object.h"

#include <exception>

namespace quorin::object {

// The root of every error of the framework. Exceptions are thrown by value and caught by
// reference; each answers its kind name (the class name) to getName() and its message to
// toString().
//
// Each is also a std::exception whose what() is the message, so code that catches the
// standard root hears the framework's errors too. Object stays the first base: the class path
// follows it alone, and an Exception* and its Object* are the same address.
class QUORIN_EXPORT Exception : public Object, public std::exception {
    QUORIN_CLASS_PATH(Object, "Exception")

public:
    // An exception with `message`.
    explicit Exception(const types::String& message) : message(message) {}
    Exception(const Exception& other) = default;

    types::String getName() const override;
    types::String toString() const override;
    // The message's bytes, as it was given (UTF-8 wherever the framework makes one); valid while
    // the exception lives.
    const char* what() const noexcept override;

    // The message it was made with.
    const types::String& getMessage() const noexcept { return message; }

private:
    types::String message;
};

} // namespace quorin::object

// Declares an exception kind: its class path element and kind name are both `Name`, and it is
// constructed from its message like its parent.
#define QUORIN_EXCEPTION(Name, Parent)                                                             \
    class QUORIN_EXPORT Name : public Parent {                                                     \
        QUORIN_CLASS_PATH(Parent, #Name)                                                           \
                                                                                                   \
    public:                                                                                        \
        using Parent::Parent;                                                                      \
        ::quorin::types::String getName() const override { return #Name; }                         \
    }
