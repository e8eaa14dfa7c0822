/*
 * Turns bulk reads into all-or-nothing results for the captures: a read counts only when it filled
 * the size asked for. Row reads go straight to the caller's buffer, so a failure midway leaves the
 * earlier rows there. Whole images land in a temporary buffer first and reach the target only
 * after every check has passed.
 */
#include "imaging/CaptureReads.h"

#include "device/BulkIo.h"
#include "imaging/BulkRead.h"
#include "platform/Resources.h"

#include <cstring>

namespace fpcard::detail {

bool ReadExactly(CUSB& device, unsigned char* target, std::size_t size) {
    const auto bytes = static_cast<std::uint32_t>(size);
    return BlockingRead(device, target, bytes, Landing::CallerBuffer).Filled(bytes);
}

bool ReadLine(CUSB& device, unsigned char* line, std::size_t size) {
    const auto bytes = static_cast<std::uint32_t>(size);
    return BlockingRead(device, line, bytes, Landing::WorkArea).Filled(bytes);
}

bool ReadRows(CUSB& device, unsigned char* target, std::size_t rowSize, std::size_t rowCount) {
    for (std::size_t r = 0; r < rowCount; ++r)
        if (!ReadExactly(device, target + r * rowSize, rowSize)) return false;
    return true;
}

bool ReadGpifImage(CUSB& device, unsigned char timed, bool (CUSB::*format)(unsigned char*), unsigned char* target,
                   std::size_t size) {
    platform::Buffer frame(GPIF_FRAME_SIZE, true);
    if (!frame) return false;
    // Only the value 1 selects the timed read; any other value reads blocking.
    if (!ReadGpifFrame(device, frame.Data(), timed == 1).Filled(GPIF_FRAME_SIZE)) return false;
    if (format != nullptr && !(device.*format)(frame.Data())) return false;
    // `size` must not exceed GPIF_FRAME_SIZE, the length of the source. `format` has already
    // worked in place, so the reduced image is at the front.
    std::memcpy(target, frame.Data(), size);
    return true;
}

bool ReadFinishedImage(CUSB& device, int blockSize, int blockCount, unsigned char* target) {
    const std::size_t size = static_cast<std::size_t>(blockSize) * static_cast<std::size_t>(blockCount);
    platform::Buffer read(size, true);
    if (!read) return false;
    if (!ReadSync(device, read.Data(), blockSize, blockCount, true).Filled(static_cast<std::uint32_t>(size)))
        return false;
    std::memcpy(target, read.Data(), size);
    return true;
}

}  // namespace fpcard::detail
