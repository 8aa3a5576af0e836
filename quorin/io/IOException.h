#pragma once

#include "quorin/Export.h"
#include "quorin/object/Exception.h"

#include <cstdint>

namespace quorin::io {

// The root of the input/output errors. Its message is the system's text for the error, or
// "IOException" for an error the system has no text for.
class QUORIN_EXPORT IOException : public object::Exception {
    QUORIN_CLASS_PATH(Exception, "IOException")

public:
    // An I/O failure, with its message.
    IOException() : Exception("IOException") {}
    explicit IOException(const types::String& message) : Exception(message) {}

    types::String getName() const override { return "IOException"; }
};

// Throws the I/O exception for a system error code (the Win32 numbering): its own kind and
// text for the codes of the error table, for every other a plain IOException with the
// system's text for the code (for the calling thread's last error, the text of what went wrong
// there), or "IOException" where the system has none.
QUORIN_EXPORT [[noreturn]] void raiseError(std::uint32_t code);

// raiseError() for the calling thread's last failed file-system operation.
QUORIN_EXPORT [[noreturn]] void raiseLastError();

} // namespace quorin::io
