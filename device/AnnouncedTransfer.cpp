#include "device/AnnouncedTransfer.h"

#include "device/BulkIo.h"
#include "device/DeviceSession.h"
#include "device/VendorRequest.h"

namespace fpcard::detail {

bool RunAnnouncedTransfer(CUSB& device, unsigned char request, unsigned short value, unsigned short index,
                          bool clearRequestData, TransferKind kind, unsigned char* bytes, unsigned int size) {
    DeviceSession session(device, 0);
    if (!session.IsOpen()) return false;
    if (clearRequestData) device.requestData = 0;
    if (!SendAcceptedRequest(device, request, value, index)) return false;
    if (kind == TransferKind::WriteOut) return BlockingWrite(device, bytes, size);
    return BlockingRead(device, bytes, size, Landing::CallerBuffer).Completed();
}

}  // namespace fpcard::detail
