#pragma once

#include "quorin/Export.h"
#include "quorin/io/InputStream.h"
#include "quorin/io/OutputStream.h"
#include "quorin/object/Object.h"

namespace quorin::io {

// Something that hands out streams over itself.
class QUORIN_EXPORT StreamFactory : public object::Object {
    QUORIN_CLASS_PATH(Object, "StreamFactory")

public:
    // The input and output streams of the source.
    virtual InputStream* getInputStream() = 0;
    virtual OutputStream* getOutputStream() = 0;
};

} // namespace quorin::io
