// A number of reads of the same length into one work area; the last read
// is handed back. The work area is zero-filled before every read, so the
// bytes handed back past a short last read are 0, never those of an
// earlier read or of the memory's earlier use.

#include <fpcard/CUSB.h>

#include "imaging/BulkRead.h"
#include "platform/Resources.h"

#include <cstring>

namespace fpcard::detail {

BulkReadResult ReadGpifData(CUSB& device, unsigned char* buffer, int byteCount, bool timed, int readCount) {
    // No read asked for: nothing is read and `buffer` keeps what it holds.
    if (readCount <= 0) {
        device.USBOff();
        return {ReadOutcome::Completed, 0};
    }
    if (byteCount < 0) {
        device.USBOff();
        return {};
    }
    const auto size = static_cast<std::uint32_t>(byteCount);
    platform::Buffer work(size, true);
    if (!work) {
        device.USBOff();
        return {};
    }
    BulkReadResult result;
    if (timed) {
        platform::ScopedEvent event;
        for (int i = 0; i < readCount; ++i) {
            result = TimedPrimitiveRead(device, event, work.Data(), size, Landing::WorkArea);
            if (!result.Completed()) return result;
        }
    } else {
        for (int i = 0; i < readCount; ++i) {
            result = BlockingRead(device, work.Data(), size, Landing::WorkArea);
            if (!result.Completed()) {
                device.USBOff();
                return result;
            }
        }
    }
    device.USBOff();
    std::memcpy(buffer, work.Data(), size);
    return result;
}

}  // namespace fpcard::detail

bool CUSB::GetGpifData(unsigned char* buffer, int byteCount, unsigned short timed, int readCount) {
    return fpcard::detail::ReadGpifData(*this, buffer, byteCount, timed == 1, readCount).Completed();
}
