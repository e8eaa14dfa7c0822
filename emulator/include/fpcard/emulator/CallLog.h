#pragma once

// What the emulated driver records of every platform call the library
// makes, and the kinds of call that faults can be aimed at.

#include <cstdint>
#include <string>
#include <vector>

namespace fpcard::emulator {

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
