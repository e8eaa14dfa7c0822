#pragma once

// The one way a command reports failure: a ToolError carries the line that
// goes to stderr and the exit code. main() catches it; nothing else does.

#include <stdexcept>
#include <string>

namespace fpcard::tool {

enum ExitCode : int {
    kExitOk = 0,
    kExitFailure = 1,  // the module, the card, a file or the system failed
    kExitUsage = 2,    // the command line is wrong: option, value, hex string
};

class ToolError : public std::runtime_error {
public:
    ToolError(int exitCode, const std::string& message) : std::runtime_error(message), exitCode_(exitCode) {}
    int ExitCode() const { return exitCode_; }

private:
    int exitCode_;
};

// A failure of the operation itself.
[[noreturn]] inline void Fail(const std::string& message) { throw ToolError(kExitFailure, message); }
// A command line that cannot be carried out as written.
[[noreturn]] inline void UsageError(const std::string& message) { throw ToolError(kExitUsage, message); }

}  // namespace fpcard::tool
