#pragma once

// The seam's records laid over their Win32 counterparts. An AsyncRecord is
// handed to the system as the OVERLAPPED it is shaped like: the system
// writes a pending transfer's result into the caller's record after the
// call has returned, so it cannot be a copy.

#include <fpcard/backend/Driver.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>

namespace fpcard::detail {

using platform::AsyncRecord;

static_assert(sizeof(AsyncRecord) == sizeof(OVERLAPPED));
static_assert(offsetof(AsyncRecord, internal) == offsetof(OVERLAPPED, Internal));
static_assert(offsetof(AsyncRecord, internalHigh) == offsetof(OVERLAPPED, InternalHigh));
static_assert(offsetof(AsyncRecord, offset) == offsetof(OVERLAPPED, Offset));
static_assert(offsetof(AsyncRecord, offsetHigh) == offsetof(OVERLAPPED, OffsetHigh));
static_assert(offsetof(AsyncRecord, event) == offsetof(OVERLAPPED, hEvent));
static_assert(sizeof(DWORD) == sizeof(std::uint32_t));

inline OVERLAPPED* AsOverlapped(AsyncRecord* record) { return reinterpret_cast<OVERLAPPED*>(record); }

// Keeps the calling thread's last error across bookkeeping that might
// touch it.
class KeepLastError {
public:
    KeepLastError() : error_(GetLastError()) {}
    ~KeepLastError() { SetLastError(error_); }
    KeepLastError(const KeepLastError&) = delete;
    KeepLastError& operator=(const KeepLastError&) = delete;

private:
    DWORD error_;
};

}  // namespace fpcard::detail
