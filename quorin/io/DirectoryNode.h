#pragma once

#include "quorin/Export.h"
#include "quorin/object/Object.h"
#include "quorin/platform/FileSystem.h"
#include "quorin/system/Timestamp.h"

#include <cstdint>

namespace quorin::io {

// One entry of a directory listing: the whole record the system gave for it.
class QUORIN_EXPORT DirectoryNode : public object::Object {
    QUORIN_CLASS_PATH(Object, "DirectoryNode")

public:
    // Bits of getAttributes().
    static constexpr std::uint32_t AttributeReadOnly = platform::FileSystem::AttributeReadOnly;
    static constexpr std::uint32_t AttributeDirectory = platform::FileSystem::AttributeDirectory;
    // A FIFO, socket or device: an entry that is neither a directory nor a regular file.
    static constexpr std::uint32_t AttributeDevice = platform::FileSystem::AttributeDevice;
    // A regular file with no other attribute.
    static constexpr std::uint32_t AttributeNormal = platform::FileSystem::AttributeNormal;

    // A node with the whole record zeroed.
    DirectoryNode() noexcept : record{} {}
    // A node of one record of a listing.
    explicit DirectoryNode(const platform::FindRecord& record) noexcept : record(record) {}
    // Assignment copies the record; each node keeps its own reference count.
    DirectoryNode(const DirectoryNode&) noexcept = default;
    DirectoryNode& operator=(const DirectoryNode&) noexcept = default;

    // The entry's name within its directory.
    types::String getName() const override;

    // The entry's attribute bits, and whether it is a directory.
    std::uint32_t getAttributes() const noexcept { return record.attributes; }
    bool isDirectory() const noexcept { return (record.attributes & AttributeDirectory) != 0; }
    // In bytes; 0 for directories.
    std::uint64_t getSize() const noexcept { return record.size; }
    // The birth time where the file system records one, else the last change of status.
    system::Timestamp getCreationTime() const noexcept {
        return system::Timestamp(record.creationTime);
    }
    // The last read and the last write.
    system::Timestamp getLastAccessTime() const noexcept {
        return system::Timestamp(record.lastAccessTime);
    }
    system::Timestamp getLastWriteTime() const noexcept {
        return system::Timestamp(record.lastWriteTime);
    }
    // The whole record the listing gave.
    const platform::FindRecord& getRecord() const noexcept { return record; }

private:
    platform::FindRecord record;
};

} // namespace quorin::io
