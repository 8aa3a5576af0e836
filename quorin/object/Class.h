#pragma once

#include "quorin/object/Object.h"
#include "quorin/types/String.h"

namespace quorin::object {

// A run-time class description: the class path it was made from.
class Class : public Object {
    QUORIN_CLASS_PATH(Object, "Class")

public:
    explicit Class(const types::String& path);

    types::String getName() const override;
    types::String toString() const override;

    const types::String& getPath() const noexcept { return path; }

private:
    types::String path;
};

} // namespace quorin::object
