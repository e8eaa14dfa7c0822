/*
 * Gives the transport interfaces their destructors and turns a UsbError into its name, a string
 * literal the caller must not free.
 */
#include <fpcard/backend/UsbTransport.h>

namespace fpcard::platform {

UsbSession::~UsbSession() = default;
UsbTransport::~UsbTransport() = default;

const char* UsbErrorName(UsbError error) {
    switch (error) {
    case UsbError::Ok: return "Ok";
    case UsbError::Io: return "Io";
    case UsbError::InvalidParam: return "InvalidParam";
    case UsbError::Access: return "Access";
    case UsbError::NoDevice: return "NoDevice";
    case UsbError::NotFound: return "NotFound";
    case UsbError::Busy: return "Busy";
    case UsbError::Timeout: return "Timeout";
    case UsbError::Pipe: return "Pipe";
    case UsbError::Overflow: return "Overflow";
    case UsbError::Cancelled: return "Cancelled";
    case UsbError::NoMem: return "NoMem";
    case UsbError::NotSupported: return "NotSupported";
    case UsbError::Other: return "Other";
    }
    // Reached for a value that is no enumerator; without a default label, compilers can warn when
    // a new one lacks a case.
    return "?";
}

}  // namespace fpcard::platform
