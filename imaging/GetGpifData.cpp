// A number of reads of the same length into one work area; the last read
// is handed back. The work area is zero-filled before every read, so the
// bytes handed back past a short last read are 0, never those of an
// earlier read or of the memory's earlier use.

#include <fpcard/CUSB.h>

#include "imaging/BulkRead.h"
#include "platform/Resources.h"

#include <cstring>

bool CUSB::GetGpifData(unsigned char* buffer, int byteCount, unsigned short timed, int readCount) {
    using namespace fpcard;
    using detail::Landing;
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
    platform::Buffer work(size, true);
    if (!work) {
        USBOff();
        return false;
    }
    if (timed == 1) {
        platform::ScopedEvent event;
        for (int i = 0; i < readCount; ++i)
            if (!detail::TimedPrimitiveRead(*this, event, work.Data(), size, Landing::WorkArea).Completed())
                return false;
    } else {
        for (int i = 0; i < readCount; ++i)
            if (!detail::BlockingRead(*this, work.Data(), size, Landing::WorkArea).Completed()) {
                USBOff();
                return false;
            }
    }
    USBOff();
    std::memcpy(buffer, work.Data(), size);
    return true;
}
