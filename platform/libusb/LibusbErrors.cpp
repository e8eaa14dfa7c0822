#include "platform/libusb/LibusbErrors.h"

#include <libusb.h>

namespace fpcard::platform::libusb {

UsbError ErrorOf(int libusbError) {
    switch (libusbError) {
    case LIBUSB_SUCCESS: return UsbError::Ok;
    case LIBUSB_ERROR_IO: return UsbError::Io;
    case LIBUSB_ERROR_INVALID_PARAM: return UsbError::InvalidParam;
    case LIBUSB_ERROR_ACCESS: return UsbError::Access;
    case LIBUSB_ERROR_NO_DEVICE: return UsbError::NoDevice;
    case LIBUSB_ERROR_NOT_FOUND: return UsbError::NotFound;
    case LIBUSB_ERROR_BUSY: return UsbError::Busy;
    case LIBUSB_ERROR_TIMEOUT: return UsbError::Timeout;
    case LIBUSB_ERROR_OVERFLOW: return UsbError::Overflow;
    case LIBUSB_ERROR_PIPE: return UsbError::Pipe;
    case LIBUSB_ERROR_INTERRUPTED: return UsbError::Cancelled;
    case LIBUSB_ERROR_NO_MEM: return UsbError::NoMem;
    case LIBUSB_ERROR_NOT_SUPPORTED: return UsbError::NotSupported;
    default: return libusbError >= 0 ? UsbError::Ok : UsbError::Other;
    }
}

UsbError StatusOf(int transferStatus) {
    switch (transferStatus) {
    case LIBUSB_TRANSFER_COMPLETED: return UsbError::Ok;
    case LIBUSB_TRANSFER_TIMED_OUT: return UsbError::Timeout;
    case LIBUSB_TRANSFER_CANCELLED: return UsbError::Cancelled;
    case LIBUSB_TRANSFER_STALL: return UsbError::Pipe;
    case LIBUSB_TRANSFER_NO_DEVICE: return UsbError::NoDevice;
    case LIBUSB_TRANSFER_OVERFLOW: return UsbError::Overflow;
    default: return UsbError::Io;
    }
}

}  // namespace fpcard::platform::libusb
