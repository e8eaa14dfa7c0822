#include "cardreader/Transport.h"

#include "device/BulkIo.h"
#include "device/DeviceSession.h"
#include "device/VendorRequest.h"
#include "platform/Resources.h"

namespace fpcard::detail {

bool ExchangeReaderBlock(CUSB& device, const unsigned char* frame, unsigned short frameLength,
                         unsigned short requestIndex, unsigned char* answer) {
    // Declared first so that a failed exchange closes it last, after the
    // device; a reply that arrived closes it before the device.
    platform::ScopedEvent event;

    DeviceSession session(device, 1);
    if (!session.IsOpen()) return false;
    device.requestData = 0;
    if (!SendAcceptedRequest(device, REQ_RF_FUNCTION, frameLength, requestIndex)) return false;
    if (!BlockingWrite(device, frame, READER_BLOCK_SIZE)) return false;

    // The answer block is zero-filled: bytes the reader did not send read as 0.
    if (!TimedRead(device, event.Get(), answer, READER_BLOCK_SIZE, kReaderReplyTimeoutMs, Landing::WorkArea)
             .Completed())
        return false;
    event.Reset();
    return true;
}

}  // namespace fpcard::detail
