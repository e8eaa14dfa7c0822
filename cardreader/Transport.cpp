#include "cardreader/Transport.h"

#include "device/AnnouncedTransfer.h"
#include "device/DeviceSession.h"
#include "device/VendorRequest.h"
#include "platform/Resources.h"

namespace fpcard::detail {

bool ExchangeReaderBlock(CUSB& device, const unsigned char* frame, unsigned short frameLength,
                         unsigned short requestIndex, unsigned char* answer) {
    // Declared first so that a failed exchange closes it last, after the
    // device; a reply that arrived closes it before the device.
    platform::ScopedEvent event;
    platform::AsyncRecord async{};
    async.event = event.Get();

    DeviceSession session(device, 1);
    if (!session.IsOpen()) return false;
    device.requestData = 0;
    if (!SendAcceptedRequest(device, REQ_RF_FUNCTION, frameLength, requestIndex)) return false;
    if (!BlockingWrite(device, frame, READER_BLOCK_SIZE)) return false;

    if (platform::Read(device.readPipe, answer, READER_BLOCK_SIZE, &device.bytesReturned, &async)) {
        event.Reset();
        return true;
    }
    if (platform::LastError() != platform::kErrorIoPending) return false;
    if (platform::Wait(async.event, kReaderReplyTimeoutMs) == platform::kWaitObject0) {
        event.Reset();
        return true;
    }
    platform::Cancel(device.readPipe);
    return false;
}

}  // namespace fpcard::detail
