#pragma once

#include "quorin/Export.h"
#include "quorin/object/Object.h"
#include "quorin/types/String.h"

namespace quorin::object {

// A run-time class description: the class path it was made from.
class QUORIN_EXPORT Class : public Object {
    QUORIN_CLASS_PATH(Object, "Class")

public:
    // The class with the class path `path`.
    explicit Class(const types::String& path);

    types::String getName() const override;
    types::String toString() const override;

    // The full class path.
    const types::String& getPath() const noexcept { return path; }

private:
    types::String path;
};

} // namespace quorin::object
