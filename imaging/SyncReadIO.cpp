// One bulk read of blockSize x blockCount bytes; the device is closed
// afterwards on every path.

#include <fpcard/CUSB.h>

#include "imaging/BulkRead.h"

#include <cstdint>

namespace fpcard::detail {

BulkReadResult ReadSync(CUSB& device, unsigned char* buffer, int blockSize, int blockCount, bool timed) {
    // The two factors only form the length of the one read; a length that
    // is negative or beyond a single transfer reads nothing.
    const std::int64_t size = static_cast<std::int64_t>(blockSize) * blockCount;
    if (blockSize < 0 || blockCount < 0 || size > UINT32_MAX) {
        device.USBOff();
        return {};
    }
    const BulkReadResult result =
        ReadOnce(device, buffer, static_cast<std::uint32_t>(size), timed, Landing::CallerBuffer);
    if (result.Completed()) device.USBOff();
    return result;
}

}  // namespace fpcard::detail

bool CUSB::SyncReadIO(unsigned char* buffer, int blockSize, int blockCount, unsigned char timed) {
    return fpcard::detail::ReadSync(*this, buffer, blockSize, blockCount, timed == 1).Completed();
}
