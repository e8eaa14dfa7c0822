#pragma once

// One operation's hold on the driver handles: sets overlappedRead, opens
// the device, and closes it again on every way out of the scope.

#include <fpcard/CUSB.h>

namespace fpcard::detail {

class DeviceSession {
public:
    DeviceSession(CUSB& device, unsigned char overlapped) : device_(device) {
        device_.overlappedRead = overlapped;
        open_ = device_.USBOn();
    }
    ~DeviceSession() { device_.USBOff(); }
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    bool IsOpen() const { return open_; }

private:
    CUSB& device_;
    bool open_;
};

}  // namespace fpcard::detail
