#pragma once

// Commands for std::system, which hands them to /bin/sh on Linux and to cmd.exe on Windows.

#include <cstdlib>
#include <string>

namespace quorin::test {

// One word of a command, quoted for the shell.
inline std::string quoted(const std::string& word) {
#ifdef _WIN32
    return "\"" + word + "\"";
#else
    return "'" + word + "'";
#endif
}

// The command that copies a file to the standard output.
inline std::string printFile(const std::string& path) {
#ifdef _WIN32
    return "type " + quoted(path);
#else
    return "cat " + quoted(path);
#endif
}

// Runs a command line and answers its exit status.
inline int runCommand(const std::string& command) {
#ifdef _WIN32
    // cmd.exe /c drops the first and the last quote of a line that starts with one.
    return std::system(("\"" + command + "\"").c_str());
#else
    return std::system(command.c_str());
#endif
}

// A child's text output with Windows line ends ("\r\n", written by the C runtime's text mode)
// made plain "\n".
inline std::string withoutCarriageReturns(std::string text) {
    std::string::size_type at = 0;
    while ((at = text.find("\r\n", at)) != std::string::npos) {
        text.erase(at, 1);
    }
    return text;
}

} // namespace quorin::test
