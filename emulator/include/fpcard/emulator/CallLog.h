#pragma once

// What the emulated driver records of every platform call the library
// makes, and the kinds of call that faults can be aimed at.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fpcard::emulator {

// The call log keeps this many of the most recent calls and drops the
// oldest beyond them, so that a long-lived emulator (behind pcscd, or in a
// long test) stays bounded; the largest single operation of the test suite
// makes about 12000 calls. The per-kind ordinals go on counting past
// dropped records.
constexpr std::size_t kCallLogKept = 65536;

enum class CallKind {
    Open,
    Control,
    Read,
    Write,
    NewEvent,
    Wait,
    Cancel,
    Close,
    Pause,
    DeviceListOpen,
    DeviceListEnum,
    DeviceListProperty,
    DeviceListClose,
    Alloc,
    Free,
};

const char* CallKindName(CallKind kind);

struct CallRecord {
    CallKind kind = CallKind::Open;
    int ordinal = 0;                 // 1 for the first call of its kind since the last reset
    void* handle = nullptr;          // the handle the call used or returned
    std::string path;                // Open
    std::uint32_t access = 0;        // Open
    std::uint32_t share = 0;         // Open
    std::uint32_t disposition = 0;   // Open
    std::uint32_t flags = 0;         // Open, DeviceListOpen
    std::uint32_t code = 0;          // Control: the I/O control code
    std::vector<std::uint8_t> input; // Control: the input block; Write: the bytes written
    std::uint32_t size = 0;          // bytes asked for (Read, Write, Alloc, output size of Control)
    std::uint32_t transferred = 0;   // bytes moved
    bool overlapped = false;         // Read, Write: an async record was passed
    std::uint32_t milliseconds = 0;  // Wait: the time-out; Pause: the time asked for
    bool result = false;             // success of the call
    std::uint32_t error = 0;         // last error after the call
    bool injected = false;           // a fault decided the outcome
};

}  // namespace fpcard::emulator
