// Vendor requests: the request block and the I/O control that carries it.

#include "device/VendorRequest.h"

#include "platform/Platform.h"

bool CUSB::USBVendorCmd(unsigned char requestType, unsigned char request, unsigned short value,
                        unsigned short index) {
    vendorRequest.requestType = requestType;
    vendorRequest.request = request;
    vendorRequest.value = value;
    vendorRequest.index = index;
    vendorRequest.length = 4;
    vendorRequest.data = 4;
    if (request >= REQ_GET_IMAGE && request <= REQ_GET_EXT_IMAGE) vendorRequest.data = requestData;

    return fpcard::platform::Control(deviceHandle, IOCTL_VENDOR_REQUEST, &vendorRequest, sizeof vendorRequest,
                                     &vendorRequest, sizeof vendorRequest, &bytesReturned);
}

namespace fpcard::detail {

bool SendAcceptedRequest(CUSB& device, unsigned char request, unsigned short value, unsigned short index) {
    return device.USBVendorCmd(VENDOR_REQUEST_TYPE, request, value, index) && device.vendorRequest.data != 0;
}

void CopyAnswer(const CUSB& device, unsigned char* target) {
    const unsigned int answer = device.vendorRequest.data;
    for (int i = 0; i < 4; ++i) target[i] = static_cast<unsigned char>(answer >> (8 * i));
}

}  // namespace fpcard::detail
