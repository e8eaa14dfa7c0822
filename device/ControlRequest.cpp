#include "device/ControlRequest.h"

#include "device/DeviceSession.h"
#include "device/VendorRequest.h"

namespace fpcard::detail {

bool RunControlRequest(CUSB& device, unsigned char request, unsigned short value, unsigned short index,
                       unsigned char* answer) {
    DeviceSession session(device, 0);
    if (!session.IsOpen()) return false;
    if (!SendAcceptedRequest(device, request, value, index)) return false;
    if (answer != nullptr) CopyAnswer(device, answer);
    return true;
}

}  // namespace fpcard::detail
