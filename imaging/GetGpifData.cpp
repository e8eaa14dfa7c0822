// A number of reads of the same length into one work area; the last read
// is handed back.

#include <fpcard/CUSB.h>

#include "device/AnnouncedTransfer.h"
#include "imaging/BulkRead.h"
#include "platform/Resources.h"

#include <cstring>

bool CUSB::GetGpifData(unsigned char* buffer, int byteCount, unsigned short timed, int readCount) {
    using namespace fpcard;
    // No read asked for: nothing is read and `buffer` keeps what it holds.
    if (readCount <= 0) {
        USBOff();
        return true;
    }
    if (byteCount < 0) {
        USBOff();
        return false;
    }
    const auto size = static_cast<std::uint32_t>(byteCount);
    platform::Buffer work(size);
    if (!work) {
        USBOff();
        return false;
    }
    if (timed == 1) {
        platform::ScopedEvent event;
        for (int i = 0; i < readCount; ++i)
            if (!detail::TimedRead(*this, event, work.Data(), size)) return false;
    } else {
        for (int i = 0; i < readCount; ++i)
            if (!detail::BlockingRead(*this, work.Data(), size)) {
                USBOff();
                return false;
            }
    }
    USBOff();
    std::memcpy(buffer, work.Data(), size);
    return true;
}
