// The native backend where libusb is built in: the USB driver over the
// libusb transport, made when the library first needs it.

#include "platform/libusb/LibusbTransport.h"

#include <fpcard/backend/UsbDriver.h>

namespace fpcard::platform {

Driver& NativeDriver() {
    static libusb::LibusbTransport transport;
    static std::unique_ptr<Driver> driver = MakeUsbDriver(transport);
    return *driver;
}

}  // namespace fpcard::platform
