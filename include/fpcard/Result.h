#pragma once

// Results of the application layer (fpcard/Module.h, fpcard/Card.h): every
// operation returns a Result that holds either its value or an Error. An
// Error names the cause as a Reason, for a program to act on, and carries a
// message in plain words, for a person to read.
//
// No exception leaves the layer. Value() on a Result that holds an error
// returns a default-constructed value rather than throwing; check ok() (or
// the Result in a condition) first.

#include <fpcard/Export.h>

#include <string>
#include <utility>

namespace fpcard {

// Why an operation failed.
enum class Reason {
    NoModule,          // no module is attached, or the one asked for is gone
    PermissionDenied,  // a module is attached, but this user may not open it
    Busy,              // a module is attached, but another program holds it
    NotSupported,      // this model (type code or protocol level), or this card, has no such function
    NoCard,            // no card answers in the reader's field
    Timeout,           // the module (or the card behind it) did not answer in time
    CardRefused,       // authentication failed, or the access conditions forbid it
    WrongCard,         // the card in the field is not the one the data belongs to (its UID)
    NotAValueBlock,    // the block does not hold a value in value-block format
    OutOfRange,        // the block, sector or address does not exist on this card or module
    ModuleRefused,     // the module answered and refused the request
    TransportError,    // a transfer to or from the module failed, or its answer makes no sense
    InvalidArgument,   // the caller's arguments are wrong in themselves
};

// A short stable name of the reason: "no-module", "card-refused", ...
FPCARD_API const char* ReasonName(Reason reason);

struct Error {
    Reason reason = Reason::TransportError;
    std::string message;  // a sentence without a final full stop: "no card in the reader's field"
};

template <typename T>
class Result {
public:
    Result(T value) : value_(std::move(value)) {}  // NOLINT: a value converts to its result
    Result(Error error) : error_(std::move(error)), failed_(true) {}  // NOLINT

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }

    const T& Value() const& { return value_; }
    T& Value() & { return value_; }
    T&& Value() && { return std::move(value_); }
    const T& operator*() const& { return value_; }
    T& operator*() & { return value_; }
    const T* operator->() const { return &value_; }
    T* operator->() { return &value_; }
    T ValueOr(T fallback) const { return failed_ ? std::move(fallback) : value_; }

    // The error; a default Error when the result holds a value.
    const Error& error() const { return error_; }

private:
    T value_{};
    Error error_;
    bool failed_ = false;
};

// The result of an operation that has no value: success or an Error.
template <>
class Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), failed_(true) {}  // NOLINT

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return error_; }

private:
    Error error_;
    bool failed_ = false;
};

using Status = Result<void>;

}  // namespace fpcard
