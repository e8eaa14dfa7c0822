#include <fpcard/backend/UsbDriver.h>

namespace fpcard::platform {

std::uint32_t SeamErrorOf(UsbError error, bool atOpen) {
    switch (error) {
    case UsbError::Ok: return 0;
    case UsbError::Io:
    case UsbError::Pipe:
    case UsbError::Overflow:
    case UsbError::Other: return kErrorGenFailure;
    case UsbError::InvalidParam: return kErrorInvalidParameter;
    case UsbError::Access: return kErrorAccessDenied;
    case UsbError::NoDevice: return atOpen ? kErrorFileNotFound : kErrorDeviceNotConnected;
    case UsbError::NotFound: return kErrorFileNotFound;
    case UsbError::Busy: return kErrorSharingViolation;
    case UsbError::Timeout: return kErrorSemTimeout;
    case UsbError::Cancelled: return kErrorOperationAborted;
    case UsbError::NoMem: return kErrorNotEnoughMemory;
    case UsbError::NotSupported: return kErrorNotSupported;
    }
    return kErrorGenFailure;
}

}  // namespace fpcard::platform
