#pragma once

// The USB transport over libusb-1.0: real modules on Linux and macOS. One
// libusb context per transport, started at the first call that needs it
// (not when the library loads); every enumeration takes a fresh device
// list, so that a module plugged in later is found.

#include <fpcard/backend/UsbTransport.h>

#include <cstdint>
#include <mutex>

struct libusb_context;
struct libusb_device;
struct libusb_device_handle;

namespace fpcard::platform::libusb {

class LibusbTransport final : public UsbTransport {
public:
    LibusbTransport();
    ~LibusbTransport() override;
    LibusbTransport(const LibusbTransport&) = delete;
    LibusbTransport& operator=(const LibusbTransport&) = delete;

    UsbError Enumerate(std::vector<UsbDeviceInfo>* devices) override;
    UsbError Open(const UsbDeviceInfo& device, std::uint8_t interfaceNumber,
                  std::unique_ptr<UsbSession>* session) override;
    UsbError HandleEvents(std::uint32_t timeoutMs, const std::atomic<bool>& done) override;
    void Pause(std::uint32_t milliseconds) override;

    // Handles events for at most `timeoutMs` (one round), for the sessions'
    // own waits.
    void HandleEventsOnce(std::uint32_t timeoutMs);

private:
    // The context, started on first use; null when libusb cannot start.
    libusb_context* Context(UsbError* error);

    std::mutex mutex_;
    libusb_context* context_ = nullptr;
};

}  // namespace fpcard::platform::libusb
