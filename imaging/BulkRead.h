#pragma once

// The two ways a capture reads from the bulk IN pipe of an open device:
// a timed read (overlapped, waited for at most kReadWaitMs) and a blocking
// read. On a failed read both leave the device closed.

#include <fpcard/CUSB.h>

#include "platform/Resources.h"

#include <cstdint>

namespace fpcard::detail {

constexpr std::uint32_t kReadWaitMs = 3000;

// One timed read with an event the caller owns. Complete: true, the event
// and the device stay as they are. Failed, timed out or no event: the
// pending read is cancelled, the device closed and the event closed.
bool TimedRead(CUSB& device, platform::ScopedEvent& event, unsigned char* target, std::uint32_t size);

// One read, timed (with an event of its own, closed as soon as the read
// completes) or blocking. A failed read leaves the device closed.
bool ReadOnce(CUSB& device, unsigned char* target, std::uint32_t size, bool timed);

}  // namespace fpcard::detail
