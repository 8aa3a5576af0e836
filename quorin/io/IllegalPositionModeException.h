#pragma once

#include "quorin/Export.h"
#include "quorin/io/FileSeekException.h"

namespace quorin::io {

// seek() was given a mode other than File::FromStart, FromCurrent or FromEnd.
class QUORIN_EXPORT IllegalPositionModeException : public FileSeekException {
    QUORIN_CLASS_PATH(FileSeekException, "IllegalPositionModeException")

public:
    IllegalPositionModeException() : FileSeekException("IllegalPositionModeException") {}

    // The kind name.
    types::String getName() const override { return "IllegalPositionModeException"; }
};

} // namespace quorin::io
