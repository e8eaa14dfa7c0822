#pragma once

// libusb's error and transfer-status values as the transport's errors.

#include <fpcard/backend/UsbTransport.h>

namespace fpcard::platform::libusb {

UsbError ErrorOf(int libusbError);
UsbError StatusOf(int transferStatus);

}  // namespace fpcard::platform::libusb
