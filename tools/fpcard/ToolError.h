#pragma once

// The one way a command reports failure: a ToolError carries the line that
// goes to stderr, the exit code and, for a failure of the library, the
// name of its reason. main() catches it; nothing else does.

#include <fpcard/Result.h>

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
    ToolError(int exitCode, const std::string& message, std::string reason = {})
        : std::runtime_error(message), exitCode_(exitCode), reason_(std::move(reason)) {}
    int ExitCode() const { return exitCode_; }
    const std::string& Reason() const { return reason_; }  // empty: not a library failure

private:
    int exitCode_;
    std::string reason_;
};

// A failure of the operation itself.
[[noreturn]] inline void Fail(const std::string& message) { throw ToolError(kExitFailure, message); }
// A failure the library reported; its message names the cause.
[[noreturn]] inline void Fail(const fpcard::Error& error) {
    throw ToolError(kExitFailure, error.message, ReasonName(error.reason));
}
// A command line that cannot be carried out as written.
[[noreturn]] inline void UsageError(const std::string& message) { throw ToolError(kExitUsage, message); }

// The value of a library result, or the failure it reports.
template <typename T>
T Take(fpcard::Result<T> result) {
    if (!result) Fail(result.error());
    return std::move(result).Value();
}
inline void Check(const fpcard::Status& status) {
    if (!status) Fail(status.error());
}

}  // namespace fpcard::tool
