#include "imaging/CaptureReads.h"

#include "device/AnnouncedTransfer.h"
#include "platform/Resources.h"

#include <cstring>

namespace fpcard::detail {

bool ReadRows(CUSB& device, unsigned char* target, std::size_t rowSize, std::size_t rowCount) {
    for (std::size_t r = 0; r < rowCount; ++r)
        if (!BlockingRead(device, target + r * rowSize, static_cast<unsigned>(rowSize))) return false;
    return true;
}

bool ReadGpifImage(CUSB& device, unsigned char timed, bool (CUSB::*format)(unsigned char*), unsigned char* target,
                   std::size_t size) {
    platform::Buffer frame(GPIF_FRAME_SIZE);
    if (!frame) return false;
    if (!device.GetGpifFrame(frame.Data(), timed)) return false;
    if (format != nullptr && !(device.*format)(frame.Data())) return false;
    std::memcpy(target, frame.Data(), size);
    return true;
}

bool ReadFinishedImage(CUSB& device, int blockSize, int blockCount, unsigned char* target) {
    const std::size_t size = static_cast<std::size_t>(blockSize) * static_cast<std::size_t>(blockCount);
    platform::Buffer read(size);
    if (!read) return false;
    if (!device.SyncReadIO(read.Data(), blockSize, blockCount, 1)) return false;
    std::memcpy(target, read.Data(), size);
    return true;
}

}  // namespace fpcard::detail
