#pragma once

#include "quorin/platform/FileSystem.h"

#include <cstdint>

namespace quorin::platform::win32 {

// Keeps the calling thread's last error: the system's own code of the call that failed, safe
// from the system calls that run before the framework reads it.
void setLastError(std::uint32_t code);
// Keeps GetLastError()'s code.
void keepLastError();

// The Win32 file-system backend: win32_file.cpp and win32_directory.cpp. The error codes are
// the system's own.
class Win32FileSystem final : public FileSystem {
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

} // namespace quorin::platform::win32
