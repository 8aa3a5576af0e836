/*
 * Answers an entry's name as a String built from its record.
 */
#include "quorin/io/DirectoryNode.h"

namespace quorin::io {

types::String DirectoryNode::getName() const {
    return types::String(record.name);
}

} // namespace quorin::io
