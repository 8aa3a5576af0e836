#pragma once

// Commands for std::system, which hands them to /bin/sh on Linux and to cmd.exe on Windows.

#include <cstdio>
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

// Runs a command line and answers its exit status.
inline int runCommand(const std::string& command) {
#ifdef _WIN32
    // cmd.exe /c drops the first and the last quote of a line that starts with one.
    return std::system(("\"" + command + "\"").c_str());
#else
    return std::system(command.c_str());
#endif
}

// Runs a command line with `input` written to its standard input through a pipe, and answers
// its exit status (0 for success). A pipe of the system's own: cmd.exe's "|" hands the second
// command a temporary file under Wine, not a pipe.
inline int runCommandWithInput(const std::string& command, const std::string& input) {
#ifdef _WIN32
    std::FILE* pipe = _popen(("\"" + command + "\"").c_str(), "wb");
#else
    std::FILE* pipe = popen(command.c_str(), "w");
#endif
    if (pipe == nullptr) {
        return -1;
    }
    const bool written = std::fwrite(input.data(), 1, input.size(), pipe) == input.size();
#ifdef _WIN32
    const int status = _pclose(pipe);
#else
    const int status = pclose(pipe);
#endif
    return written ? status : -1;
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
