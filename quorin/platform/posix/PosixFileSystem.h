#pragma once

#include "quorin/platform/FileSystem.h"

#include <cstdint>

namespace quorin::platform::posix {

// What a failed call was doing when it failed: the same errno can mean a read or a write fault.
enum class Transfer { Reading, Writing };

// The Win32 code for an errno value; errors without a closer code become "general failure" (31).
std::uint32_t win32Error(int error, Transfer transfer);
// Sets the calling thread's last error, with the errno value whose text describes it (0 when
// the code's own text will do).
void setLastError(std::uint32_t code, int cause = 0);
// Sets the calling thread's last error from errno.
void setLastErrorFromErrno(Transfer transfer);
// The code for a path that answered ENOENT, which Linux gives for a missing file and for a
// missing directory on the way alike: file not found (2) when the directory that should hold
// the last name is there, else path not found (3).
std::uint32_t missingFileError(const char* path);

// What both files and directory entries report about a file.
struct FileStatus {
    enum Kind { Regular, Directory, Other };
    Kind kind;
    bool writableByAnyone;
    std::uint64_t size;
    FileSystem::FileTimes times;
};

// Status of `name` relative to the directory descriptor `directory` (AT_FDCWD for the current
// one); follows symbolic links unless `followLinks` is false. Answers false with errno set.
bool statusOf(int directory, const char* name, bool followLinks, FileStatus& status);
// Status of an open descriptor.
bool statusOfOpen(int descriptor, FileStatus& status);

// Whether a file name matches the wildcard last part of a directory pattern, as findFirst and
// findNext select entries: `*` matches any run of characters, `?` any one character (one UTF-8
// sequence), everything else itself, byte for byte (so letter case counts, as it does for the
// file system). A final ".*" also matches a name without an extension: "*.*" matches every name.
bool matchesPattern(const char* pattern, const char* name) noexcept;

// The POSIX (Linux) file-system backend: posix_file.cpp and posix_directory.cpp.
class PosixFileSystem final : public FileSystem {
public:
    NativeFile* openFile(const char* path, bool read, bool write) override;
    std::int32_t readFile(NativeFile* file, void* buffer, std::int32_t count) override;
    std::int32_t writeFile(NativeFile* file, const void* buffer, std::int32_t count) override;
    std::int32_t seekFile(NativeFile* file, std::int32_t distance, Origin origin) override;
    bool setEndOfFile(NativeFile* file) override;
    bool flushFile(NativeFile* file) override;
    bool getFileTimes(NativeFile* file, FileTimes& times) override;
    bool closeFile(NativeFile* file) override;

    NativeSearch* findFirst(const char* pattern, FindRecord& record) override;
    bool findNext(NativeSearch* search, FindRecord& record) override;
    void findClose(NativeSearch* search) override;

    bool skipStandardInput(std::int32_t count) override;

    std::uint32_t lastError() override;
    bool errorText(std::uint32_t code, char* text, std::uint32_t size) override;
};

} // namespace quorin::platform::posix
