#pragma once

// An open device with its claimed interface, over libusb: control and bulk
// transfers, asynchronous bulk IN with completions, cancel that settles.

#include <fpcard/backend/UsbTransport.h>

#include <cstdint>
#include <mutex>
#include <set>

struct libusb_device_handle;
struct libusb_transfer;

namespace fpcard::platform::libusb {

class LibusbTransport;

// usbfs refuses single transfers above its memory limit (16 MiB by
// default): larger ones go out in pieces of 1 MiB, a multiple of every
// bulk packet size.
constexpr std::size_t kLargestSingleTransfer = std::size_t{16} << 20;
constexpr std::size_t kPieceSize = std::size_t{1} << 20;

class LibusbSession final : public UsbSession {
public:
    LibusbSession(LibusbTransport& transport, libusb_device_handle* handle, std::uint8_t interfaceNumber);
    ~LibusbSession() override;
    LibusbSession(const LibusbSession&) = delete;
    LibusbSession& operator=(const LibusbSession&) = delete;

    UsbError Control(const UsbSetup& setup, std::uint8_t* data, std::uint32_t timeoutMs,
                     std::size_t* transferred) override;
    UsbError BulkOut(std::uint8_t endpoint, const std::uint8_t* data, std::size_t size, std::uint32_t timeoutMs,
                     std::size_t* transferred) override;
    UsbError BulkIn(std::uint8_t endpoint, std::uint8_t* data, std::size_t size, std::uint32_t timeoutMs,
                    std::size_t* transferred) override;
    UsbError SubmitBulkIn(std::uint8_t endpoint, std::uint8_t* data, std::size_t size,
                          UsbCompletion completion) override;
    UsbError CancelTransfers(std::uint8_t endpoint) override;
    UsbError ClearHalt(std::uint8_t endpoint) override;

private:
    struct Pending;
    static void OnTransfer(libusb_transfer* transfer);
    void Finish(Pending* pending, UsbError status);
    UsbError Bulk(std::uint8_t endpoint, std::uint8_t* data, std::size_t size, std::uint32_t timeoutMs,
                  std::size_t* transferred);
    // Cancels the pending transfers on `endpoint` (all of them: 0x100) and
    // waits until each has completed.
    void CancelAndSettle(unsigned endpoint);

    LibusbTransport& transport_;
    libusb_device_handle* handle_;
    std::uint8_t interface_;
    std::mutex mutex_;
    std::set<Pending*> pending_;
};

}  // namespace fpcard::platform::libusb
