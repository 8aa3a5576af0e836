#pragma once

#include "quorin/Export.h"
#include "quorin/container/Array.h"
#include "quorin/io/DirectoryNode.h"
#include "quorin/object/Object.h"
#include "quorin/types/String.h"

#include <cstdint>

namespace quorin::io {

// The entries of a directory that match a pattern: a directory path, a separator ("/", or "\"
// as well) and a last part with the wildcards `*` (any run of characters) and `?` (any one
// character), for example "fonts/*". A final ".*" also matches a name without an extension,
// so "*.*" lists every entry, as callers of directory listings expect. Patterns are
// case-sensitive, as the file system is: "*.TTF" does not list "a.ttf". A pattern without a
// separator lists the current directory. Nothing is filtered out or sorted: "." and ".." and
// subdirectories come as the system lists them, and callers choose by attribute.
//
// A plain value; it belongs to one thread at a time.
class QUORIN_EXPORT Directory : public object::Object {
    QUORIN_CLASS_PATH(Object, "Directory")

public:
    Directory() noexcept = default;
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    // Keeps the pattern and scans it.
    bool list(const char* pattern);
    // Reads the entries for the kept pattern again, in place of the previous ones. Answers
    // false, with no entries, when the directory cannot be listed or nothing in it matches.
    // Throws nothing.
    bool scan();

    // The pattern.
    types::String getName() const override;
    const types::String& getPattern() const noexcept { return pattern; }

    // The number of entries listed.
    std::uint32_t getCount() const noexcept { return entries.getCount(); }
    // In listing order; `index` must be below getCount().
    const DirectoryNode& getNode(std::uint32_t index) const noexcept { return entries[index]; }
    const DirectoryNode* begin() const noexcept { return entries.begin(); }
    const DirectoryNode* end() const noexcept { return entries.end(); }

private:
    types::String pattern;
    container::Array<DirectoryNode> entries;
};

} // namespace quorin::io
