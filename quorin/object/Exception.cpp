/*
 * Answers the root exception's kind name and its stored message.
 */
#include "quorin/object/Exception.h"

namespace quorin::object {

types::String Exception::getName() const {
    return "Exception";
}

types::String Exception::toString() const {
    return message;
}

const char* Exception::what() const noexcept {
    // Uses the member, because toString()'s temporary would be gone on return.
    return message.getText();
}

} // namespace quorin::object
