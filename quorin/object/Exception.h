#pragma once

#include "quorin/Export.h"
#include "quorin/object/Object.h"

namespace quorin::object {

// The root of every error of the framework. Exceptions are thrown by value and caught by
// reference; each answers its kind name (the class name) to getName() and its message to
// toString().
class QUORIN_EXPORT Exception : public Object {
    QUORIN_CLASS_PATH(Object, "Exception")

public:
    // An exception with `message`.
    explicit Exception(const types::String& message) : message(message) {}
    Exception(const Exception& other) = default;

    types::String getName() const override;
    types::String toString() const override;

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
