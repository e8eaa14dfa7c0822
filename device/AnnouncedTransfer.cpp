#include "device/AnnouncedTransfer.h"

#include "device/DeviceSession.h"
#include "device/VendorRequest.h"
#include "platform/Platform.h"

namespace fpcard::detail {

bool BlockingRead(CUSB& device, unsigned char* bytes, unsigned int size) {
    return platform::Read(device.readPipe, bytes, size, &device.bytesReturned, nullptr);
}

bool BlockingWrite(CUSB& device, const unsigned char* bytes, unsigned int size) {
    return platform::Write(device.writePipe, bytes, size, &device.bytesReturned, nullptr);
}

bool RunAnnouncedTransfer(CUSB& device, unsigned char request, unsigned short value, unsigned short index,
                          bool clearRequestData, TransferKind kind, unsigned char* bytes, unsigned int size) {
    DeviceSession session(device, 0);
    if (!session.IsOpen()) return false;
    if (clearRequestData) device.requestData = 0;
    if (!SendAcceptedRequest(device, request, value, index)) return false;
    return kind == TransferKind::ReadIn ? BlockingRead(device, bytes, size) : BlockingWrite(device, bytes, size);
}

}  // namespace fpcard::detail
