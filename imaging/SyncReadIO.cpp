// One bulk read of blockSize x blockCount bytes; the device is closed
// afterwards on every path.

#include <fpcard/CUSB.h>

#include "imaging/BulkRead.h"

#include <cstdint>

bool CUSB::SyncReadIO(unsigned char* buffer, int blockSize, int blockCount, unsigned char timed) {
    // The two factors only form the length of the one read; a length that
    // is negative or beyond a single transfer reads nothing.
    const std::int64_t size = static_cast<std::int64_t>(blockSize) * blockCount;
    if (blockSize < 0 || blockCount < 0 || size > UINT32_MAX) {
        USBOff();
        return false;
    }
    using fpcard::detail::Landing;
    if (!fpcard::detail::ReadOnce(*this, buffer, static_cast<std::uint32_t>(size), timed == 1, Landing::CallerBuffer)
             .Completed())
        return false;
    USBOff();
    return true;
}
