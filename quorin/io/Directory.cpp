/*
 * Lists the directory entries that match a kept pattern, replacing the former list on each scan.
 * list() stores the pattern and hands over to scan(), which turns each record of one native search
 * into a node.
 */
#include "quorin/io/Directory.h"

#include "quorin/platform/FileSystem.h"

namespace quorin::io {

bool Directory::list(const char* text) {
    pattern = text;
    return scan();
}

bool Directory::scan() {
    entries.setSize(0);
    platform::FileSystem& files = platform::fileSystem();
    platform::FindRecord record{};
    platform::NativeSearch* search = files.findFirst(pattern.getText(), record);
    if (search == nullptr) {
        return files.lastError() == platform::FileSystem::ErrorNoMoreFiles;
    }
    // A failure while growing must not leave the search open; scan() throws nothing.
    try {
        // findFirst() has already filled the record, so it is stored before findNext() overwrites
        // it.
        do {
            const std::uint32_t n = entries.getCount();
            entries.setSize(n + 1);
            entries[n] = DirectoryNode(record);
        } while (files.findNext(search, record));
    } catch (...) {
        files.findClose(search);
        entries.setSize(0);
        return false;
    }
    files.findClose(search);
    return true;
}

types::String Directory::getName() const {
    return pattern;
}

} // namespace quorin::io
