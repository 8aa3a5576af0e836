#pragma once

// What the tests that look for leaked threads and descriptors share: the process's own threads
// and the entries of a /proc directory, counted.

#include <dirent.h>

#include <fstream>
#include <string>

namespace quorin::testing {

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

} // namespace quorin::testing
