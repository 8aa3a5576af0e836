#pragma once

// What the tests that look for leaked threads and descriptors share: the process's own threads
// and the entries of a /proc directory, counted; on Windows the process's threads and handles.

#if defined(_WIN32)
#include "tests/support/WindowsHeaders.h"

#include <tlhelp32.h>
#else
#include <dirent.h>
#endif

#include <fstream>
#include <string>

namespace quorin::testing {

#if defined(_WIN32)
// The threads of this process that the system knows (the GL driver's own threads below the
// system layer are not among them).
inline int countOwnThreads() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return -1;
    }
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) {
            ++count;
        }
    }
    CloseHandle(snapshot);
    return count;
}

// The handles the process holds: its descriptors.
inline int countOwnHandles() {
    DWORD count = 0;
    return GetProcessHandleCount(GetCurrentProcess(), &count) ? static_cast<int>(count) : -1;
}
#else

inline std::string readLine(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// The entries of a directory (/proc/self/fd, say); -1 when it cannot be listed.
inline int countEntries(const char* path) {
    DIR* directory = opendir(path);
    if (directory == nullptr) {
        return -1;
    }
    int count = 0;
    while (readdir(directory) != nullptr) {
        ++count;
    }
    closedir(directory);
    return count;
}

// The threads of this process that carry the process's own name. Threads the framework starts
// inherit it; the GL driver names its worker and compiler threads, which it may start lazily
// whenever it likes, so they are not counted.
inline int countOwnThreads() {
    const std::string own = readLine("/proc/self/comm");
    DIR* directory = opendir("/proc/self/task");
    if (directory == nullptr) {
        return -1;
    }
    int count = 0;
    while (dirent* entry = readdir(directory)) {
        if (entry->d_name[0] != '.' &&
            readLine(std::string("/proc/self/task/") + entry->d_name + "/comm") == own) {
            ++count;
        }
    }
    closedir(directory);
    return count;
}

// The descriptors the process holds.
inline int countOwnHandles() {
    return countEntries("/proc/self/fd");
}
#endif

} // namespace quorin::testing
